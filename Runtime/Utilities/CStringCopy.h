#pragma once
// A NUL-terminated copy of a C string in a block of the given label, to be
// freed with FreeMemory(copy, label). Null for a null text, and when the
// memory manager refuses the block (it has reported that). The file and line
// name the caller, as for AllocateMemory.
#include "Runtime/Allocator/MemoryLabels.h"

char* DuplicateCString(const char* text, MemLabelId label, const char* file, int line);
