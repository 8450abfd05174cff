// Procedural default tank. Metres, z up, x along the hull with the gun
// pointing to +x, y across. About 9.5 m long with the gun, 3.6 m wide and
// 2.2 m high, about 6000 triangles. Every part (hull, turret, gun, road
// wheels, track skirts) is a closed surface with shared (welded) vertices and
// smooth area-weighted normals; small bevels keep the shading of the edges.
#pragma once

#include "tools/prep/prep_mesh.h"

void PrepBuildTank(PrepMesh& out);
