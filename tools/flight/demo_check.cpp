#include "tools/flight/demo_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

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
const int MESSAGE_CLOSE = 16;
const int MESSAGE_QUIT = 2348;
const int MESSAGE_COMMAND = 273;
const int COMMAND_RECORD = 40011;
const int COMMAND_PLAY = 40012;
const int COMMAND_OBJECTS = 40014;
const int KEY_P = 'P';
const int KEY_R = 'R';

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
bool Closes(const ScannedLine& s) {
    if (!IsWord(s, "WMSG")) return false;
    const int message = PlayerInt(s.tokens[2]);
    return message == MESSAGE_CLOSE || message == MESSAGE_QUIT;
}
bool StopsPlayback(const ScannedLine& s) { return IsCommand(s, COMMAND_PLAY); }

// What a played line does to an unattended run when it stops or blocks it; null otherwise.
const char* RunWarning(const ScannedLine& s) {
    if (IsKeyDown(s, KEY_P)) return "KEYD 80 is the P key: it stops the playback (Play)";
    if (IsKeyDown(s, KEY_R))
        return "KEYD 82 is the R key: it asks for Record, which a playing program refuses in a message box that "
               "waits for an answer";
    if (IsCommand(s, COMMAND_RECORD))
        return "the Record command, which a playing program refuses in a message box that waits for an answer";
    if (IsCommand(s, COMMAND_OBJECTS)) return "the Objects command opens its dialog, which waits for an answer";
    return nullptr;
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
    for (const ScannedLine& s : lines) {
        ++info.lines;
        info.endMs = s.due;
        if (IsWord(s, "INTR")) info.intros.push_back(s.tokens[2]);
        if (const char* warning = RunWarning(s)) info.warnings.push_back(DemoWarning{s.number, warning});
        if (Closes(s)) {
            info.closes = true;
            break;
        }
        if (StopsPlayback(s)) {
            info.stopsPlayback = true;
            break;
        }
    }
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
