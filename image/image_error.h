// The image module's one error text, shared by the reader and the writer (module-internal).
#pragma once

#include "core/error_text.h"
#include "image/tga_image.h"

ErrorText<TGA_ERROR_TEXT_SIZE>& ImageErrorText();
