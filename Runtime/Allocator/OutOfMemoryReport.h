#pragma once
// Text of the out-of-memory report.
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"

class BaseAllocator;

struct OutOfMemoryRequest
{
    size_t size;
    size_t alignment;
    MemLabelId label;
    int line;
    const char* file;
};

inline constexpr const char* kOutOfMemoryShortText = "Could not allocate memory: System out of memory!\n";

// Fills the buffer with the report; with withOverview one line per allocator
// follows while they fit. False when the main text does not fit.
bool FormatOutOfMemoryReport(char* buffer, size_t capacity, const OutOfMemoryRequest& request, BaseAllocator* const* allocators, int allocatorCount, bool withOverview);
