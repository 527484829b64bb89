/*
 * Gathers reload bits from several threads in one atomic word, which a take empties.
 */
#include "Runtime/GfxDevice/GfxResourceReload.h"
#include <atomic>

namespace
{
std::atomic<uint32_t> gRequestedReload{0};
} // namespace

void RequestGpuResourceReload(uint32_t flags)
{
    gRequestedReload.fetch_or(flags);
}

uint32_t TakeRequestedGpuResourceReload()
{
    return gRequestedReload.exchange(0);
}
