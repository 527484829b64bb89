/*
 * Remembers for each barrier bit the epoch it was last issued in, and asks for a barrier only when
 * a write is newer than that. Use collects bits until Apply issues those the mask allows, while
 * UseNow issues at once. Both ways end in Issue, which sends the barrier and moves the epoch on.
 */
#include "Runtime/GfxDevice/opengles/MemoryBarriersGLES.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

namespace
{
// The bits in the order of the last-issued table.
const uint32_t kBarrierBits[MemoryBarriersGLES::kBitCount] = {
    kGLESBarrierVertexAttribArray, kGLESBarrierElementArray, kGLESBarrierUniform,         kGLESBarrierTextureFetch,
    kGLESBarrierShaderImageAccess, kGLESBarrierCommand,      kGLESBarrierPixelBuffer,     kGLESBarrierTextureUpdate,
    kGLESBarrierBufferUpdate,      kGLESBarrierFramebuffer,  kGLESBarrierTransformFeedback, kGLESBarrierAtomicCounter,
    kGLESBarrierShaderStorage};
} // namespace

int32_t MemoryBarriersGLES::SlotOf(uint32_t bit)
{
    for (int32_t slot = 0; slot < kBitCount; ++slot)
        if (kBarrierBits[slot] == bit)
            return slot;
    return -1;
}

void MemoryBarriersGLES::Use(uint64_t writeEpoch, uint32_t bit)
{
    const int32_t slot = SlotOf(bit);
    if (slot >= 0 && writeEpoch > m_LastIssued[slot])
        m_Pending |= bit;
}

void MemoryBarriersGLES::UseNow(ApiGLES& api, uint64_t writeEpoch, uint32_t bits)
{
    uint32_t needed = 0;
    for (int32_t slot = 0; slot < kBitCount; ++slot)
        if ((bits & kBarrierBits[slot]) && writeEpoch > m_LastIssued[slot])
            needed |= kBarrierBits[slot];
    if (needed != 0)
        Issue(api, needed);
}

void MemoryBarriersGLES::Apply(ApiGLES& api)
{
    // Pending bits outside the mask are not lost; they wait for an Apply whose mask has them.
    const uint32_t bits = m_Pending & m_IssueMask;
    if (bits != 0)
        Issue(api, bits);
    m_IssueMask = kGLESBarriersBeforeDraw;
}

void MemoryBarriersGLES::Issue(ApiGLES& api, uint32_t bits)
{
    if (api.gl.glMemoryBarrier)
        api.gl.glMemoryBarrier(bits);
    // The barrier covers every write up to the epoch it ends.
    for (int32_t slot = 0; slot < kBitCount; ++slot)
        if (bits & kBarrierBits[slot])
            m_LastIssued[slot] = m_Epoch;
    m_Pending &= ~bits;
    // A write stamped 1 with last issue 0 needs its bit; issuing it stores 1 and moves the epoch
    // to 2. The same stamp then needs nothing more (1 > 1 fails), while a write stamped 2 does.
    ++m_Epoch;
}

void MemoryBarriersGLES::Reset()
{
    *this = MemoryBarriersGLES();
}
