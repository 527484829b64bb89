#pragma once
// A triangle strip as a triangle list: one triangle per window (i, i+1, i+2)
// whose three indices all differ, the first two swapped in odd windows so
// that every triangle keeps the strip's winding.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

// The strip holds count indices of indexSize bytes (2 or 4; any other size
// adds nothing); the triangles are appended, three indices per kept window.
void StripToTriangles(const void* strip, uint32_t indexSize, size_t count, dynamic_array<uint32_t>& triangles);
