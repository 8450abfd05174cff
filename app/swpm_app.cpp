// The sliding-window program's part of the benchmark application: its model, loaded
// from the "t72_" files, and its level-of-detail passes.
#include "app/my_app.h"

#include "lod/swpm/swpm_lod.h"

#include <GL/gl.h>
#include <GL/glext.h>

int CMyApp::LoadModel() {
    m_model.load("t72_", GL_STATIC_DRAW_ARB);
    if (const char* text = m_model.errorText.get()) {
        static const char* const FILES[] = {"vb.txt", "s.txt", "e.txt"};
        SetModelErrorText(text, "t72_", FILES, static_cast<int>(sizeof FILES / sizeof FILES[0]), "swpm");
        return 1;
    }
    return 0;
}

void CMyApp::ReleaseModel() { m_model.destroy(); }

const uint16_t* CMyApp::ModelIndices(int32_t* count) const {
    *count = m_model.indexCount;
    return m_model.indices;
}

void CMyApp::DrawLodPasses(const Mat4& viewProjection, const Mat4& tankBase) {
    const TankPassInput in{viewProjection, tankBase,      m_programs,      m_lightOffset, m_wireIndexBuffer,
                           m_wireframe,    m_geomorphing, m_cullOffscreen, m_frameMs};
    TankPassCounters counters{m_drawCounter, m_indexAccumulator};
    if (m_batched)
        SwpmBatchedPasses(m_model, m_tanks, m_batch, in, counters);
    else
        SwpmLodPasses(m_model, m_tanks, in, counters);
    m_drawCounter = counters.drawCounter;
    m_indexAccumulator = counters.indexAccumulator;
}

void CMyApp::AdvanceLodState() {
    for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) {
        if (m_geomorphing)
            SwpmAdvanceMorph(c.node->payload, m_model.records, m_frameMs);
        else
            SwpmHoldWindow(c.node->payload, m_model);
    }
}
