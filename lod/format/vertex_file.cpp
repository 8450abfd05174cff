/*
 * Holds the parts of vertex file reading that do not depend on the record type: the count is read
 * and range checked first, then each record's six reals, whose position widens the running bounds.
 */
#include "lod/format/vertex_file.h"

#include "lod/format/format_scan.h"

int VertexFileReadCount(FILE* file, int32_t* count, FormatError& err) {
    int64_t n = 0;
    if (!FormatReadInt(file, &n)) {
        err.set("error reading VB");
        return 1;
    }
    // Both range checks use the 64-bit value, so the cast below cannot wrap: 65535 passes, 65536
    // fails.
    if (n >= VERTEX_FILE_LIMIT) {
        err.set("VB contains too many vertices");
        return 1;
    }
    if (n < 0) {
        err.set("VB contains a negative vertex count");
        return 1;
    }
    *count = static_cast<int32_t>(n);
    return 0;
}

int VertexFileReadRecord(FILE* file, float position[3], float normal[3], FormatError& err) {
    for (int k = 0; k < 6; ++k) {
        if (!FormatReadReal(file, k < 3 ? &position[k] : &normal[k - 3])) {
            err.set("error reading VB");
            return 1;
        }
    }
    return 0;
}

void VertexFileStartBounds(float boundsMin[3], float boundsMax[3]) {
    for (int axis = 0; axis < 3; ++axis) {
        // The inverted start lets the first position set both ends; with no records, min stays
        // above max.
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
