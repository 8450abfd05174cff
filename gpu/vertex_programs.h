// The five assembly vertex programs that do all drawing, and their creation.
//
// Contract:
//  - VP_PLAIN transforms by the current model-view-projection matrix and passes the
//    colour and texture coordinate set 0. The four tank programs take the instance's
//    object-to-clip rows as texture coordinates of units 4..7; the morphing pair reads
//    (lo, -hi, t, 0) from unit 3 and moves a vertex whose key (attribute 8 .w) lies in
//    [lo, hi] by t * attribute 8 .xyz (the lit one also its normal by t * attribute 9);
//    the lit pair shade 0.5 * max(n . env[0], 0) + (0.25, 0.25, 0, 1).
//  - CreateVertexProgram needs GL_ARB_vertex_program bound (LoadVertexProgramEntryPoints)
//    and a current context. It returns the new program name, left bound, or 0 after
//    deleting the name when the driver reports an error for the text.
#pragma once

#include <GL/gl.h>

// Indices of the programs in the application's program array, in creation order.
enum VertexProgramIndex { VP_PLAIN = 0, VP_LIT = 1, VP_LIT_MORPH = 2, VP_UNLIT = 3, VP_UNLIT_MORPH = 4, VP_COUNT = 5 };

// Text and length in characters of the program at `index` (VP_PLAIN .. VP_UNLIT_MORPH);
// null and 0 for any other index. The texts have no line breaks.
const char* VertexProgramText(int index);
int VertexProgramLength(int index);

// The batched twins of the four tank programs (the batched passes, lod/pass/tank_batch.h):
// the same instructions, reading the instance's rows from generic attributes
// VPB_ROW_ATTRIB .. VPB_ROW_ATTRIB + 3 and its (lo, -hi, t, 0) from VPB_MORPH_ATTRIB, where
// the per-tank programs read texture coordinates 4..7 and 3. In the order of the per-tank
// ones from VP_LIT on, so that VPB_LIT + light offset picks the base program and
// VPB_LIT_MORPH + light offset the morphing one.
enum BatchProgramIndex { VPB_LIT = 0, VPB_LIT_MORPH = 1, VPB_UNLIT = 2, VPB_UNLIT_MORPH = 3, VPB_COUNT = 4 };
constexpr int VPB_MORPH_ATTRIB = 11;
constexpr int VPB_ROW_ATTRIB = 12;
const char* BatchProgramText(int index);
int BatchProgramLength(int index);

// Loads `length` characters of `text` as a vertex program. Program name or 0.
GLuint CreateVertexProgram(const char* text, int length);
