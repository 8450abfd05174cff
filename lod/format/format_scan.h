// Reading white-space separated words and numbers from a stream, with checked
// conversions: the vertex file and the discrete-level files are read this way.
//
// Contract:
//  - White space is space, tab, CR, LF, VT and FF; any run of it separates two words.
//  - FormatReadWord reads the next word (at most FORMAT_WORD_SIZE - 1 characters); false
//    at the end of the file, on a read error, or for a longer word, which no number or
//    keyword of the files is.
//  - FormatReadInt: a word that is a decimal integer with an optional sign and nothing
//    else; a value beyond the range of int64_t saturates, so that range checks refuse it.
//  - FormatReadReal: a word that is a real number as strtof reads it, and finite.
//  - FormatAtEnd: FORMAT_END when only white space is left, FORMAT_MORE when a word
//    follows (it is left unread), FORMAT_READ_ERROR when the stream failed.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int FORMAT_WORD_SIZE = 64;

bool FormatReadWord(FILE* file, char (&word)[FORMAT_WORD_SIZE]);
bool FormatReadKeyword(FILE* file, const char* keyword);
bool FormatReadInt(FILE* file, int64_t* value);
bool FormatReadReal(FILE* file, float* value);

enum FormatEnd { FORMAT_MORE, FORMAT_END, FORMAT_READ_ERROR };
FormatEnd FormatAtEnd(FILE* file);
