/*
 * Parses a vertex file and two step files, then lays both step sequences out frame by frame in one
 * index array, with a record for each window position. Each step takes the same path: its vertices
 * still in the ring are listed oldest first, its triangles are put in fan order, a start and
 * direction are chosen, and the result is fed to the ring. That feed changes what the next step
 * finds, so steps must run in file order, all of "s.txt" before "e.txt".
 */
#include "tools/swpm_read.h"

#include <cstdlib>
#include <cstring>

int PrepCacheRing::feed(const int* t) {
  // All three lookups come before the first insertion, because an insertion can evict a later
  // corner of this same triangle, which would then count as a miss.
  bool found[3];
  for (int k = 0; k < 3; ++k) found[k] = has(t[k]);
  int miss = 0;
  for (int k = 0; k < 3; ++k) {
    if (found[k]) continue;
    // pos is the slot written last, so pos + 1 holds the oldest entry and is overwritten next. A
    // hit moves nothing, which keeps the ring FIFO.
    pos = (pos + 1) % 36;
    ring[pos] = t[k];
    ++miss;
  }
  return miss;
}

namespace {

bool TriHas(const int* t, int v) { return t[0] == v || t[1] == v || t[2] == v; }

// Turns a step into a fan around a vertex that all its triangles share, keeping their winding;
// without such a vertex the order stays as read. Each next triangle is the one whose edge from the
// centre leads to e, the last corner emitted: (5,1,2) (3,4,5) (2,3,5) becomes (5,1,2) (5,2,3)
// (5,3,4). Needs at least one triangle.
void FanOrder(std::vector<int>& idx) {
  const int m = int(idx.size() / 3);
  int centreSlot = -1;
  for (int s = 0; s < 3 && centreSlot < 0; ++s) {
    bool all = true;
    for (int t = 1; t < m && all; ++t) all = TriHas(&idx[3 * t], idx[s]);
    if (all) centreSlot = s;
  }
  if (centreSlot < 0) return;
  const int h = idx[centreSlot];
  int e = idx[(centreSlot + 1) % 3];
  std::vector<char> taken(m, 0);
  std::vector<int> out;
  for (int n = 0; n < m; ++n) {
    int pick = -1, p = 0, q = 0;
    // Slot pairs follow the winding, so h then e matches wherever the triangle starts, but the
    // reversed edge does not.
    static const int pairs[3][2] = {{2, 0}, {0, 1}, {1, 2}};
    for (int t = 0; t < m && pick < 0; ++t) {
      if (taken[t]) continue;
      for (const auto& pr : pairs)
        if (idx[3 * t + pr[0]] == h && idx[3 * t + pr[1]] == e) {
          pick = t;
          p = pr[0];
          q = pr[1];
          break;
        }
    }
    // An open fan runs out at its border; the first triangle not yet taken then starts a new run.
    if (pick < 0)
      for (int t = 0; t < m && pick < 0; ++t) {
        if (taken[t]) continue;
        for (int s = 0; s < 3; ++s)
          if (idx[3 * t + s] == h) {
            pick = t;
            p = s;
            q = (s + 1) % 3;
            break;
          }
      }
    if (pick < 0) return;  // cannot happen: every triangle holds the centre
    (void)p;
    out.push_back(h);
    out.push_back(idx[3 * pick + q]);
    out.push_back(idx[3 * pick + (q + 1) % 3]);
    e = idx[3 * pick + (q + 1) % 3];
    taken[pick] = 1;
  }
  idx.swap(out);
}

// Expects idx in fan order and cacheList oldest first. Beyond one triangle, whole triangles are
// moved, so walking backward reverses their order but not their winding.
void StartAndDirection(std::vector<int>& idx, const std::vector<int>& cacheList) {
  const int m = int(idx.size() / 3);
  if (cacheList.empty()) return;
  // A lone triangle is only rotated to lead with its oldest cached vertex: (4,7,9) with 9 oldest
  // becomes (9,4,7).
  if (m == 1) {
    for (int s = 0; s < 3; ++s)
      if (idx[s] == cacheList[0]) {
        int a = idx[s], b = idx[(s + 1) % 3], c = idx[(s + 2) % 3];
        idx = {a, b, c};
        return;
      }
    return;
  }
  int t = -1;
  size_t first = 0;
  // The increment still runs after a match, so first ends one past the vertex that chose t, and
  // the direction search starts at the next oldest.
  for (; first < cacheList.size() && t < 0; ++first)
    for (int i = 0; i < m; ++i)
      if (TriHas(&idx[3 * i], cacheList[first])) {
        t = i;
        break;
      }
  if (t < 0) return;
  bool forward = false;
  for (size_t c = first; c < cacheList.size(); ++c) {
    const int w = cacheList[c];
    // Triangles skipped between t and the nearest one holding w, wrapping round the ends. With m =
    // 4, t = 0 and w only in triangle 1, fwd is 0 and bwd is 2, so the walk goes forward. Ties go
    // backward.
    int fwd = -1, bwd = -1;
    for (int d = 1; d < m; ++d)
      if (TriHas(&idx[3 * ((t + d) % m)], w)) {
        fwd = d - 1;
        break;
      }
    for (int d = 1; d < m; ++d)
      if (TriHas(&idx[3 * ((t - d + m) % m)], w)) {
        bwd = d - 1;
        break;
      }
    if (fwd < 0 && bwd < 0) continue;
    if (fwd < 0) fwd = m - 1;
    if (bwd < 0) bwd = m - 1;
    forward = fwd < bwd;
    break;
  }
  std::vector<int> out;
  for (int d = 0; d < m; ++d) {
    int i = forward ? (t + d) % m : (t - d + m) % m;
    out.insert(out.end(), idx.begin() + 3 * i, idx.begin() + 3 * i + 3);
  }
  idx.swap(out);
}

struct Step {
  int count = 0, from = -1, to = -1;
};
struct Frame {
  std::vector<Step> steps;
  std::vector<int> indices;
  size_t capacity = 0;
};

// Cuts the line in place by writing NULs, so the tokens point into line and last only until it is
// read again.
int Tokenize(char* line, char** tok) {
  int n = 0;
  char* p = line;
  while (*p && n < 128) {
    while (*p == ' ' || *p == '\r' || *p == '\n' || *p == '/') ++p;
    if (!*p) break;
    tok[n++] = p;
    while (*p && *p != ' ' && *p != '\r' && *p != '\n' && *p != '/') ++p;
    if (*p) *p++ = 0;
  }
  return n;
}

int ReadSequence(const std::string& path, std::vector<Frame>& frames, PrepCacheRing& ring, int vcount,
                 PrepError& err) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) PREP_FAIL(err, "failed to open \"%s\" for reading", path.c_str());
  char line[512];
  char* tok[128];
  // T counts the triangle lines still due in the open step, L the step lines still due in the
  // frame. T is tested first, so triangle lines do not use up L; with both at 0 the next line must
  // be a frame header.
  int L = 0, T = 0;
  std::vector<int> buf;
  auto fail = [&](const char* what) {
    std::snprintf(err.text, sizeof(err.text), "%s: %s", path.c_str(), what);
    std::fclose(f);
    return 1;
  };
  auto process = [&]() -> int {
    Frame& fr = frames.back();
    for (int v : buf)
      if (v < 0 || v >= vcount) return fail("vertex number out of range");
    if (buf.size() > 510) return fail("step holds more than 170 triangles");
    if (fr.indices.size() + buf.size() > fr.capacity) return fail("frame holds more indices than 10 * K");
    // Must be gathered before the feed below changes the ring. k = 1 is the oldest slot and k = 36
    // the newest.
    std::vector<int> cacheList;
    for (int k = 1; k <= 36; ++k) {
      int v = ring.ring[(ring.pos + k) % 36];
      if (v < 0) continue;
      for (int x : buf)
        if (x == v) {
          cacheList.push_back(v);
          break;
        }
    }
    FanOrder(buf);
    StartAndDirection(buf, cacheList);
    for (size_t t = 0; t + 2 < buf.size(); t += 3) ring.feed(&buf[t]);
    fr.indices.insert(fr.indices.end(), buf.begin(), buf.end());
    fr.steps.back().count = int(buf.size());
    return 0;
  };
  while (std::fgets(line, sizeof(line), f)) {
    int n = Tokenize(line, tok);
    if (T > 0) {
      if (n < 3) return fail("triangle line with fewer than three numbers");
      for (int k = 0; k < 3; ++k) buf.push_back(std::atoi(tok[k]));
      if (--T == 0 && process()) return 1;
      continue;
    }
    if (L == 0) {
      if (n < 2) return fail("frame header with fewer than two numbers");
      Frame fr;
      int k = std::atoi(tok[1]);
      if (k < 0 || std::atoi(tok[0]) < 0) return fail("negative frame header");
      fr.capacity = size_t(k) * 10;
      frames.push_back(fr);
      L = std::atoi(tok[0]);
      continue;
    }
    if (n > 0 && std::strcmp(tok[0], "STEP") == 0) {
      // With a count of 0 process never runs, but the step stays in the list with count 0 and
      // still yields a record.
      T = n > 1 ? std::atoi(tok[1]) : 0;
      if (T < 0) return fail("negative triangle count");
      Step s;
      if (n == 4) {
        s.from = std::atoi(tok[2]);
        s.to = std::atoi(tok[3]);
      }
      frames.back().steps.push_back(s);
      buf.clear();
    } else if (n > 0 && std::strcmp(tok[0], "TRASH") == 0) {
      if (n < 4) return fail("trash line with fewer than three numbers");
      Step s;
      frames.back().steps.push_back(s);
      buf = {std::atoi(tok[1]), std::atoi(tok[2]), std::atoi(tok[3])};
      if (process()) return 1;
    } else if (n > 0 && std::strcmp(tok[0], "FRAME_END") == 0) {
      // The decrement below turns this into 0, ending the frame before its announced number of
      // lines.
      L = 1;
    }
    --L;
  }
  std::fclose(f);
  // The file is already closed here, so the message is written directly and not through fail,
  // which would close it again.
  if (T > 0) {
    std::snprintf(err.text, sizeof(err.text), "%s: file ends inside a step", path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

void PrepOrderStep(std::vector<int>& idx, PrepCacheRing& ring) {
  std::vector<int> cacheList;
  for (int k = 1; k <= 36; ++k) {
    int v = ring.ring[(ring.pos + k) % 36];
    if (v < 0) continue;
    for (int x : idx)
      if (x == v) {
        cacheList.push_back(v);
        break;
      }
  }
  FanOrder(idx);
  StartAndDirection(idx, cacheList);
  for (size_t t = 0; t + 2 < idx.size(); t += 3) ring.feed(&idx[t]);
}

int PrepReadVertexFile(const std::string& path, std::vector<float>& vertices, int& count, PrepError& err) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) PREP_FAIL(err, "unable to open VB");
  count = 0;
  if (std::fscanf(f, "%d\n", &count) != 1 || count < 0) {
    std::fclose(f);
    PREP_FAIL(err, "error reading VB");
  }
  // Keeps every valid vertex number within the uint16_t that PrepReadSwpm narrows indices to.
  if (count >= 0x10000) {
    std::fclose(f);
    PREP_FAIL(err, "VB contains too many vertices");
  }
  vertices.assign(size_t(count) * 6, 0.0f);
  for (int v = 0; v < count; ++v) {
    float* p = &vertices[size_t(v) * 6];
    if (std::fscanf(f, "%e %e %e %e %e %e\n", p, p + 1, p + 2, p + 3, p + 4, p + 5) != 6) {
      std::fclose(f);
      PREP_FAIL(err, "error reading VB");
    }
  }
  std::fclose(f);
  return 0;
}

