// Sliding-window mesh loader: vertex file, sequence files, window records,
// morph targets and buffer objects.
#include "lod/swpm/swpm_mesh.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "gpu/extensions.h"
#include "lod/swpm/swpm_loader_detail.h"

namespace {

constexpr int kLineSize = 512;          // a line holds at most 511 characters with its break
constexpr int kMaxTokens = 128;         // tokens recognised per line
constexpr int kMaxStepTriangles = 170;  // 510 indices per step
constexpr int kStepBufferSize = 512;
constexpr int32_t kInitialFrameRoom = 1024;
constexpr size_t kPathSize = 4096;

void SetError(SwpmMesh& mesh, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SetError(SwpmMesh& mesh, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(mesh.errorText, sizeof mesh.errorText, format, args);
  va_end(args);
}

bool IsSeparator(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '/'; }

// Splits `line` in place; returns the number of tokens (at most kMaxTokens).
int Tokenise(char* line, char** tokens) {
  int count = 0;
  char* p = line;
  while (*p && count < kMaxTokens) {
    while (*p && IsSeparator(*p)) ++p;
    if (!*p) break;
    tokens[count++] = p;
    while (*p && !IsSeparator(*p)) ++p;
    if (*p) *p++ = '\0';
  }
  return count;
}

// atoi: leading white space, an optional sign, then decimal digits up to the
// first other character; no digits reads as 0. Out-of-range values saturate.
int32_t ReadNumber(const char* s) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\v' || *s == '\f' || *s == '\r') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  int64_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    if (value <= INT64_C(0x100000000)) value = value * 10 + (*s - '0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

FILE* OpenForReading(const char* path, void*) { return fopen(path, "r"); }

// Frees the index arrays still held by a frame list (the list itself is
// released by its owner).
void FreeFrameIndices(SequenceFrameList& frames) {
  for (auto ref = frames.head; ref.node; ref = ref.node->next) {
    std::free(ref.node->payload.frameIndices);
    ref.node->payload.frameIndices = nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Sequence files

int SwpmReadSequenceFrom(SwpmMesh& mesh, const char* path, SequenceFrameList& frames, SwpmOpenFn open,
                         void* context) {
  FILE* file = open(path, context);
  if (!file) {
    SetError(mesh, "failed to open \"%s\" for reading", path);
    return 1;
  }

  SwpmVertexCache& cache = SwpmLoaderCache();
  char line[kLineSize];
  char* tokens[kMaxTokens];
  int32_t stepBuffer[kStepBufferSize];
  int stepCount = 0;        // indices in the step buffer
  int32_t linesLeft = 0;    // L: body lines left in the current frame
  int32_t trianglesDue = 0; // T: triangle lines still due for the current step
  SequenceFrame* frame = nullptr;
  SequenceStep* step = nullptr;
  int lineNumber = 0;       // physical line, for messages (an overlong line is read in pieces)
  bool atLineStart = true;
  int result = 0;

  auto fail = [&](const char* what) {
    SetError(mesh, "%s in \"%s\" at line %d", what, path, lineNumber);
    result = 1;
  };
  auto indexInRange = [&](int32_t v) { return v >= 0 && v < mesh.vertexCount; };

  // Orders the buffered step and moves it into the current frame.
  auto processStep = [&]() -> bool {
    SwpmOrderStep(cache, stepBuffer, stepCount);
    int64_t needed = static_cast<int64_t>(frame->frameIndexCount) + stepCount;
    if (needed > frame->frameIndexCapacity) {
      fail("frame holds more indices than its header allows");
      return false;
    }
    if (needed > frame->frameIndexRoom) {
      int64_t room = frame->frameIndexRoom > 0 ? frame->frameIndexRoom : kInitialFrameRoom;
      while (room < needed) room *= 2;
      if (room > frame->frameIndexCapacity) room = frame->frameIndexCapacity;
      void* grown = std::realloc(frame->frameIndices, static_cast<size_t>(room) * sizeof(int32_t));
      if (!grown) {
        fail("out of memory");
        return false;
      }
      frame->frameIndices = static_cast<int32_t*>(grown);
      frame->frameIndexRoom = static_cast<int32_t>(room);
    }
    std::memcpy(frame->frameIndices + frame->frameIndexCount, stepBuffer, sizeof(int32_t) * stepCount);
    frame->frameIndexCount += stepCount;
    step->count = stepCount;
    return true;
  };

  while (result == 0 && fgets(line, sizeof line, file)) {
    if (atLineStart) ++lineNumber;
    const size_t length = std::strlen(line);
    atLineStart = length > 0 && line[length - 1] == '\n';
    int tokenCount = Tokenise(line, tokens);

    if (trianglesDue > 0) {
      if (tokenCount < 3) {
        fail("triangle line without three vertex indices");
        break;
      }
      for (int k = 0; k < 3; ++k) {
        int32_t v = ReadNumber(tokens[k]);
        if (!indexInRange(v)) {
          fail("vertex index out of range");
          break;
        }
        stepBuffer[stepCount++] = v;
      }
      if (result) break;
      if (--trianglesDue == 0 && !processStep()) break;
      continue;
    }

    if (linesLeft == 0) {
      // Frame header: L and K.
      if (tokenCount < 2) {
        fail("frame header without two numbers");
        break;
      }
      int32_t l = ReadNumber(tokens[0]);
      int32_t k = ReadNumber(tokens[1]);
      if (l < 0 || k < 0) {
        fail("negative count");
        break;
      }
      SequenceFrame fresh;
      int64_t capacity = static_cast<int64_t>(k) * 10;
      fresh.frameIndexCapacity = capacity > INT32_MAX ? INT32_MAX : static_cast<int32_t>(capacity);
      if (frames.insertAfterCursor(fresh) != 0) {
        fail("out of memory");
        break;
      }
      frame = &frames.cursor.node->payload;
      step = nullptr;
      linesLeft = l;
      continue;
    }

    const char* keyword = tokenCount > 0 ? tokens[0] : "";
    if (std::strcmp(keyword, "STEP") == 0) {
      if (tokenCount < 2) {
        fail("step line without a triangle count");
        break;
      }
      int32_t t = ReadNumber(tokens[1]);
      if (t < 0) {
        fail("negative count");
        break;
      }
      if (t > kMaxStepTriangles) {
        fail("step holds more than 170 triangles");
        break;
      }
      SequenceStep fresh;
      fresh.count = 0;
      if (tokenCount == 4) {
        fresh.collapseFrom = ReadNumber(tokens[2]);
        fresh.collapseTo = ReadNumber(tokens[3]);
      }
      if (frame->steps.insertAfterCursor(fresh) != 0) {
        fail("out of memory");
        break;
      }
      step = &frame->steps.cursor.node->payload;
      stepCount = 0;
      trianglesDue = t;
    } else if (std::strcmp(keyword, "TRASH") == 0) {
      if (tokenCount < 4) {
        fail("trash line without three vertex indices");
        break;
      }
      SequenceStep fresh;
      fresh.count = 3;
      if (frame->steps.insertAfterCursor(fresh) != 0) {
        fail("out of memory");
        break;
      }
      step = &frame->steps.cursor.node->payload;
      stepCount = 0;
      for (int k = 1; k <= 3; ++k) {
        int32_t v = ReadNumber(tokens[k]);
        if (!indexInRange(v)) {
          fail("vertex index out of range");
          break;
        }
        stepBuffer[stepCount++] = v;
      }
      if (result || !processStep()) break;
    } else if (std::strcmp(keyword, "FRAME_END") == 0) {
      linesLeft = 1;
    }
    --linesLeft;
  }

  if (result == 0 && trianglesDue > 0) {
    SetError(mesh, "\"%s\" ends inside a step", path);
    result = 1;
  }
  fclose(file);
  return result;
}

int SwpmMesh::readSequence(const char* path, SequenceFrameList& frames) {
  return SwpmReadSequenceFrom(*this, path, frames, OpenForReading, nullptr);
}

// ---------------------------------------------------------------------------
// Load, destroy, record lookup

// prefix + suffix into path; false when it does not fit (the file is then
// treated as one that cannot be opened, never as a shortened name).
static bool MakePath(char (&path)[kPathSize], const char* prefix, const char* suffix) {
  int n = snprintf(path, sizeof path, "%s%s", prefix, suffix);
  return n >= 0 && static_cast<size_t>(n) < sizeof path;
}

static FILE* OpenFitting(bool fits, const char* path, SwpmOpenFn open, void* context) {
  return fits ? open(path, context) : nullptr;
}

int SwpmLoadFrom(SwpmMesh& mesh, const char* prefix, uint32_t usage, SwpmOpenFn open, void* context) {
  char path[kPathSize];
  mesh.errorText[0] = '\0';

  // A model is loaded once; anything a previous load left behind (arrays, records and
  // buffer objects) is dropped first.
  mesh.destroy();

  SequenceFrameList sFrames;
  SequenceFrameList eFrames;
  sFrames.construct();
  eFrames.construct();
  int result = 1;

  // Vertex file.
  FILE* file = OpenFitting(MakePath(path, prefix, "vb.txt"), path, open, context);
  if (!file) {
    SetError(mesh, "unable to open VB");
    return 1;
  }
  int v = 0;
  if (fscanf(file, "%d\n", &v) != 1) {
    SetError(mesh, "error reading VB");
    fclose(file);
    return 1;
  }
  if (v >= 0x10000) {
    SetError(mesh, "VB contains too many vertices");
    fclose(file);
    return 1;
  }
  if (v < 0) {
    SetError(mesh, "VB contains a negative vertex count");
    fclose(file);
    return 1;
  }
  mesh.vertices = static_cast<MeshVertex*>(std::malloc(sizeof(MeshVertex) * (v > 0 ? v : 1)));
  mesh.morphTargets = static_cast<MorphTarget*>(std::malloc(sizeof(MorphTarget) * (v > 0 ? v : 1)));
  if (!mesh.vertices || !mesh.morphTargets) {
    SetError(mesh, "out of memory");
    fclose(file);
    return 1;
  }
  mesh.vertexCount = v;
  for (int axis = 0; axis < 3; ++axis) {
    mesh.boundsMin[axis] = 3.4028235e38f;
    mesh.boundsMax[axis] = -3.4028235e38f;
  }
  for (int i = 0; i < v; ++i) {
    MeshVertex& vertex = mesh.vertices[i];
    if (fscanf(file, "%e %e %e %e %e %e\n", &vertex.position[0], &vertex.position[1], &vertex.position[2],
               &vertex.normal[0], &vertex.normal[1], &vertex.normal[2]) != 6) {
      SetError(mesh, "error reading VB");
      fclose(file);
      return 1;
    }
    for (int axis = 0; axis < 3; ++axis) {
      if (vertex.position[axis] < mesh.boundsMin[axis]) mesh.boundsMin[axis] = vertex.position[axis];
      if (vertex.position[axis] > mesh.boundsMax[axis]) mesh.boundsMax[axis] = vertex.position[axis];
    }
  }
  fclose(file);

  // From here on the frame lists may hold index arrays; every exit frees them.
  do {
    char sPath[kPathSize];
    if (!MakePath(sPath, prefix, "s.txt")) {
      SetError(mesh, "failed to open \"%s\" for reading", sPath);
      break;
    }
    if (SwpmReadSequenceFrom(mesh, sPath, sFrames, open, context) != 0) break;
    if (!MakePath(path, prefix, "e.txt")) {
      SetError(mesh, "failed to open \"%s\" for reading", path);
      break;
    }
    if (SwpmReadSequenceFrom(mesh, path, eFrames, open, context) != 0) break;

    if (sFrames.count != eFrames.count) {
      SetError(mesh, "sequences do not match");
      break;
    }

    int64_t total = 0;
    for (auto ref = sFrames.head; ref.node; ref = ref.node->next) total += ref.node->payload.frameIndexCount;
    for (auto ref = eFrames.head; ref.node; ref = ref.node->next) total += ref.node->payload.frameIndexCount;
    if (total > INT32_MAX) {
      SetError(mesh, "sequences hold too many indices");
      break;
    }
    mesh.indices = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * (total > 0 ? total : 1)));
    if (!mesh.indices) {
      SetError(mesh, "out of memory");
      break;
    }
    mesh.indexCount = static_cast<int32_t>(total);

    bool failed = false;
    int32_t offset = 0;
    auto sRef = sFrames.head;
    auto eRef = eFrames.head;
    for (; sRef.node && !failed; sRef = sRef.node->next, eRef = eRef.node->next) {
      SequenceFrame& sf = sRef.node->payload;
      SequenceFrame& ef = eRef.node->payload;
      if (sf.steps.count != ef.steps.count) {
        SetError(mesh, "sequences do not match");
        failed = true;
        break;
      }
      WindowRecord record;
      record.count = sf.frameIndexCount;
      record.start = offset;
      record.collapseFrom = -1;
      record.collapseTo = -1;
      record.frameStart = 1;
      if (mesh.records.insertAfterCursor(record) != 0) {
        SetError(mesh, "out of memory");
        failed = true;
        break;
      }

      for (int32_t i = 0; i < sf.frameIndexCount; ++i) mesh.indices[offset++] = static_cast<uint16_t>(sf.frameIndices[i]);
      for (int32_t i = 0; i < ef.frameIndexCount; ++i) mesh.indices[offset++] = static_cast<uint16_t>(ef.frameIndices[i]);
      std::free(sf.frameIndices);
      std::free(ef.frameIndices);
      sf.frameIndices = nullptr;
      ef.frameIndices = nullptr;

      auto sStep = sf.steps.head;
      auto eStep = ef.steps.head;
      for (; sStep.node; sStep = sStep.node->next, eStep = eStep.node->next) {
        const SequenceStep& s = sStep.node->payload;
        const SequenceStep& e = eStep.node->payload;
        if (s.collapseFrom != -1 && (s.collapseFrom < 0 || s.collapseFrom >= mesh.vertexCount ||
                                     s.collapseTo < 0 || s.collapseTo >= mesh.vertexCount)) {
          SetError(mesh, "collapse vertex out of range in \"%s\"", sPath);
          failed = true;
          break;
        }
        record.start += s.count;
        record.count += e.count - s.count;
        record.collapseFrom = s.collapseFrom;
        record.collapseTo = s.collapseTo;
        record.frameStart = 0;
        if (mesh.records.insertAfterCursor(record) != 0) {
          SetError(mesh, "out of memory");
          failed = true;
          break;
        }
      }
    }
    if (failed) break;

    // Morph targets: a later record overwrites an earlier one for the same source.
    std::memset(mesh.morphTargets, 0, sizeof(MorphTarget) * mesh.vertexCount);
    int32_t i = 0;
    for (auto ref = mesh.records.head; ref.node; ref = ref.node->next, ++i) {
      WindowRecord& r = ref.node->payload;
      r.index = i;
      if (r.collapseFrom == -1) continue;
      const MeshVertex& a = mesh.vertices[r.collapseFrom];
      const MeshVertex& b = mesh.vertices[r.collapseTo];
      MorphTarget& m = mesh.morphTargets[r.collapseFrom];
      for (int axis = 0; axis < 3; ++axis) {
        m.positionDelta[axis] = b.position[axis] - a.position[axis];
        m.normalDelta[axis] = b.normal[axis] - a.normal[axis];
      }
      m.collapseRecord = static_cast<float>(i);
    }

    mesh.errorText[0] = '\0';
    if (usage != 0) {
      if (!gpu::glGenBuffersARB || !gpu::glBindBufferARB || !gpu::glBufferDataARB) {
        SetError(mesh, "vertex buffer objects are not available");
        break;
      }
      const GLenum glUsage = static_cast<GLenum>(usage);
      gpu::glGenBuffersARB(1, &mesh.vertexBuffer);
      gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh.vertexBuffer);
      gpu::glBufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof(MeshVertex) * mesh.vertexCount, mesh.vertices, glUsage);
      gpu::glGenBuffersARB(1, &mesh.morphBuffer);
      gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh.morphBuffer);
      gpu::glBufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof(MorphTarget) * mesh.vertexCount, mesh.morphTargets,
                           glUsage);
      gpu::glGenBuffersARB(1, &mesh.indexBuffer);
      gpu::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, mesh.indexBuffer);
      gpu::glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, sizeof(uint16_t) * mesh.indexCount, mesh.indices,
                           glUsage);
    }
    result = 0;
  } while (false);

  FreeFrameIndices(sFrames);
  FreeFrameIndices(eFrames);
  return result;  // the frame lists release their blocks as they go out of scope
}

