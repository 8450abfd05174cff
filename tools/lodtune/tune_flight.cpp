/*
 * Steps through the cameras from index 0, whatever firstMs is, so the result is an ascending list
 * of indices.
 */
#include "tools/lodtune/tune_flight.h"

std::vector<size_t> TuneSampleFrames(const std::vector<DemoCamera>& cameras, int stride, uint32_t firstMs) {
    std::vector<size_t> samples;
    if (stride < 1) return samples;
    for (size_t k = 0; k < cameras.size(); k += static_cast<size_t>(stride))
        if (cameras[k].timeMs >= firstMs) samples.push_back(k);
    return samples;
}