int PrepReadSwpm(const std::string& dir, const std::string& prefix, PrepSwLoaded& out, PrepError& err) {
  out = PrepSwLoaded();
  const std::string base = dir.empty() ? prefix : dir + "/" + prefix;
  if (PrepReadVertexFile(base + "vb.txt", out.vertices, out.vertexCount, err)) return 1;
  PrepCacheRing ring;
  std::vector<Frame> s, e;
  if (ReadSequence(base + "s.txt", s, ring, out.vertexCount, err)) return 1;
  if (ReadSequence(base + "e.txt", e, ring, out.vertexCount, err)) return 1;
  if (s.size() != e.size()) PREP_FAIL(err, "sequences do not match");
  int offset = 0;
  for (size_t f = 0; f < s.size(); ++f) {
    if (s[f].steps.size() != e[f].steps.size()) PREP_FAIL(err, "sequences do not match");
    PrepSwRecord r;
    r.count = int(s[f].indices.size());
    r.start = offset;
    r.frameStart = true;
    r.index = int(out.records.size());
    out.records.push_back(r);
    for (int v : s[f].indices) out.indices.push_back(uint16_t(v));
    for (int v : e[f].indices) out.indices.push_back(uint16_t(v));
    offset += int(s[f].indices.size() + e[f].indices.size());
    // Each step drops its s triangles from the front of the window and adds its e triangles at the
    // back. With s counts 6, 3 and e counts 3, 0, (start, count) runs (0,9), (6,6), (9,3), ending
    // on exactly the e part.
    for (size_t j = 0; j < s[f].steps.size(); ++j) {
      r.start += s[f].steps[j].count;
      r.count += e[f].steps[j].count - s[f].steps[j].count;
      r.collapseFrom = s[f].steps[j].from;
      r.collapseTo = s[f].steps[j].to;
      r.frameStart = false;
      r.index = int(out.records.size());
      out.records.push_back(r);
    }
  }
  out.frames = int(s.size());
  return 0;
}
