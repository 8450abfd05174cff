#include "lod/format/vertex_file.h"

int VertexFileReadCount(FILE* file, int32_t* count, FormatError& err) {
    int n = 0;
    if (std::fscanf(file, "%d\n", &n) != 1) {
        err.set("error reading VB");
        return 1;
    }
    if (n >= VERTEX_FILE_LIMIT) {
        err.set("VB contains too many vertices");
        return 1;
    }
    if (n < 0) {
        err.set("VB contains a negative vertex count");
        return 1;
    }
    *count = n;
    return 0;
}

int VertexFileReadRecord(FILE* file, float position[3], float normal[3], FormatError& err) {
    if (std::fscanf(file, "%e %e %e %e %e %e\n", &position[0], &position[1], &position[2], &normal[0], &normal[1],
                    &normal[2]) != 6) {
        err.set("error reading VB");
        return 1;
    }
    return 0;
}

void VertexFileStartBounds(float boundsMin[3], float boundsMax[3]) {
    for (int axis = 0; axis < 3; ++axis) {
        boundsMin[axis] = 3.4028235e38f;
        boundsMax[axis] = -3.4028235e38f;
    }
}

void VertexFileWidenBounds(const float position[3], float boundsMin[3], float boundsMax[3]) {
    for (int axis = 0; axis < 3; ++axis) {
        if (position[axis] < boundsMin[axis]) boundsMin[axis] = position[axis];
        if (position[axis] > boundsMax[axis]) boundsMax[axis] = position[axis];
    }
}
