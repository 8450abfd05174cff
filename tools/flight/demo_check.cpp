#include "tools/flight/demo_check.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/messages.h"
#include "resources/resource_ids.h"

namespace {

const size_t PLAYER_LINE_MAX = 511;

struct Command {
    const char* word;
    unsigned arguments;
};
const Command COMMANDS[] = {{"DATA", 2}, {"WMSG", 3}, {"KEYD", 1}, {"KEYU", 1}, {"INTR", 1}, {"REST", 0}};

// The largest time stamp the player can time: it keeps stamps and its clock in 32 bits.
const unsigned long long PLAYER_STAMP_MAX = 0xFFFFFFFFull;

// Command numbers and keys of the programs that a played line can run.
const int MESSAGE_CLOSE = WM_CLOSE;
const int MESSAGE_COMMAND = WM_COMMAND;
const int COMMAND_RECORD = ID_DEMO_RECORD;
const int COMMAND_PLAY = ID_DEMO_PLAY;
const int COMMAND_OBJECTS = ID_OBJECTS;
const int KEY_P = 'P';
const int KEY_R = 'R';

// The camera values of DATA lines: 0 pitch, 1 yaw (radians), 2 to 4 the position (the field
// spans about -5 to 5). Values past these are no flight over the field.
const double DATA_ANGLE_MAX = 10000;
const double DATA_POSITION_MAX = 1000;

// One line as the player sees it; `due` is when it is dispatched, `origin` the clock origin
// its stamp counts from.
struct ScannedLine {
    size_t offset;
    unsigned number;
    unsigned long long stamp, due, origin;
    std::vector<std::string> tokens;
};

// A number as the player reads it: an optional sign, the digits up to the first other
// character, wrapping in 32 bits.
int PlayerInt(const std::string& token) {
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) negative = token[i++] == '-';
    uint32_t value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) value = value * 10u + (token[i] - '0');
    return static_cast<int>(negative ? 0u - value : value);
}

std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\r' || line[i] == '\n')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\r' && line[i] != '\n') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

const Command* Find(const std::string& token) {
    if (token.size() < 4) return nullptr;  // the player compares four bytes, the NUL included
    for (const Command& c : COMMANDS)
        if (std::memcmp(token.data(), c.word, 4) == 0) return &c;
    return nullptr;
}

bool IsDigits(const std::string& token) {
    if (token.empty()) return false;
    for (char c : token)
        if (c < '0' || c > '9') return false;
    return true;
}

// A DATA value as the player reads it: a sign, digits, a point or comma and digits, then an
// exponent (e or E and a number read as PlayerInt). False when the token holds no digit
// before the exponent or anything the player would skip.
bool PlayerFloat(const std::string& token, double* value) {
    size_t i = 0;
    double sign = 1.0;
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) sign = token[i++] == '-' ? -1.0 : 1.0;
    double v = 0.0;
    bool digits = false;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i, digits = true) v = v * 10.0 + (token[i] - '0');
    if (i < token.size() && (token[i] == '.' || token[i] == ',')) {
        double weight = 0.1;
        for (++i; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i, digits = true) {
            v += (token[i] - '0') * weight;
            weight *= 0.1;
        }
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        const int p = PlayerInt(token.substr(i + 1));
        v *= std::pow(10.0, static_cast<double>(p));
        ++i;
        if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
    }
    *value = sign * v;
    return digits && i == token.size();
}

// The value of a string of digits, or PLAYER_STAMP_MAX + 1 for anything larger.
unsigned long long StampValue(const std::string& digits) {
    unsigned long long value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > PLAYER_STAMP_MAX) return PLAYER_STAMP_MAX + 1;
    }
    return value;
}

bool IsPassableName(const std::string& name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E || c == ',') return false;
    return true;
}

