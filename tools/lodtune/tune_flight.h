// The frames lodtune samples of a flight (its cameras read by demo/demo_cameras), and the
// error text lodtune's modules fail with.
//
// Contract:
//  - TuneSampleFrames: the indices of every `stride`-th camera (counting from the first)
//    whose time is at least `firstMs`; empty when stride is below 1. Allocation: the
//    returned list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/error_text.h"
#include "demo/demo_cameras.h"

using TuneError = ErrorText<512>;

std::vector<size_t> TuneSampleFrames(const std::vector<DemoCamera>& cameras, int stride, uint32_t firstMs);
