/*
 * Compiles the heap allocator's member code for the system heap.
 */
#include "Runtime/Allocator/QuarnDefaultAllocatorImpl.h"
#include "Runtime/Allocator/SystemHeap.h"

template class QuarnDefaultAllocator<SystemLowLevelAllocator>;
