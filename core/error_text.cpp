/*
 * Formats into the caller's buffer, leaving an empty string when formatting fails.
 */
#include "core/error_text.h"

#include <cstdio>

void ErrorTextFormatV(char* buffer, size_t size, const char* format, va_list args) {
    if (std::vsnprintf(buffer, size, format, args) < 0) buffer[0] = '\0';
}
