#pragma once
// When glMemoryBarrier must run between GPU writes (images, storage
// buffers, counters) and later reads. Time is counted in epochs: each
// issued barrier ends one. A resource written by GPU work carries the epoch
// the work ran in; a use through a barrier bit needs that bit issued when
// the bit was last issued in an earlier epoch than the write.
//
//     barriers.Use(texture.writeStamp, kGLESBarrierTextureFetch);
//     barriers.SetIssueMask(kGLESBarriersBeforeDispatch);
//     barriers.Apply(api);
//     texture.writeStamp = barriers.GetEpoch();   // written by this dispatch
#include <cstdint>

class ApiGLES;

constexpr uint32_t kGLESBarrierVertexAttribArray = 0x1;
constexpr uint32_t kGLESBarrierElementArray = 0x2;
constexpr uint32_t kGLESBarrierUniform = 0x4;
constexpr uint32_t kGLESBarrierTextureFetch = 0x8;
constexpr uint32_t kGLESBarrierShaderImageAccess = 0x20;
constexpr uint32_t kGLESBarrierCommand = 0x40;
constexpr uint32_t kGLESBarrierPixelBuffer = 0x80;
constexpr uint32_t kGLESBarrierTextureUpdate = 0x100;
constexpr uint32_t kGLESBarrierBufferUpdate = 0x200;
constexpr uint32_t kGLESBarrierFramebuffer = 0x400;
constexpr uint32_t kGLESBarrierTransformFeedback = 0x800;
constexpr uint32_t kGLESBarrierAtomicCounter = 0x1000;
constexpr uint32_t kGLESBarrierShaderStorage = 0x2000;

// What may be read by the next draw, indirect draw or dispatch.
constexpr uint32_t kGLESBarriersBeforeDraw = 0x3C2F;
constexpr uint32_t kGLESBarriersBeforeIndirectDraw = 0x3C6F;
constexpr uint32_t kGLESBarriersBeforeDispatch = 0x382C;

class MemoryBarriersGLES
{
public:
    static constexpr int32_t kBitCount = 13;

    // The epoch GPU work issued now runs in (1 before any barrier; 0 is "never written").
    uint64_t GetEpoch() const { return m_Epoch; }
    uint32_t GetPendingBits() const { return m_Pending; }
    // The resource written in `writeEpoch` is about to be read through the bit.
    void Use(uint64_t writeEpoch, uint32_t bit);
    // The same for the CPU reading or writing it now: the barrier is issued at once when needed.
    void UseNow(ApiGLES& api, uint64_t writeEpoch, uint32_t bits);
    void SetIssueMask(uint32_t mask) { m_IssueMask = mask; }
    uint32_t GetIssueMask() const { return m_IssueMask; }
    // Before a draw or dispatch: the pending bits of the issue mask in one
    // glMemoryBarrier; the mask then returns to the draw mask.
    void Apply(ApiGLES& api);
    void Reset();

private:
    void Issue(ApiGLES& api, uint32_t bits);
    static int32_t SlotOf(uint32_t bit);

    uint64_t m_LastIssued[kBitCount] = {};
    uint64_t m_Epoch = 1;
    uint32_t m_Pending = 0;
    uint32_t m_IssueMask = kGLESBarriersBeforeDraw;
};
