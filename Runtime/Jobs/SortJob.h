#pragma once
// The engine's sort run as a job: one job, scheduled without dependencies,
// sorts the range with the comparator. Callers that need the result wait on
// the returned fence. The comparator (at most three words, trivially
// copyable) is copied into a descriptor that the job frees.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include "Runtime/Jobs/JobTypes.h"

struct SortJobDescriptor
{
    void* begin;
    void* end;
    size_t count;
    alignas(void*) unsigned char comparator[3 * sizeof(void*)];
    void (*sort)(SortJobDescriptor& descriptor);
};

// Copies the descriptor under TempJobAlloc and schedules its job; without a
// job queue the sort runs at once and the fence is empty. An empty range
// schedules nothing.
JobFence ScheduleSortJobDescriptor(const SortJobDescriptor& descriptor);

namespace SortJobDetail
{
template <class T, class Less>
void SortRange(SortJobDescriptor& descriptor)
{
    const Less& less = *std::launder(reinterpret_cast<const Less*>(descriptor.comparator));
    std::sort(static_cast<T*>(descriptor.begin), static_cast<T*>(descriptor.end), less);
}
}

template <class T, class Less>
JobFence ScheduleSortJob(T* begin, T* end, Less less)
{
    static_assert(sizeof(Less) <= sizeof(SortJobDescriptor::comparator), "comparator state is at most three words");
    static_assert(alignof(Less) <= alignof(void*), "comparator state is word aligned");
    static_assert(std::is_trivially_copyable_v<Less> && std::is_trivially_destructible_v<Less>, "comparator state is plain data");
    SortJobDescriptor descriptor{};
    descriptor.begin = begin;
    descriptor.end = end;
    descriptor.count = static_cast<size_t>(end - begin);
    new (descriptor.comparator) Less(less);
    descriptor.sort = &SortJobDetail::SortRange<T, Less>;
    return ScheduleSortJobDescriptor(descriptor);
}
