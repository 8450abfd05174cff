// The coordinates and face numbers of a mesh file, checked by this tool before the reader
// takes the file: a reader drops a vertex line it cannot parse (every later face number
// then names another vertex), stops at a NaN, or merges a NaN vertex with any other, so a
// bad value must be found in the file itself.
//
// Contract:
//  - PrepCheckMeshValues reads every vertex's three coordinates as the file has them
//    (text: a decimal real with optional sign, point and exponent; binary: float or
//    double) and fails for a missing, unparsable or non-finite one, and for one beyond
//    single precision, naming the line (text formats) or the vertex (binary; for a binary
//    STL the triangle and corner). In an OBJ file it also checks every face's vertex
//    numbers against the vertices the file has, in the file's own numbers (from 1;
//    negative ones count back from the last vertex before the face), and fails naming
//    the line for a corner whose vertex number is not an integer or is too large for one.
//  - Returns 0, or 1 with the cause in `err` (without the file name). Reads the file
//    with stdio (twice for OBJ); keeps nothing.
#pragma once

#include "tools/prep/mesh_check.h"

int PrepCheckMeshValues(const char* path, const PrepMeshFacts& facts, PrepError& err);
