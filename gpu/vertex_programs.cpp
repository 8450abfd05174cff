#include "gpu/vertex_programs.h"

#include "gpu/extensions.h"

namespace {

// Sent to the driver exactly as they stand.
const char PLAIN_TEXT[] =
    "!!ARBvp1.0PARAM mvp[4]={state.matrix.mvp};"
    "DPH result.position.x,vertex.position,mvp[0];"
    "DPH result.position.y,vertex.position,mvp[1];"
    "DPH result.position.z,vertex.position,mvp[2];"
    "DPH result.position.w,vertex.position,mvp[3];"
    "MOV result.color,vertex.color;"
    "MOV result.texcoord[0],vertex.texcoord[0];"
    "END";

// DPH takes the position's w as 1. The three-part constant gets 1 as its fourth component, which
// keeps alpha opaque. A normal with a dot product of 1 gives the colour (0.75, 0.75, 0.5); one
// facing away is held at 0 by MAX and gives (0.25, 0.25, 0).
const char LIT_TEXT[] =
    "!!ARBvp1.0TEMP r0;"
    "DPH result.position.x,vertex.position,vertex.texcoord[4];"
    "DPH result.position.y,vertex.position,vertex.texcoord[5];"
    "DPH result.position.z,vertex.position,vertex.texcoord[6];"
    "DPH result.position.w,vertex.position,vertex.texcoord[7];"
    "DP3 r0.x,vertex.normal,program.env[0];"
    "MAX r0.x,r0,0;"
    "MAD result.color,r0.x,0.5,{0.25,0.25,0};"
    "END";

// The range test works without a branch: the key k becomes (k, -k), SGE compares it with (lo,
// -hi), and the product of both results is 1 only inside the range. With lo 2 and hi 5, k = 3
// gives 1 * 1 and the weight t; k = 6 fails -6 >= -5, so the weight is 0 and the vertex stays put.
// The normal must be moved before DP3, which overwrites the weight in r0.x.
const char LIT_MORPH_TEXT[] =
    "!!ARBvp1.0TEMP r0,r1;"
    "MUL r0.xy,vertex.attrib[8].w,{1,-1};"
    "SGE r0.xy,r0,vertex.texcoord[3];"
    "MUL r0.x,r0,r0.y;"
    "MUL r0.x,r0,vertex.texcoord[3].z;"
    "MAD r1.xyz,r0.x,vertex.attrib[8],vertex.position;"
    "DPH result.position.x,r1,vertex.texcoord[4];"
    "DPH result.position.y,r1,vertex.texcoord[5];"
    "DPH result.position.z,r1,vertex.texcoord[6];"
    "DPH result.position.w,r1,vertex.texcoord[7];"
    "MAD r1.xyz,r0.x,vertex.attrib[9],vertex.normal;"
    "DP3 r0.x,r1,program.env[0];"
    "MAX r0.x,r0,0;"
    "MAD result.color,r0.x,0.5,{0.25,0.25,0};"
    "END";

const char UNLIT_TEXT[] =
    "!!ARBvp1.0TEMP r0;"
    "DPH result.position.x,vertex.position,vertex.texcoord[4];"
    "DPH result.position.y,vertex.position,vertex.texcoord[5];"
    "DPH result.position.z,vertex.position,vertex.texcoord[6];"
    "DPH result.position.w,vertex.position,vertex.texcoord[7];"
    "MOV result.color,vertex.color;"
    "END";

// Uses the same key-range weight as the lit morph, but moves only the position, as no normal is
// needed for a passed-through colour.
const char UNLIT_MORPH_TEXT[] =
    "!!ARBvp1.0TEMP r0,r1;"
    "MUL r0.xy,vertex.attrib[8].w,{1,-1};"
    "SGE r0.xy,r0,vertex.texcoord[3];"
    "MUL r0.x,r0,r0.y;"
    "MUL r0.x,r0,vertex.texcoord[3].z;"
    "MAD r1.xyz,r0.x,vertex.attrib[8],vertex.position;"
    "DPH result.position.x,r1,vertex.texcoord[4];"
    "DPH result.position.y,r1,vertex.texcoord[5];"
    "DPH result.position.z,r1,vertex.texcoord[6];"
    "DPH result.position.w,r1,vertex.texcoord[7];"
    "MOV result.color,vertex.color;"
    "END";

struct ProgramText {
    const char* text;
    int length;
};

// The rows must stand in the order of VertexProgramIndex, since the enum value is the subscript.
// sizeof counts the terminating NUL, so one is taken off to get the number of characters.
const ProgramText PROGRAMS[VP_COUNT] = {
    {PLAIN_TEXT, static_cast<int>(sizeof(PLAIN_TEXT) - 1)},
    {LIT_TEXT, static_cast<int>(sizeof(LIT_TEXT) - 1)},
    {LIT_MORPH_TEXT, static_cast<int>(sizeof(LIT_MORPH_TEXT) - 1)},
    {UNLIT_TEXT, static_cast<int>(sizeof(UNLIT_TEXT) - 1)},
    {UNLIT_MORPH_TEXT, static_cast<int>(sizeof(UNLIT_MORPH_TEXT) - 1)},
};

// The batched twins: the same instructions, the instance's rows from generic attributes 12
// to 15 and its morph window from attribute 11, which the batched passes feed per instance.
const char BATCHED_LIT_TEXT[] =
    "!!ARBvp1.0TEMP r0;"
    "DPH result.position.x,vertex.position,vertex.attrib[12];"
    "DPH result.position.y,vertex.position,vertex.attrib[13];"
    "DPH result.position.z,vertex.position,vertex.attrib[14];"
    "DPH result.position.w,vertex.position,vertex.attrib[15];"
    "DP3 r0.x,vertex.normal,program.env[0];"
    "MAX r0.x,r0,0;"
    "MAD result.color,r0.x,0.5,{0.25,0.25,0};"
    "END";

const char BATCHED_LIT_MORPH_TEXT[] =
    "!!ARBvp1.0TEMP r0,r1;"
    "MUL r0.xy,vertex.attrib[8].w,{1,-1};"
    "SGE r0.xy,r0,vertex.attrib[11];"
    "MUL r0.x,r0,r0.y;"
    "MUL r0.x,r0,vertex.attrib[11].z;"
    "MAD r1.xyz,r0.x,vertex.attrib[8],vertex.position;"
    "DPH result.position.x,r1,vertex.attrib[12];"
    "DPH result.position.y,r1,vertex.attrib[13];"
    "DPH result.position.z,r1,vertex.attrib[14];"
    "DPH result.position.w,r1,vertex.attrib[15];"
    "MAD r1.xyz,r0.x,vertex.attrib[9],vertex.normal;"
    "DP3 r0.x,r1,program.env[0];"
    "MAX r0.x,r0,0;"
    "MAD result.color,r0.x,0.5,{0.25,0.25,0};"
    "END";

const char BATCHED_UNLIT_TEXT[] =
    "!!ARBvp1.0TEMP r0;"
    "DPH result.position.x,vertex.position,vertex.attrib[12];"
    "DPH result.position.y,vertex.position,vertex.attrib[13];"
    "DPH result.position.z,vertex.position,vertex.attrib[14];"
    "DPH result.position.w,vertex.position,vertex.attrib[15];"
    "MOV result.color,vertex.color;"
    "END";

const char BATCHED_UNLIT_MORPH_TEXT[] =
    "!!ARBvp1.0TEMP r0,r1;"
    "MUL r0.xy,vertex.attrib[8].w,{1,-1};"
    "SGE r0.xy,r0,vertex.attrib[11];"
    "MUL r0.x,r0,r0.y;"
    "MUL r0.x,r0,vertex.attrib[11].z;"
    "MAD r1.xyz,r0.x,vertex.attrib[8],vertex.position;"
    "DPH result.position.x,r1,vertex.attrib[12];"
    "DPH result.position.y,r1,vertex.attrib[13];"
    "DPH result.position.z,r1,vertex.attrib[14];"
    "DPH result.position.w,r1,vertex.attrib[15];"
    "MOV result.color,vertex.color;"
    "END";

const ProgramText BATCHED_PROGRAMS[VPB_COUNT] = {
    {BATCHED_LIT_TEXT, static_cast<int>(sizeof(BATCHED_LIT_TEXT) - 1)},
    {BATCHED_LIT_MORPH_TEXT, static_cast<int>(sizeof(BATCHED_LIT_MORPH_TEXT) - 1)},
    {BATCHED_UNLIT_TEXT, static_cast<int>(sizeof(BATCHED_UNLIT_TEXT) - 1)},
    {BATCHED_UNLIT_MORPH_TEXT, static_cast<int>(sizeof(BATCHED_UNLIT_MORPH_TEXT) - 1)},
};

}  // namespace

const char* VertexProgramText(int index) { return index >= 0 && index < VP_COUNT ? PROGRAMS[index].text : nullptr; }

int VertexProgramLength(int index) { return index >= 0 && index < VP_COUNT ? PROGRAMS[index].length : 0; }

const char* BatchProgramText(int index) {
    return index >= 0 && index < VPB_COUNT ? BATCHED_PROGRAMS[index].text : nullptr;
}

int BatchProgramLength(int index) { return index >= 0 && index < VPB_COUNT ? BATCHED_PROGRAMS[index].length : 0; }

// glGetError also reports an error raised by earlier GL calls, so call this with none pending, or
// a good text is rejected too.
GLuint CreateVertexProgram(const char* text, int length) {
    GLuint name = 0;
    gpu::glGenProgramsARB(1, &name);
    gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, name);
    gpu::glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, length, text);
    if (glGetError() != GL_NO_ERROR) {
        // Deleting the program while it is bound also sets the binding back to program 0.
        gpu::glDeleteProgramsARB(1, &name);
        return 0;
    }
    return name;
}
