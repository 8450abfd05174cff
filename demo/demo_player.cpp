#include "demo/demo_player.h"

#include "core/regular_file.h"
#include "platform/time.h"
#include "platform/window.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

const double POWERS_OF_TEN[21] = {1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,
                                  1e1,   1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool DemoCameraValueOk(int index, float value) {
    if (index < 0 || index > 4) return true;
    return std::isfinite(value) && std::fabs(value) <= DEMO_CAMERA_LIMIT;
}

uint32_t DemoTokenWord(const char* token) {
    uint32_t word = 0;
    for (int i = 0; i < 4 && token[i] != '\0'; ++i)
        word |= static_cast<uint32_t>(static_cast<uint8_t>(token[i])) << (8 * i);
    return word;
}

CDemoPlayer::CDemoPlayer() : m_startTick(0), m_playFile(nullptr), m_recordFile(nullptr), m_pendingTime(0) {
    m_line[0] = '\0';
}

CDemoPlayer::~CDemoPlayer() {
    StopRecording();
    StopPlayback();
}

// ---- Handlers of the base player -------------------------------------------------------

bool CDemoPlayer::OnKeyDown(int vk) {
    PlSyntheticKey(static_cast<uint32_t>(vk), 0);
    if (vk >= 0 && vk < DEMO_KEY_COUNT) m_heldKeys.set(static_cast<size_t>(vk));
    return false;
}

bool CDemoPlayer::OnKeyUp(int vk) {
    PlSyntheticKey(static_cast<uint32_t>(vk), PL_KEY_UP | PL_KEY_EXTENDED);
    if (vk >= 0 && vk < DEMO_KEY_COUNT) m_heldKeys.reset(static_cast<size_t>(vk));
    return false;
}

bool CDemoPlayer::OnWindowMessage(int, int, int) { return false; }

bool CDemoPlayer::OnData(int, float) { return false; }

bool CDemoPlayer::OnOtherToken(uint32_t) { return false; }

void CDemoPlayer::ReleaseHeldKeys() {
    for (int vk = 0; vk < DEMO_KEY_COUNT; ++vk)
        if (m_heldKeys.test(static_cast<size_t>(vk)))
            PlSyntheticKey(static_cast<uint32_t>(vk), PL_KEY_UP | PL_KEY_EXTENDED);
    m_heldKeys.reset();
}

bool CDemoPlayer::IsKeyHeldByPlayback(int vk) const {
    return vk >= 0 && vk < DEMO_KEY_COUNT && m_heldKeys.test(static_cast<size_t>(vk));
}

// ---- Recorder ------------------------------------------------------------------------------

int CDemoPlayer::StartRecording(const char* path) {
    // A second start finishes the first recording rather than losing its handle.
    StopRecording();
    if (!path) path = "";
    std::FILE* file = std::fopen(path, "w+b");
    if (!file) {
        m_recordError.set("%s <- cannot record: %s", path, std::strerror(errno));
        return 1;
    }
    // Unbuffered: each line reaches the file as it is recorded, so a failed write is seen
    // at once, with the line it cut (WriteRecordLine takes that part back).
    std::setvbuf(file, nullptr, _IONBF, 0);
    m_recordFile = file;
    m_recordPath = path;
    m_recordBytes = 0;
    m_startTick = PlTickMs();
    return 0;
}

void CDemoPlayer::StopRecording() {
    if (m_recordFile) std::fclose(m_recordFile);
    m_recordFile = nullptr;
}

int CDemoPlayer::WriteRecordLine(const char* format, ...) {
    if (!m_recordFile) return 0;
    char line[DEMO_LINE_SIZE];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    const size_t size = length > 0 ? std::min(static_cast<size_t>(length), sizeof line - 1) : 0;
    errno = 0;
    if (std::fwrite(line, 1, size, m_recordFile) == size) {
        m_recordBytes += size;
        return 0;
    }
    const int reason = errno;
    // The part of the line that did reach the disk goes again, so the file ends with a whole
    // line (a device that cannot be cut holds no partial line worth keeping either).
    const int cut = ftruncate(fileno(m_recordFile), static_cast<off_t>(m_recordBytes));
    (void)cut;
    StopRecording();
    m_recordError.set("%s <- the recording stopped: cannot write: %s", m_recordPath.c_str(),
                      reason ? std::strerror(reason) : "short write");
    return 1;
}

int CDemoPlayer::RecordKeyDown(int vk) {
    return WriteRecordLine("%.7lu KEYD %d\r\n", static_cast<unsigned long>(Elapsed()), vk);
}

int CDemoPlayer::RecordKeyUp(int vk) {
    return WriteRecordLine("%.7lu KEYU %d\r\n", static_cast<unsigned long>(Elapsed()), vk);
}

int CDemoPlayer::RecordWindowMessage(int message, int wParam, int lParam) {
    return WriteRecordLine("%.7lu WMSG %d %d %d\r\n", static_cast<unsigned long>(Elapsed()), message, wParam, lParam);
}

int CDemoPlayer::RecordData(int index, float value) {
    return WriteRecordLine("%.7lu DATA %d %g\r\n", static_cast<unsigned long>(Elapsed()), index,
                           static_cast<double>(value));
}

uint32_t CDemoPlayer::Elapsed() const { return PlTickMs() - m_startTick; }

// ---- Player --------------------------------------------------------------------------------

int CDemoPlayer::StartPlayback(const char* path) {
    // A second start closes the first demo rather than losing its handle.
    StopPlayback();
    m_startTick = PlTickMs();
    m_tokens.reset();
    if (!path) path = "";
    m_outcome = DEMO_PLAYING;
    m_playPath = path;
    m_playData.clear();
    m_playAt = 0;
    m_nextLine = 1;
    m_pendingLine = 0;
    m_playFile = OpenRegularFile(path, "rb");
    if (!m_playFile) {
        m_errorText.set("%s <- failed to open for reading", path);
        return 1;
    }
    // The demo as it is now, whole: a recording of the same file appends to it while it
    // plays, and reading those lines would replay (and record again) every replayed key.
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, m_playFile)) > 0) m_playData.append(buffer, n);
    if (std::ferror(m_playFile)) {
        const int reason = errno;
        StopPlayback();
        m_playData.clear();
        m_errorText.set("%s <- failed to open for reading: %s", path, std::strerror(reason));
        return 1;
    }
    return 0;
}

