#pragma once
// Writes pictures as 8-bit RGBA PNG files.
#include <cstddef>
#include <cstdint>

// `rgba` holds height rows of width pixels, the top row first. False with a
// message in `error` when the file cannot be written.
bool ShellWritePNG(const char* path, const uint8_t* rgba, uint32_t width, uint32_t height, char* error, size_t errorSize);