int SwpmMesh::load(const char* prefix, uint32_t usage) {
  return SwpmLoadFrom(*this, prefix, usage, OpenForReading, nullptr);
}

void SwpmMesh::destroy() {
  struct {
    uint32_t* name;
    GLenum target;
  } buffers[3] = {{&vertexBuffer, GL_ARRAY_BUFFER_ARB},
                  {&morphBuffer, GL_ARRAY_BUFFER_ARB},
                  {&indexBuffer, GL_ELEMENT_ARRAY_BUFFER_ARB}};
  for (auto& b : buffers) {
    if (*b.name == 0) continue;
    if (gpu::glBindBufferARB && gpu::glDeleteBuffersARB) {
      gpu::glBindBufferARB(b.target, 0);
      gpu::glDeleteBuffersARB(1, b.name);
    }
    *b.name = 0;
  }
  std::free(vertices);
  std::free(indices);
  std::free(morphTargets);
  vertices = nullptr;
  indices = nullptr;
  morphTargets = nullptr;
  vertexCount = 0;
  indexCount = 0;
  records.release();
  records.construct();
}

SwpmMesh::~SwpmMesh() {
  std::free(vertices);
  std::free(indices);
  std::free(morphTargets);
}

WindowRecord* SwpmMesh::recordForLod(float lod) {
  if (records.count <= 0) return nullptr;
  uint32_t bits;
  std::memcpy(&bits, &lod, sizeof bits);
  float clamped = lod;
  if (bits & 0x80000000u) {
    clamped = 0.0f;
  } else if (bits > 0x3F800000u) {  // above 1, including +inf and NaN
    clamped = 1.0f;
  }
  float position = static_cast<float>(records.count - 1) * (1.0f - clamped);
  int32_t k = static_cast<int32_t>(position);
  if (k > records.count - 1) k = records.count - 1;  // float rounding of a huge count
  return &records.payloadAt(k);
}
