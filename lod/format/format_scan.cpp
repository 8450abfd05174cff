/*
 * Cuts a stream into words and converts whole words to numbers. The keyword and number readers all
 * go through FormatReadWord, which also consumes the character that ends the word, so a failed
 * read has already moved the stream on.
 */
#include "lod/format/format_scan.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

int SkipSpace(FILE* file) {
    int c = std::getc(file);
    while (c != EOF && IsSpace(c)) c = std::getc(file);
    return c;
}

}  // namespace

bool FormatReadWord(FILE* file, char (&word)[FORMAT_WORD_SIZE]) {
    int n = 0;
    for (int c = SkipSpace(file); c != EOF && !IsSpace(c); c = std::getc(file)) {
        // The last slot is kept for the terminator: 63 characters fit, the 64th fails.
        if (n == FORMAT_WORD_SIZE - 1) return false;
        word[n++] = static_cast<char>(c);
    }
    word[n] = '\0';
    // A read error also ends the loop, and the part read so far must not pass as a whole word.
    return n > 0 && !std::ferror(file);
}

bool FormatReadKeyword(FILE* file, const char* keyword) {
    char word[FORMAT_WORD_SIZE];
    return FormatReadWord(file, word) && std::strcmp(word, keyword) == 0;
}

bool FormatReadInt(FILE* file, int64_t* value) {
    char word[FORMAT_WORD_SIZE];
    if (!FormatReadWord(file, word)) return false;
    const char* digits = word + (word[0] == '+' || word[0] == '-');
    // One sign was skipped above, so "+-5" fails here.
    if (*digits < '0' || *digits > '9') return false;  // strtoll would skip more than a sign
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(word, &end, 10);  // saturates on overflow
    if (*end != '\0') return false;
    *value = v;
    return true;
}

bool FormatReadReal(FILE* file, float* value) {
    char word[FORMAT_WORD_SIZE];
    if (!FormatReadWord(file, word)) return false;
    char* end = nullptr;
    const float v = std::strtof(word, &end);
    if (end == word || *end != '\0' || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

FormatEnd FormatAtEnd(FILE* file) {
    const int c = SkipSpace(file);
    // Tested before EOF, because getc returns EOF for an error as well.
    if (std::ferror(file)) return FORMAT_READ_ERROR;
    if (c == EOF) return FORMAT_END;
    std::ungetc(c, file);
    return FORMAT_MORE;
}
