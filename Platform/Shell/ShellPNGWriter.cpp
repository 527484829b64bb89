/*
 * Checks the size, opens the file and lets libpng encode the rows into it, reporting a failure as
 * text in the caller's buffer. libpng's error callback writes its message there and jumps back
 * into the row writer, which then answers false. The outer function owns the file and the libpng
 * structures, so it cleans up the same way whether or not a jump happened.
 */
#include "Platform/Shell/ShellPNGWriter.h"
#include <png.h>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace
{
// libpng reports errors through a long jump; the message is kept for the caller.
struct PNGErrorState
{
    char* error;
    size_t errorSize;
};

// libpng requires that its error handler not return, so the message is formatted first and the
// jump to the setjmp in WriteRows comes last.
void OnPNGError(png_structp png, png_const_charp message)
{
    PNGErrorState* state = static_cast<PNGErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->error, state->errorSize, "PNG: %s", message);
    png_longjmp(png, 1);
}

void OnPNGWarning(png_structp, png_const_charp) {}

// Written apart from the function with the jump target, so that no local
// there changes after setjmp.
bool WriteRows(png_structp png, png_infop info, FILE* file, const uint8_t* rgba, uint32_t width, uint32_t height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Widened before multiplying, so row size and row offset are not computed in 32 bits; 1334
    // pixels make rows of 5336 bytes.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, rgba + rowBytes * y);
    png_write_end(png, nullptr);
    return true;
}
} // namespace

bool ShellWritePNG(const char* path, const uint8_t* rgba, uint32_t width, uint32_t height, char* error, size_t errorSize)
{
    if (width == 0 || height == 0 || width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX)
    {
        std::snprintf(error, errorSize, "%s: a picture of %u x %u cannot be written", path, width, height);
        return false;
    }
    FILE* file = std::fopen(path, "wb");
    if (!file)
    {
        std::snprintf(error, errorSize, "%s: %s", path, std::strerror(errno));
        return false;
    }
    PNGErrorState state{error, errorSize};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, &OnPNGError, &OnPNGWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = png && info && WriteRows(png, info, file, rgba, width, height);
    if (!png || !info)
        std::snprintf(error, errorSize, "%s: out of memory for the PNG writer", path);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Closing flushes buffered bytes, so a write error may show only here. After an earlier
    // failure its message is kept.
    if (std::fclose(file) != 0 && written)
    {
        std::snprintf(error, errorSize, "%s: %s", path, std::strerror(errno));
        written = false;
    }
    return written;
}
