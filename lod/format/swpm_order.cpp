// Vertex-cache ordering of the triangles of one collapse step.
#include "lod/format/swpm_order.h"

#include "lod/format/swpm_format.h"

namespace {

bool TriangleHas(const int32_t* t, int32_t v) { return t[0] == v || t[1] == v || t[2] == v; }

}  // namespace

SwpmVertexCache SwpmEmptyCache() {
    SwpmVertexCache c;
    for (int i = 0; i < SWPM_CACHE_SIZE; ++i) c.ring[i] = -1;
    c.position = 0;
    return c;
}

SwpmVertexCache& SwpmLoaderCache() {
    static SwpmVertexCache cache = SwpmEmptyCache();
    return cache;
}

bool SwpmCacheHas(const SwpmVertexCache& cache, int32_t v) {
    for (int k = 0; k < SWPM_CACHE_SIZE; ++k)
        if (cache.ring[k] == v) return true;
    return false;
}

int SwpmCacheList(const SwpmVertexCache& cache, const int32_t* indices, int n, int32_t* out) {
    int count = 0;
    // The slot after the newest entry is the oldest one, so k = 1 starts there and k =
    // SWPM_CACHE_SIZE ends on the newest. With position 0 the slots visited are 1 to 35, then 0.
    for (int k = 1; k <= SWPM_CACHE_SIZE; ++k) {
        int32_t entry = cache.ring[(cache.position + k) % SWPM_CACHE_SIZE];
        for (int i = 0; i < n; ++i) {
            if (indices[i] == entry) {
                out[count++] = entry;
                // Stopping at the first match writes a ring slot at most once, which keeps the
                // count within the room of `out`.
                break;
            }
        }
    }
    return count;
}

void SwpmFanOrder(int32_t* indices, int m) {
    if (m <= 0) return;
    int centreSlot = -1;
    // A vertex common to all triangles must be in the first one, so only its three slots are
    // tried. A single triangle passes with slot 0.
    for (int s = 0; s < 3 && centreSlot < 0; ++s) {
        int32_t v = indices[s];
        bool shared = true;
        for (int t = 1; t < m && shared; ++t) shared = TriangleHas(indices + 3 * t, v);
        if (shared) centreSlot = s;
    }
    if (centreSlot < 0) return;

    // Slot pairs (p, q) where q follows p in the triangle's winding, so an edge is matched by
    // direction and not just by its two vertices.
    static const int EDGE_PAIRS[3][2] = {{2, 0}, {0, 1}, {1, 2}};
    int32_t h = indices[centreSlot];
    int32_t e = indices[(centreSlot + 1) % 3];
    int32_t fan[SWPM_MAX_STEP_INDICES];
    bool taken[SWPM_MAX_STEP_TRIANGLES] = {};
    // The loader never passes a larger step; anything larger stays as it is.
    if (m > SWPM_MAX_STEP_TRIANGLES) return;
    // Each round looks for the triangle with the edge from h to e, then moves e to that triangle's
    // last vertex. Around centre 5, the triangles (5,1,2), (3,7,5), (2,3,5) come out as (5,1,2),
    // (5,2,3), (5,3,7).
    for (int out = 0; out < m; ++out) {
        int chosen = -1, q = 0;
        for (int t = 0; t < m && chosen < 0; ++t) {
            if (taken[t]) continue;
            const int32_t* tri = indices + 3 * t;
            for (const auto& pq : EDGE_PAIRS) {
                if (tri[pq[0]] == h && tri[pq[1]] == e) {
                    chosen = t;
                    q = pq[1];
                    break;
                }
            }
        }
        // No remaining triangle continues the fan, so a new run starts with the first one left
        // that holds the centre.
        for (int t = 0; t < m && chosen < 0; ++t) {
            if (taken[t]) continue;
            const int32_t* tri = indices + 3 * t;
            for (int p = 0; p < 3; ++p) {
                if (tri[p] == h) {
                    chosen = t;
                    q = (p + 1) % 3;
                    break;
                }
            }
        }
        // Every triangle holds the centre, so one is always found.
        const int32_t* tri = indices + 3 * chosen;
        // Rotating the triangle to put the centre first keeps its winding.
        fan[3 * out + 0] = h;
        fan[3 * out + 1] = tri[q];
        fan[3 * out + 2] = tri[(q + 1) % 3];
        e = tri[(q + 1) % 3];
        taken[chosen] = true;
    }
    for (int i = 0; i < 3 * m; ++i) indices[i] = fan[i];
}

