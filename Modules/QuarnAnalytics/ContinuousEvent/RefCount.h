#pragma once
// The shared base of continuous-event factories, collectors and event data:
// a count that starts at 1; the last release destroys the object.
#include <atomic>
#include <cstdint>

namespace QuarnEngine
{
namespace Analytics
{
namespace ContinuousEvent
{
class RefCount
{
public:
    RefCount() = default;
    virtual ~RefCount() = default;
    RefCount(const RefCount&) = delete;
    RefCount& operator=(const RefCount&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // True when this release destroyed the object.
    bool Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) != 1)
            return false;
        delete this;
        return true;
    }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> m_RefCount{1};
};
} // namespace ContinuousEvent
} // namespace Analytics
} // namespace QuarnEngine