// Checks the time stamp of line `number`; fails with the reason.
int CheckStamp(const std::string& token, unsigned number, DemoError& error) {
    const std::string shown = DemoPrintable(token, 40);
    if (!token.empty() && token[0] == '-' && IsDigits(token.substr(1))) {
        error.set("line %u: the time stamp %s is negative: the player would wait about 49 days for it", number,
                  shown.c_str());
        return 1;
    }
    if (!IsDigits(token)) {
        error.set("line %u: the time stamp %s is not a number of milliseconds", number, shown.c_str());
        return 1;
    }
    if (StampValue(token) > PLAYER_STAMP_MAX) {
        error.set("line %u: the time stamp %s is more than the player can time (at most %llu ms, about 49 days)",
                  number, shown.c_str(), PLAYER_STAMP_MAX);
        return 1;
    }
    return 0;
}

// A camera value the programs would draw from: a number as written, finite as the float the
// player keeps.
int CheckData(const std::vector<std::string>& tokens, unsigned number, DemoError& error) {
    double v = 0;
    if (!PlayerFloat(tokens[3], &v)) {
        error.set("line %u: the camera value %s is not a number (the player would read %g)", number,
                  DemoPrintable(tokens[3], 40).c_str(), v);
        return 1;
    }
    if (!std::isfinite(static_cast<float>(v))) {
        error.set("line %u: the camera value %s is not finite as the player keeps it (a 32-bit float)", number,
                  DemoPrintable(tokens[3], 40).c_str());
        return 1;
    }
    return 0;
}

// Reads and times every line; fails on the first one that would break the run.
int Scan(const std::string& text, std::vector<ScannedLine>& out, DemoError& error) {
    out.clear();
    unsigned long long origin = 0, previous = 0;
    unsigned number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++number;
        const std::string line = text.substr(start, end - start);
        ScannedLine s{start, number, 0, 0, 0, Tokens(line)};
        start = end + 1;
        if (s.tokens.empty()) continue;
        if (line.size() + 1 > PLAYER_LINE_MAX) {  // with its line feed
            error.set("line %u is longer than the player's %zu characters", number, PLAYER_LINE_MAX);
            return 1;
        }
        if (CheckStamp(s.tokens[0], number, error) != 0) return 1;
        if (s.tokens.size() < 2) {
            error.set("line %u has a time stamp but no command", number);
            return 1;
        }
        const Command* c = Find(s.tokens[1]);
        if (!c) {
            error.set("line %u: unknown command %s (the playback would halt there)", number,
                      DemoPrintable(s.tokens[1], 40).c_str());
            return 1;
        }
        if (s.tokens.size() < 2 + c->arguments) {
            error.set("line %u: %s needs %u argument%s", number, c->word, c->arguments, c->arguments == 1 ? "" : "s");
            return 1;
        }
        if (std::strcmp(c->word, "INTR") == 0 && !IsPassableName(s.tokens[2])) {
            error.set(
                "line %u: the picture name %s has characters a run cannot pass on (printable ASCII "
                "without a comma only)",
                number, DemoPrintable(s.tokens[2], 40).c_str());
            return 1;
        }
        if (std::strcmp(c->word, "DATA") == 0 && CheckData(s.tokens, number, error) != 0) return 1;
        s.stamp = StampValue(s.tokens[0]);
        s.origin = origin;
        s.due = origin + s.stamp > previous ? origin + s.stamp : previous;
        previous = s.due;
        if (std::strcmp(c->word, "REST") == 0) origin = s.due;
        out.push_back(s);
    }
    if (out.empty()) {
        error.set("it holds no demo line");
        return 1;
    }
    return 0;
}

