// The fixed-size error text that every module keeps for its last failure.
//
// Contract:
//  - ErrorText<N> holds at most N - 1 characters and a terminating zero; set() formats
//    like printf and truncates what does not fit; nothing allocates.
//  - get() returns the text, or nullptr while it is empty; clear() empties it.
//  - A caller that adds context passes the callee's text through "%s" in its own words.
#pragma once

#include <cstdarg>
#include <cstddef>

void ErrorTextFormatV(char* buffer, size_t size, const char* format, va_list args);

template <size_t N>
struct ErrorText {
    static_assert(N > 1, "an error text needs room for one character");
    char text[N] = {};

    void set(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        ErrorTextFormatV(text, N, format, args);
        va_end(args);
    }
    void setV(const char* format, va_list args) { ErrorTextFormatV(text, N, format, args); }
    void clear() { text[0] = '\0'; }
    bool empty() const { return text[0] == '\0'; }
    const char* get() const { return text[0] != '\0' ? text : nullptr; }
};
