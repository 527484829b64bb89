/*
 * Tracks which thread holds the null device's context, using one atomic token and a nesting depth.
 * Acquire claims the token or deepens the hold, and Release gives it back at depth 0. Misuse goes
 * to Violation, which counts it per object and process-wide, then logs it.
 */
#include "Runtime/GfxDevice/null/GfxNullContextRule.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kContextRuleFile = "Runtime/GfxDevice/null/GfxNullContextRule";

std::atomic<uint32_t> gUncheckedContextViolations{0};

uintptr_t CurrentThreadToken()
{
    // The address of a thread-local differs between live threads and is not null, which leaves 0
    // free to mean no holder.
    static thread_local char token;
    return reinterpret_cast<uintptr_t>(&token);
}
} // namespace

void GfxNullContextRule::Violation(const char* message, int line)
{
    m_Violations.fetch_add(1, std::memory_order_relaxed);
    gUncheckedContextViolations.fetch_add(1, std::memory_order_relaxed);
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kContextRuleFile, line));
}

void GfxNullContextRule::Acquire()
{
    const uintptr_t self = CurrentThreadToken();
    uintptr_t holder = 0;
    if (m_Holder.compare_exchange_strong(holder, self, std::memory_order_acquire))
    {
        m_Depth = 1;
        return;
    }
    // The failed exchange has written the present holder into `holder`.
    if (holder == self)
    {
        ++m_Depth;
        return;
    }
    Violation("GfxDevice context acquired while another thread holds it", __LINE__);
}

void GfxNullContextRule::Release()
{
    if (!IsHeldByCurrentThread())
    {
        Violation("GfxDevice context released on a thread that does not hold it", __LINE__);
        return;
    }
    // After two acquires, the first release only lowers the depth to 1.
    if (--m_Depth == 0)
        m_Holder.store(0, std::memory_order_release);
}

bool GfxNullContextRule::IsHeldByCurrentThread() const
{
    return m_Holder.load(std::memory_order_acquire) == CurrentThreadToken();
}

uint32_t GfxNullContextRule::TakeUncheckedViolations()
{
    return gUncheckedContextViolations.exchange(0, std::memory_order_relaxed);
}
