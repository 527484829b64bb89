#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/Misc/EndOfFrameCallback.h"

namespace
{
// Destroys one retired table once the frame that might still read it is over.
class DelayedDeletor : public EndOfFrameCallback
{
public:
    DelayedDeletor(void* table, void (*destroy)(void*)) : m_Table(table), m_Destroy(destroy) {}
    void Invoke() override { m_Destroy(m_Table); }

private:
    void* m_Table;
    void (*m_Destroy)(void*);
};
}

void GfxDoubleCacheDeleteAtEndOfFrame(void* table, void (*destroy)(void* table))
{
    EndOfFrameCallback::Enqueue(new DelayedDeletor(table, destroy), EndOfFrameCallback::kDeleteAfterInvoke);
}
