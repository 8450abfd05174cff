// The discrete-level program's part of the benchmark application: its model, loaded
// from the "t72d_" files, and its level-of-detail passes.
#include "app/my_app.h"

#include "lod/dlod/dlod_lod.h"

#include <GL/gl.h>
#include <GL/glext.h>

int CMyApp::LoadModel() {
    m_model.load("t72d_", GL_STATIC_DRAW_ARB);
    if (const char* text = DlodModel::lastError()) {
        static const char* const FILES[] = {"vb.txt", "dlod.txt"};
        SetModelErrorText(text, "t72d_", FILES, static_cast<int>(sizeof FILES / sizeof FILES[0]), "dlod");
        return 1;
    }
    return 0;
}

void CMyApp::ReleaseModel() { m_model.release(); }

// Hands out the model's own array, not a copy, with its length in *count; OnInit reads it right
// after LoadModel.
const uint16_t* CMyApp::ModelIndices(int32_t* count) const {
    *count = m_model.indexCount;
    return m_model.indices;
}

void CMyApp::DrawLodPasses(const Mat4& viewProjection, const Mat4& tankBase) {
    const TankPassInput in{viewProjection, tankBase,      m_programs,      m_lightOffset, m_wireIndexBuffer,
                           m_wireframe,    m_geomorphing, m_cullOffscreen, m_frameMs};
    TankPassCounters counters{m_drawCounter, m_indexAccumulator};
    if (m_batched)
        DlodBatchedPasses(m_model, m_tanks, m_batch, in, counters);
    else
        DlodLodPasses(m_model, m_tanks, in, counters);
    m_drawCounter = counters.drawCounter;
    m_indexAccumulator = counters.indexAccumulator;
}

void CMyApp::AdvanceLodState() {
    for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) {
        if (m_geomorphing)
            DlodChooseMorph(c.node->payload, m_model);
        else
            DlodHoldLevel(c.node->payload, m_model);
    }
}