bool IsWord(const ScannedLine& s, const char* word) { return std::memcmp(s.tokens[1].data(), word, 4) == 0; }
bool IsCommand(const ScannedLine& s, int command) {
    return IsWord(s, "WMSG") && PlayerInt(s.tokens[2]) == MESSAGE_COMMAND &&
           (PlayerInt(s.tokens[3]) & 0xFFFF) == command;
}
bool IsKeyDown(const ScannedLine& s, int key) { return IsWord(s, "KEYD") && PlayerInt(s.tokens[2]) == key; }
// Only the close message ends the program: a demo's messages are sent to the window
// directly, so the quit message (2348), which ends the loop only from the queue, does nothing.
bool Closes(const ScannedLine& s) { return IsWord(s, "WMSG") && PlayerInt(s.tokens[2]) == MESSAGE_CLOSE; }
bool StopsPlayback(const ScannedLine& s) { return IsCommand(s, COMMAND_PLAY); }

// The keys held down by the lines played so far that keep a letter from being a menu key
// (Shift, Control, Alt: the programs' accelerators take letters without modifiers).
struct Modifiers {
    bool held[3] = {};
    bool Any() const { return held[0] || held[1] || held[2]; }
    void Note(const ScannedLine& s) {
        const bool down = IsWord(s, "KEYD");
        if (!down && !IsWord(s, "KEYU")) return;
        const int key = PlayerInt(s.tokens[2]);
        if (key >= static_cast<int>(VK_SHIFT) && key <= static_cast<int>(VK_MENU)) held[key - VK_SHIFT] = down;
    }
};

bool IsKnownCommand(int command) {
    switch (command) {
    case ID_RENDER_GEOMORPHING:
    case ID_RENDER_WIREFRAME:
    case ID_RENDER_LIGHT:
    case ID_RENDER_UI:
    case ID_DEMO_RECORD:
    case ID_DEMO_PLAY:
    case ID_OBJECTS:
    case ID_RENDER_CULL:
    case ID_RENDER_BATCHED:
    case ID_CAMERA_HOME: return true;
    default: return false;
    }
}

// The keys a demo plays that the check knows: the modifiers, the arrows and the keypad (the
// camera keys a recording holds), the switches' letters and Home, the console trace (1),
// and P and R, which are warned about by themselves.
bool IsKnownKey(int key) {
    if (key >= static_cast<int>(VK_SHIFT) && key <= static_cast<int>(VK_MENU)) return true;
    if (key >= static_cast<int>(VK_LEFT) && key <= static_cast<int>(VK_DOWN)) return true;
    if (key >= static_cast<int>(VK_NUMPAD0) && key <= static_cast<int>(VK_NUMPAD9)) return true;
    switch (key) {
    case 'G':
    case 'L':
    case 'U':
    case 'W':
    case 'B':
    case 'P':
    case 'R':
    case '1':
    case VK_HOME: return true;
    default: return false;
    }
}

// What a window message other than a command or the close does to a played run.
const char* MessageWarning(int message) {
    switch (message) {
    case WM_SIZE: return "WMSG 5 resizes the view (its projection), so the frames are not those of the window measured";
    case 3: return "WMSG 3 is a window move, which a demo cannot make: the programs ignore it";
    case WM_ACTIVATE: return "WMSG 6 is an activation, which a demo cannot make: the programs ignore it";
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        return "a key sent as a window message reaches neither the camera nor the menu keys (KEYD and KEYU play "
               "keys)";
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return "a mouse message turns the camera by the pointer, which the flight's DATA lines do not see";
    case WM_APP_QUIT:
        return "WMSG 2348 is the quit message, which the programs ignore when a demo sends it (WMSG 16 0 0 closes)";
    default: return "a window message the check does not know: what it does to the run is not known";
    }
}