void CDemoPlayer::StopPlayback() {
    if (m_playFile) std::fclose(m_playFile);
    m_playFile = nullptr;
}

void CDemoPlayer::Step() {
    if (!m_playFile || m_outcome != DEMO_PLAYING) return;
    uint32_t now = PlTickMs();
    for (;;) {
        if (m_tokens.count == 0 && !ReadPendingLine()) {
            m_outcome = DEMO_ENDED;
            return;
        }
        if (m_pendingTime > now - m_startTick) return;
        const uint32_t startBefore = m_startTick;
        if (DispatchPending()) return;
        if (m_outcome != DEMO_PLAYING) return;  // the line was refused and stays pending
        m_tokens.reset();
        if (!m_playFile) return;
        // A handler that restarted the clock took a tick later than `now`. The rest of this
        // step counts from the new origin; `now - m_startTick` would wrap to a huge elapsed
        // time and let every later line through at once.
        if (m_startTick != startBefore && static_cast<int32_t>(m_startTick - now) > 0) now = m_startTick;
    }
}

bool CDemoPlayer::ReadPendingLine() {
    for (;;) {
        if (m_playAt >= m_playData.size()) return false;
        // One piece: up to the next LF (kept) or 511 characters, whichever comes first.
        const size_t left = m_playData.size() - m_playAt;
        size_t length = std::min(left, static_cast<size_t>(DEMO_LINE_SIZE - 1));
        const void* lf = std::memchr(m_playData.data() + m_playAt, '\n', length);
        if (lf) length = static_cast<size_t>(static_cast<const char*>(lf) - (m_playData.data() + m_playAt)) + 1;
        std::memcpy(m_line, m_playData.data() + m_playAt, length);
        m_line[length] = '\0';
        m_playAt += length;
        m_pendingLine = m_nextLine;
        if (lf) ++m_nextLine;
        // A NUL inside the piece ends it for the tokenizer, as it would for a C string.
        TokenizeLine(m_line);
        if (m_tokens.count > 0) {
            m_pendingTime = static_cast<uint32_t>(ParseInt(m_tokens.head.node->payload));
            return true;
        }
    }
}

