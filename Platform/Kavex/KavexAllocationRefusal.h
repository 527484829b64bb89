#pragma once
// A test hook of the runtime: while an instance lives, the collector meets
// no request of managed memory, as when its heap cannot grow. The objects
// the creating thread keeps ready for its small requests are set aside for
// as long. Instances nest.
class ScopedKavexAllocationRefusal
{
public:
    ScopedKavexAllocationRefusal();
    ~ScopedKavexAllocationRefusal();
    ScopedKavexAllocationRefusal(const ScopedKavexAllocationRefusal&) = delete;
    ScopedKavexAllocationRefusal& operator=(const ScopedKavexAllocationRefusal&) = delete;

private:
    void* m_SetAsideLists;
};
