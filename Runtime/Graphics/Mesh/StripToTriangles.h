#pragma once
// A triangle strip as a triangle list: one triangle per window (i, i+1, i+2)
// whose three indices all differ, the first two swapped in odd windows so
// that every triangle keeps the strip's winding.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

// The triangles a strip of count indices gives (0 below 3 indices).
size_t CountStripTriangles(const uint16_t* strip, size_t count);
size_t CountStripTriangles(const uint32_t* strip, size_t count);
// Writes those triangles to out, which holds 3 x CountStripTriangles values.
void StripToTriangleList(const uint16_t* strip, size_t count, uint32_t* out);
void StripToTriangleList(const uint32_t* strip, size_t count, uint32_t* out);

// The strip holds count indices of indexSize bytes (2 or 4; any other size
// adds nothing); the triangles are appended, three indices per kept window.
void StripToTriangles(const void* strip, uint32_t indexSize, size_t count, dynamic_array<uint32_t>& triangles);
