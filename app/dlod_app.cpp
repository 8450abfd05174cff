// The discrete-level program's part of the benchmark application. Its model files and
// level-of-detail passes are not part of this build yet: the program starts without a
// model and draws the ground grid and the statistics, with no tanks on screen.
#include "app/my_app.h"

#include "gpu/extensions.h"
#include "gpu/vertex_programs.h"

#include <GL/gl.h>
#include <GL/glext.h>

int CMyApp::LoadModel() { return 0; }

void CMyApp::ReleaseModel() {}

const uint16_t* CMyApp::ModelIndices(int32_t* count) const {
    *count = 0;
    return nullptr;
}

void CMyApp::DrawLodPasses(const Mat4&, const Mat4&) {
    gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_programs[VP_PLAIN]);
}
