#pragma once
// The allocator the mixer code allocates through, so that every block of a
// mixer's constant and runtime is charged to the memory label of the mixer
// that owns it.
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"

namespace audio::memory
{
using Allocator = RuntimeBaseAllocator;

// Allocates from the engine allocator under one label.
using HeapAllocator = RuntimeHeapAllocator;
} // namespace audio::memory
