#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/Core/Callbacks/EndOfFrameCallback.h"

namespace
{
// Destroys one retired table once the frame after the swap is over, when no
// frame can still read it, and then frees itself.
class DelayedDeletor final : public EndOfFrameCallback
{
public:
    DelayedDeletor(void* table, void (*destroy)(void*)) : m_Table(table), m_Destroy(destroy) {}

    void Invoke() override
    {
        m_Destroy(m_Table);
        this->~DelayedDeletor();
        FreeMemory(this, kMemGfxDevice);
    }

private:
    ~DelayedDeletor() = default;

    void* m_Table;
    void (*m_Destroy)(void*);
};
}

void GfxDoubleCacheDeleteAtEndOfFrame(void* table, void (*destroy)(void* table))
{
    void* memory = AllocateMemory(sizeof(DelayedDeletor), alignof(DelayedDeletor), kMemGfxDevice, kAllocateOptionNone,
                                  "Runtime/GfxDevice/GfxDoubleCache", __LINE__);
    if (!memory)
    {
        // Without memory for the deletor the table cannot wait: it leaks
        // rather than being freed under a reader.
        return;
    }
    EndOfFrameCallback::Enqueue(new (memory) DelayedDeletor(table, destroy), true);
}