// What a played line does to an unattended run when it stops or blocks it, or changes what is
// measured; null otherwise.
const char* RunWarning(const ScannedLine& s, const Modifiers& modifiers) {
    if (IsKeyDown(s, KEY_P) && !modifiers.Any()) return "KEYD 80 is the P key: it stops the playback (Play)";
    if (IsKeyDown(s, KEY_R) && !modifiers.Any())
        return "KEYD 82 is the R key: it asks for Record, which a playing program refuses in a message box that "
               "waits for an answer";
    if (IsWord(s, "KEYD") && !IsKnownKey(PlayerInt(s.tokens[2])))
        return "a key the check does not know: what it does to the run is not known";
    if (IsCommand(s, COMMAND_RECORD))
        return "the Record command, which a playing program refuses in a message box that waits for an answer";
    if (IsCommand(s, COMMAND_OBJECTS)) return "the Objects command opens its dialog, which waits for an answer";
    if (IsWord(s, "DATA")) {
        const int index = PlayerInt(s.tokens[2]);
        double v = 0;
        PlayerFloat(s.tokens[3], &v);
        if ((index == 0 || index == 1) && std::fabs(v) > DATA_ANGLE_MAX)
            return "a camera angle of more than 10000 radians: no flight turns that far";
        if (index >= 2 && index <= 4 && std::fabs(v) > DATA_POSITION_MAX)
            return "a camera position more than 1000 from the field (it spans about -5 to 5): no flight over it";
        return nullptr;
    }
    if (!IsWord(s, "WMSG")) return nullptr;
    const int message = PlayerInt(s.tokens[2]);
    if (message == MESSAGE_CLOSE) return nullptr;
    if (message == MESSAGE_COMMAND)
        return IsKnownCommand(PlayerInt(s.tokens[3]) & 0xFFFF) ? nullptr
                                                               : "a command the programs do not know: it does nothing";
    return MessageWarning(message);
}

}  // namespace

std::string DemoPrintable(const std::string& text, size_t max) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size() && i < max; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    if (text.size() > max) out += "...";
    return out + "\"";
}

int DemoCheck(const std::string& text, DemoInfo& info, DemoError& error) {
    info = DemoInfo();
    std::vector<ScannedLine> lines;
    if (Scan(text, lines, error) != 0) return 1;
    Modifiers modifiers;
    bool introShown = false, introEnded = false;
    for (const ScannedLine& s : lines) {
        ++info.lines;
        info.endMs = s.due;
        if (IsWord(s, "INTR")) {
            info.intros.push_back(s.tokens[2]);
            introShown = true;
        }
        if (IsWord(s, "REST") && introShown && !introEnded) {
            info.introEndMs = s.due;
            introEnded = true;
        }
        if (const char* warning = RunWarning(s, modifiers)) info.warnings.push_back(DemoWarning{s.number, warning});
        modifiers.Note(s);
        if (Closes(s)) {
            info.closes = true;
            break;
        }
        if (StopsPlayback(s)) {
            info.stopsPlayback = true;
            break;
        }
    }
    // An intro that no REST hides lasts to the end.
    if (introShown && !introEnded) info.introEndMs = info.endMs;
    return 0;
}

std::string DemoForRun(const std::string& text) {
    std::vector<ScannedLine> lines;
    DemoError error;
    if (Scan(text, lines, error) != 0) return text;
    const ScannedLine* last = nullptr;
    for (const ScannedLine& s : lines) {
        if (Closes(s)) return text;
        if (StopsPlayback(s)) {
            // Close the program where the playback would have ended.
            return text.substr(0, s.offset) + s.tokens[0] + " WMSG 16 0 0\r\n";
        }
        last = &s;
    }
    unsigned long long stamp = 1000;
    if (last) {
        // One second after the last line kept, on the clock that line's successors count on.
        const unsigned long long origin = IsWord(*last, "REST") ? last->due : last->origin;
        stamp = last->due - origin + 1000;
    }
    // Past the largest stamp the player can time the close would be refused: it then comes
    // with the last line (a line is never due before the one above it).
    if (stamp > PLAYER_STAMP_MAX) stamp = PLAYER_STAMP_MAX;
    std::string out = text;
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    char line[64];
    std::snprintf(line, sizeof line, "%.7llu WMSG 16 0 0\r\n", stamp);
    return out + line;
}
