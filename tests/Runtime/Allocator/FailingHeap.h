#pragma once
// A system heap that refuses requests of at least a given size, installed for a scope.
#include <cstdlib>
#include "Runtime/Allocator/SystemHeap.h"

struct LimitedHeap
{
    static inline size_t s_Limit = 0;
    static void* Allocate(size_t size) { return size >= s_Limit ? nullptr : malloc(size); }
    static void Free(void* ptr) { free(ptr); }
    static inline const SystemHeapFunctions kFunctions = {&LimitedHeap::Allocate, &LimitedHeap::Free};
};

class FailingHeapScope
{
public:
    explicit FailingHeapScope(size_t limit)
    {
        LimitedHeap::s_Limit = limit;
        SetSystemHeapFunctions(&LimitedHeap::kFunctions);
    }
    ~FailingHeapScope() { ResetSystemHeapFunctions(); }
    FailingHeapScope(const FailingHeapScope&) = delete;
    FailingHeapScope& operator=(const FailingHeapScope&) = delete;
};
