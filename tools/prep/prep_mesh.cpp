#include "tools/prep/prep_mesh.h"

#include <cmath>

void PrepComputeNormals(PrepMesh& mesh) {
    const int n = mesh.vertexCount();
    std::vector<double> acc(size_t(n) * 3, 0.0);
    for (size_t t = 0; t + 2 < mesh.tris.size(); t += 3) {
        const float* a = &mesh.pos[3 * mesh.tris[t]];
        const float* b = &mesh.pos[3 * mesh.tris[t + 1]];
        const float* c = &mesh.pos[3 * mesh.tris[t + 2]];
        double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
        double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
        // The length of the cross product is twice the triangle's area, which gives the weighting:
        // legs of 2 and 3 at a right angle add a vector of length 6.
        double cr[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) acc[3 * mesh.tris[t + k] + i] += cr[i];
    }
    mesh.nrm.assign(size_t(n) * 3, 0.0f);
    for (int v = 0; v < n; ++v) {
        double* a = &acc[3 * size_t(v)];
        double len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        // The sum is zero for an unused vertex, and also where opposite faces cancel out; dividing
        // would give NaN.
        if (len > 0) {
            for (int i = 0; i < 3; ++i) mesh.nrm[3 * size_t(v) + i] = float(a[i] / len);
        } else {
            mesh.nrm[3 * size_t(v) + 2] = 1.0f;
        }
    }
}

void PrepCompactVertices(PrepMesh& mesh) {
    const int n = mesh.vertexCount();
    // -1 marks an unused vertex. Used ones get 0 first, then their new number in the loop below:
    // used vertices 0, 2 and 5 become 0, 1 and 2.
    std::vector<int> map(n, -1);
    for (uint32_t v : mesh.tris) map[v] = 0;
    int next = 0;
    PrepMesh out;
    for (int v = 0; v < n; ++v) {
        if (map[v] < 0) continue;
        map[v] = next++;
        for (int i = 0; i < 3; ++i) {
            out.pos.push_back(mesh.pos[3 * size_t(v) + i]);
            if (!mesh.nrm.empty()) out.nrm.push_back(mesh.nrm[3 * size_t(v) + i]);
        }
    }
    for (uint32_t v : mesh.tris) out.tris.push_back(uint32_t(map[v]));
    mesh = std::move(out);
}

void PrepDropDegenerate(PrepMesh& mesh) {
    std::vector<uint32_t> keep;
    keep.reserve(mesh.tris.size());
    for (size_t t = 0; t + 2 < mesh.tris.size(); t += 3) {
        uint32_t a = mesh.tris[t], b = mesh.tris[t + 1], c = mesh.tris[t + 2];
        if (a == b || b == c || a == c) continue;
        keep.push_back(a);
        keep.push_back(b);
        keep.push_back(c);
    }
    mesh.tris.swap(keep);
}

namespace {

void Turn(float* p, int up) {
    const float x = p[0], y = p[1], z = p[2];
    switch (up) {
    case 1: p[0] = -z, p[1] = y, p[2] = x; break;
    case -1: p[0] = z, p[1] = y, p[2] = -x; break;
    case 2: p[0] = x, p[1] = -z, p[2] = y; break;
    case -2: p[0] = x, p[1] = z, p[2] = -y; break;
    case -3: p[0] = x, p[1] = -y, p[2] = -z; break;
    default: break;
    }
}

}  // namespace

void PrepTurnUp(PrepMesh& mesh, int up) {
    if (up == 3) return;
    for (size_t i = 0; i + 2 < mesh.pos.size(); i += 3) Turn(&mesh.pos[i], up);
    for (size_t i = 0; i + 2 < mesh.nrm.size(); i += 3) Turn(&mesh.nrm[i], up);
}

const char* PrepUpName(int up) {
    switch (up) {
    case 1: return "+x";
    case -1: return "-x";
    case 2: return "+y";
    case -2: return "-y";
    case -3: return "-z";
    default: return "+z";
    }
}