void SwpmStartAndDirection(int32_t* indices, int m, const int32_t* cacheList, int cacheCount) {
    if (cacheCount <= 0 || m <= 0) return;
    // A single triangle is only rotated, so that its oldest cached vertex comes first: 4 9 6 with
    // 9 at the head of the list becomes 9 6 4.
    if (m == 1) {
        int32_t v = cacheList[0];
        for (int s = 0; s < 3; ++s) {
            if (indices[s] == v) {
                int32_t a = indices[s], b = indices[(s + 1) % 3], c = indices[(s + 2) % 3];
                indices[0] = a;
                indices[1] = b;
                indices[2] = c;
                break;
            }
        }
        return;
    }
    if (m > SWPM_MAX_STEP_TRIANGLES) return;

    int t = -1;
    // The list runs from oldest to newest, so the start is the first triangle holding the oldest
    // cached vertex that occurs in the step.
    for (int c = 0; c < cacheCount && t < 0; ++c) {
        for (int k = 0; k < m; ++k) {
            if (TriangleHas(indices + 3 * k, cacheList[c])) {
                t = k;
                break;
            }
        }
        if (t >= 0) {
            // The later entries are the ones after the entry that fixed t.
            cacheList += c;
            cacheCount -= c;
        }
    }
    if (t < 0) return;

    bool found = false;
    int forward = m - 1, backward = m - 1;
    // Looks for the next cached vertex that also lies in a triangle other than t; one found only
    // in t decides nothing and the search goes on.
    for (int c = 1; c < cacheCount && !found; ++c) {
        int32_t w = cacheList[c];
        int fwd = m - 1, bwd = m - 1;
        for (int d = 1; d < m; ++d) {
            if (TriangleHas(indices + 3 * ((t + d) % m), w)) {
                fwd = d - 1;
                found = true;
                break;
            }
        }
        for (int d = 1; d < m; ++d) {
            // Adding m keeps the remainder from going negative when d is larger than t.
            if (TriangleHas(indices + 3 * ((t - d + m) % m), w)) {
                bwd = d - 1;
                found = true;
                break;
            }
        }
        forward = fwd;
        backward = bwd;
    }

    int32_t ordered[SWPM_MAX_STEP_INDICES];
    // The shorter way to that vertex wins; a tie or no find walks backward. With m = 4, t = 1 and
    // the vertex only in triangle 2, forward is 0 and backward 2, giving the order 1, 2, 3, 0.
    bool goForward = found && forward < backward;
    for (int k = 0; k < m; ++k) {
        int src = goForward ? (t + k) % m : (t - k + m) % m;
        ordered[3 * k + 0] = indices[3 * src + 0];
        ordered[3 * k + 1] = indices[3 * src + 1];
        ordered[3 * k + 2] = indices[3 * src + 2];
    }
    // Collected in a second array first, since writing in place would overwrite triangles still to
    // be copied.
    for (int i = 0; i < 3 * m; ++i) indices[i] = ordered[i];
}

int SwpmCacheFeed(SwpmVertexCache& cache, const int32_t* triangle) {
    // All three are looked up in the ring as it was before the triangle.
    bool present[3];
    for (int v = 0; v < 3; ++v) present[v] = SwpmCacheHas(cache, triangle[v]);
    int misses = 0;
    for (int v = 0; v < 3; ++v) {
        if (present[v]) continue;
        // Only a miss advances the ring and replaces its oldest entry; a hit leaves the order
        // alone, as a FIFO does.
        cache.position = (cache.position + 1) % SWPM_CACHE_SIZE;
        cache.ring[cache.position] = triangle[v];
        ++misses;
    }
    return misses;
}

void SwpmOrderStep(SwpmVertexCache& cache, int32_t* indices, int n) {
    int m = n / 3;
    int32_t cacheList[SWPM_CACHE_SIZE];
    // Taken before any triangle is fed, because start and direction depend on what the earlier
    // steps left in the ring.
    int cacheCount = SwpmCacheList(cache, indices, n, cacheList);
    SwpmFanOrder(indices, m);
    SwpmStartAndDirection(indices, m, cacheList, cacheCount);
    // Fed in the final order, so that the next step sees the ring as drawing these triangles would
    // leave it.
    for (int t = 0; t < m; ++t) SwpmCacheFeed(cache, indices + 3 * t);
}
