// Whole-word lookup of an extension name in a GL extension string.
//
// IsExtensionSupported(name) asks the current context's GL_EXTENSIONS string; without a
// current context (no string) every name is unsupported. ExtensionStringHas does the
// same test on a given string, so it can be checked without a context.
#pragma once

// True when `name` occurs in `extensions` bounded by the string's ends or spaces.
// A null string or a null/empty name gives false.
bool ExtensionStringHas(const char* extensions, const char* name);

// True when the current GL context lists `name` as a whole word in GL_EXTENSIONS.
bool IsExtensionSupported(const char* name);
