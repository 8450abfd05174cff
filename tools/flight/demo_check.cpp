#include "tools/flight/demo_check.h"

#include <cstdio>
#include <cstring>

namespace {

const size_t PLAYER_LINE_MAX = 511;

struct Command {
    const char* word;
    unsigned arguments;
};
const Command COMMANDS[] = {{"DATA", 2}, {"WMSG", 3}, {"KEYD", 1}, {"KEYU", 1}, {"INTR", 1}, {"REST", 0}};

// One line as the player sees it; `due` is when it is dispatched, `origin` the clock origin
// its stamp counts from.
struct ScannedLine {
    size_t offset;
    unsigned long long stamp, due, origin;
    std::vector<std::string> tokens;
};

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

bool IsStamp(const std::string& token) {
    if (token.empty() || token.size() > 10) return false;
    for (char c : token)
        if (c < '0' || c > '9') return false;
    return true;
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
        ScannedLine s{start, 0, 0, 0, Tokens(line)};
        start = end + 1;
        if (s.tokens.empty()) continue;
        if (line.size() + 1 > PLAYER_LINE_MAX) {  // with its line feed
            error.set("line %u is longer than the player's %zu characters", number, PLAYER_LINE_MAX);
            return 1;
        }
        if (!IsStamp(s.tokens[0])) {
            error.set("line %u: the time stamp \"%.40s\" is not a number of milliseconds", number, s.tokens[0].c_str());
            return 1;
        }
        if (s.tokens.size() < 2) {
            error.set("line %u has a time stamp but no command", number);
            return 1;
        }
        const Command* c = Find(s.tokens[1]);
        if (!c) {
            error.set("line %u: unknown command \"%.40s\" (the playback would halt there)", number,
                      s.tokens[1].c_str());
            return 1;
        }
        if (s.tokens.size() < 2 + c->arguments) {
            error.set("line %u: %s needs %u argument%s", number, c->word, c->arguments, c->arguments == 1 ? "" : "s");
            return 1;
        }
        s.stamp = std::stoull(s.tokens[0]);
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
bool Closes(const ScannedLine& s) { return IsWord(s, "WMSG") && s.tokens[2] == "16"; }
bool StopsPlayback(const ScannedLine& s) { return IsWord(s, "WMSG") && s.tokens[2] == "273" && s.tokens[3] == "40012"; }

}  // namespace

int DemoCheck(const std::string& text, DemoInfo& info, DemoError& error) {
    info = DemoInfo();
    std::vector<ScannedLine> lines;
    if (Scan(text, lines, error) != 0) return 1;
    for (const ScannedLine& s : lines) {
        ++info.lines;
        info.endMs = s.due;
        if (IsWord(s, "INTR")) info.intros.push_back(s.tokens[2]);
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
    std::string out = text;
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    char line[64];
    std::snprintf(line, sizeof line, "%.7llu WMSG 16 0 0\r\n", stamp);
    return out + line;
}
