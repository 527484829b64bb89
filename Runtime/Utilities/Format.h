#pragma once
// printf-style formatting into engine strings through fixed stack buffers,
// and human-readable byte sizes.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

// Longest results of Format and FormatTempString; longer output is cut.
inline constexpr size_t kFormatMaxLength = 10239;
inline constexpr size_t kFormatTempMaxLength = 10240;

// Result under label String, at most kFormatMaxLength characters.
core::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string VFormat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Result under label TempAlloc, at most kFormatTempMaxLength characters; an
// empty String-labelled result when formatting fails or gives nothing.
core::string FormatTempString(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string VFormatTempString(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Writes at most size - 1 characters and always terminates (when size > 0).
// Returns min(size, length of the full output); 0 when formatting fails.
size_t FormatToBuffer(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
size_t VFormatToBuffer(char* buffer, size_t size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

// "511 B", "0.5 KB", "0.5 MB", "0.50 GB"; "Unknown" for negative sizes.
core::string FormatBytes(int64_t bytes);
