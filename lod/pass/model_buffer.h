// The buffer objects a level-of-detail model keeps its arrays in on the GPU.
//
// Contract:
//  - ModelBuffersAvailable() is whether the vertex buffer entry points are bound; a
//    loader fails with its own text when they are not.
//  - ModelBufferMake(target, bytes, data, usage) makes one buffer object, binds it to
//    `target` (GL_ARRAY_BUFFER_ARB or GL_ELEMENT_ARRAY_BUFFER_ARB, left bound) and fills
//    it with `bytes` bytes of `data`; returns its name. Needs the entry points bound.
//  - ModelBufferDelete(name, target) unbinds `target` and deletes *name when it names a
//    buffer and the entry points are there; *name is 0 afterwards in every case.
//  - Needs a current GL context wherever a buffer is made or deleted. Nothing here
//    allocates CPU memory.
#pragma once

#include <cstddef>
#include <cstdint>

bool ModelBuffersAvailable();
uint32_t ModelBufferMake(uint32_t target, size_t bytes, const void* data, uint32_t usage);
void ModelBufferDelete(uint32_t* name, uint32_t target);
