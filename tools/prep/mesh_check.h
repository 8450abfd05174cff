// Checks of a mesh file around its reader: the reader trusts the counts a header
// announces (it reserves and loops by them) and fills in stale values where a file
// ends early, so the file is measured against what it claims before it is read, and
// against what was read afterwards.
//
// Contract:
//  - PrepCheckMeshHeader finds the format by the name's ending (.obj, .off, .ply, .stl,
//    any case) and, for OFF and PLY, reads the header's counts and refuses counts that
//    the file's size cannot hold; a binary STL must be exactly as long as its triangle
//    count says (OpenMesh would take a damaged one for text). OBJ has no counts.
//    A PLY or OFF header that announces no face fails as a file without triangles.
//  - PrepCheckMeshBody compares what the reader delivered with the file: every vertex
//    the header announced, and enough numbers (text) or bytes (binary) in the file for
//    all vertices and for the corners of every face the reader reported. A file that
//    ends early fails here even where the reader filled in a stale value.
//  - Both return 0, or 1 with the cause in `err` (without the file name). They read the
//    file with stdio; nothing is kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/prep/prep_mesh.h"

enum PrepMeshFormat { PREP_MESH_OBJ, PREP_MESH_OFF, PREP_MESH_PLY, PREP_MESH_STL };

struct PrepPlyProperty {
    std::string name;
    bool list = false;
    bool real = false;     // float or double (a single value's type)
    int size = 0;          // bytes of a value (of an item for a list)
    int countSize = 0;     // bytes of a list's count
    bool corners = false;  // the face list that the reader turns into faces
};
struct PrepPlyElement {
    std::string name;
    uint64_t count = 0;
    std::vector<PrepPlyProperty> properties;
};

struct PrepMeshFacts {
    PrepMeshFormat format = PREP_MESH_OBJ;
    const char* formatName = "OBJ";
    bool binary = false;
    long long size = 0;                // bytes
    long long bodyStart = 0;           // where the numbers begin (after the header)
    uint64_t vertices = 0, faces = 0;  // announced (OFF, PLY, binary STL)
    bool counted = false;              // the header announced counts
    int vertexValues = 3;              // OFF: numbers (or floats) per vertex at least
    bool bigEndian = false;            // PLY binary_big_endian
    std::vector<PrepPlyElement> elements;
    std::vector<std::string> warnings;  // what the header holds that the reader is not given as it is
    std::vector<int> unknownLines;      // PLY: header lines (0-based) without a keyword, to read as comments
};

// A PLY header line without a keyword is kept in the facts (with a warning), and the
// reader is given a copy of the file in which those lines are comments:
// PrepCopyWithCommentLines writes it to a new temporary file named in `copy` (the
// caller removes it).
int PrepCheckMeshHeader(const char* path, PrepMeshFacts& facts, PrepError& err);
int PrepCopyWithCommentLines(const char* path, const PrepMeshFacts& facts, std::string& copy, PrepError& err);
int PrepCheckMeshBody(const char* path, const PrepMeshFacts& facts, uint64_t verticesRead,
                      const std::vector<uint32_t>& faceCorners, PrepError& err);
