/*
 * Holds the pointer to the audio module's table; the release store and acquire load let a thread
 * that sees the pointer also see the table's contents.
 */
#include "Runtime/Kavex/KavexAudioFilterHooks.h"
#include <atomic>

namespace KavexAudioFilterHooksDetail
{
std::atomic<const KavexAudioFilterHooks*> gHooks{nullptr};
} // namespace KavexAudioFilterHooksDetail

void SetKavexAudioFilterHooks(const KavexAudioFilterHooks* hooks)
{
    // The table is not copied, so it must outlive its registration.
    KavexAudioFilterHooksDetail::gHooks.store(hooks, std::memory_order_release);
}

const KavexAudioFilterHooks* GetKavexAudioFilterHooks()
{
    return KavexAudioFilterHooksDetail::gHooks.load(std::memory_order_acquire);
}