bool CDemoPlayer::DispatchPending() {
    m_tokens.cursor = m_tokens.head;
    const char* command = NextToken();
    if (!command) return false;  // a time stamp alone: nothing to do
    const uint32_t word = DemoTokenWord(command);
    switch (word) {
    case DEMO_WORD_DATA: {
        const int index = ParseInt(NextToken());
        const float value = static_cast<float>(ParseFloat(NextToken()));
        if (!DemoCameraValueOk(index, value)) {
            RefuseData(index, value);
            return false;
        }
        return OnData(index, value);
    }
    case DEMO_WORD_WMSG: {
        const int message = ParseInt(NextToken());
        const int wParam = ParseInt(NextToken());
        const int lParam = ParseInt(NextToken());
        return OnWindowMessage(message, wParam, lParam);
    }
    case DEMO_WORD_KEYD: return OnKeyDown(ParseInt(NextToken()));
    case DEMO_WORD_KEYU: return OnKeyUp(ParseInt(NextToken()));
    default:
        // The cursor stays on the command token; the handler reads its own arguments.
        return OnOtherToken(word);
    }
}

void CDemoPlayer::RefuseData(int index, float value) {
    char shown[DEMO_LINE_SIZE] = "";
    size_t used = 0;
    for (auto it = m_tokens.head; it.node && used + 1 < sizeof shown; it = it.node->next) {
        const int n = std::snprintf(shown + used, sizeof shown - used, used ? " %s" : "%s", it.node->payload);
        if (n < 0) break;
        used = std::min(sizeof shown - 1, used + static_cast<size_t>(n));
    }
    char what[64];
    if (std::isfinite(value))
        std::snprintf(what, sizeof what, "beyond +-%g", static_cast<double>(DEMO_CAMERA_LIMIT));
    else
        std::snprintf(what, sizeof what, "not a finite number");
    m_errorText.set("%s line %lu (%.200s): camera value %d is %s; the playback stopped there", m_playPath.c_str(),
                    m_pendingLine, shown, index, what);
    m_outcome = DEMO_REFUSED;
}

void CDemoPlayer::TokenizeLine(char* line) {
    bool inToken = false;
    for (char* p = line; *p != '\0'; ++p) {
        if (*p == ' ' || *p == '\r' || *p == '\n') {
            *p = '\0';
            inToken = false;
        } else if (!inToken) {
            inToken = true;
            // Should a block not be had, the line keeps the tokens it has; the missing
            // arguments then read as 0.
            m_tokens.insertAfterCursor(p);
        }
    }
}

const char* CDemoPlayer::NextToken() {
    if (!m_tokens.cursor.node) return nullptr;
    m_tokens.cursor = m_tokens.cursor.node->next;
    return m_tokens.cursor.node ? m_tokens.cursor.node->payload : nullptr;
}

// ---- Numbers -------------------------------------------------------------------------------

int32_t CDemoPlayer::ParseInt(const char* text) {
    if (!text) return 0;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    uint32_t value = 0;  // wraps like the 32-bit accumulator it stands for
    for (; IsDigit(*text); ++text) value = value * 10u + static_cast<uint32_t>(*text - '0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

double CDemoPlayer::ParseFloat(const char* text) {
    if (!text) return 0.0;
    double sign = 1.0;
    if (*text == '-' || *text == '+') sign = *text++ == '-' ? -1.0 : 1.0;
    double value = 0.0;
    for (; IsDigit(*text); ++text) value = value * 10.0 + (*text - '0');
    if (*text == '.' || *text == ',') {
        double weight = 0.1;
        for (++text; IsDigit(*text); ++text) {
            value += (*text - '0') * weight;
            weight *= 0.1;
        }
    }
    if (*text == 'e' || *text == 'E') {
        const int32_t p = ParseInt(text + 1);
        if (p >= -10 && p <= 10)
            value *= POWERS_OF_TEN[p + 10];
        else
            value *= std::pow(10.0, static_cast<double>(p));
    }
    return sign * value;
}
