#pragma once
// A test hook of the heap's thread caches: while an instance lives, no
// thread's record can be made, as when the system heap is out of memory.
// A thread about to start then fails to start; a thread already running is
// served without a record. Instances nest.
class ScopedHeapThreadRecordRefusal
{
public:
    ScopedHeapThreadRecordRefusal();
    ~ScopedHeapThreadRecordRefusal();
    ScopedHeapThreadRecordRefusal(const ScopedHeapThreadRecordRefusal&) = delete;
    ScopedHeapThreadRecordRefusal& operator=(const ScopedHeapThreadRecordRefusal&) = delete;
};
