/*
 * Finds a name in a space-separated list by substring search, so a name that is only the start or
 * the tail of a longer one is passed over and the search goes on.
 */
#include "gpu/extension_string.h"

#include <GL/gl.h>
#include <cstring>

bool ExtensionStringHas(const char* extensions, const char* name) {
    if (!extensions || !name || !*name) return false;
    const size_t len = std::strlen(name);
    const char* at = extensions;
    while ((at = std::strstr(at, name)) != nullptr) {
        // At the string's start the || stops before at[-1], which would lie outside it.
        const bool startsWord = at == extensions || at[-1] == ' ';
        const char after = at[len];
        if (startsWord && (after == '\0' || after == ' ')) return true;
        ++at;  // search again from the character after this occurrence's start
    }
    return false;
}

bool IsExtensionSupported(const char* name) {
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return ExtensionStringHas(ext, name);
}
