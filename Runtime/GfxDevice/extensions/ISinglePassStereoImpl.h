#pragma once
// What the single-pass stereo support asks of a back end: set the per-eye
// viewport, scissor and constants, keep the stereo constant buffers, and
// issue a draw set up for stereo.
#include <cstdint>
#include "Runtime/Math/Rect.h"

struct GfxBuffer;
struct DrawBuffersRange;
class VertexDeclaration;

// Where an eye's constants are bound: opaque to the stereo support, filled
// and read by the back end.
struct StereoEyeBinding
{
    uint32_t words[4] = {};
};

class ISinglePassStereoImpl
{
public:
    // Makes the binding the one the next draws read their constants through.
    virtual void StereoBindEyeBinding(const StereoEyeBinding& /*binding*/) {}
    // Both eyes' viewports (left, right) for modes drawing both eyes at once.
    virtual void StereoSetEyeViewports(const RectInt* /*viewports*/) {}
    virtual void StereoSetViewport(const RectInt& rect) = 0;
    virtual void StereoSetScissorEnabled() = 0;
    virtual void StereoSetScissorRect(const RectInt& rect) = 0;
    // The changed constants reach the GPU for the eye (0 left, 1 right, 2
    // both); with flag bit 0, buffers whose eyes share one source are skipped.
    virtual void StereoSetEyeConstants(int32_t eye, uint32_t flags) = 0;
    // Whether the back end reads the eye index from a per-instance pair of
    // buffers (instanced eye indices) rather than one buffer per eye.
    virtual bool StereoUsesInstancedEyeIndices() const { return false; }
    // The constant buffer of a stereo slot (the buffer's name id and size;
    // data null for zeros) and writes into it. Nothing by default.
    virtual void StereoCreateConstantBuffer(int32_t /*slot*/, uint32_t /*name*/, uint32_t /*size*/, const void* /*data*/) {}
    // The whole 1088-byte stereo block.
    virtual void StereoSetConstantBufferBlock(int32_t /*slot*/, const void* /*data*/) {}
    // 64 bytes at the offset.
    virtual void StereoSetConstantBufferMatrix(int32_t /*slot*/, uint32_t /*offset*/, const void* /*matrix*/) {}
    // 16 bytes at the offset.
    virtual void StereoSetConstantBufferVector(int32_t /*slot*/, uint32_t /*offset*/, const void* /*vector*/) {}
    // A draw as DrawBuffers takes it; instanced stereo doubles each range's
    // instances (none given counts as one).
    virtual void StereoDrawSetup(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides,
                                 int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                 bool doubleInstances) = 0;

protected:
    ~ISinglePassStereoImpl() = default;
};

// The back end of devices without single-pass stereo of their own: every
// operation does nothing.
class DefaultGfxDeviceImpl final : public ISinglePassStereoImpl
{
public:
    void StereoSetViewport(const RectInt&) override {}
    void StereoSetScissorEnabled() override {}
    void StereoSetScissorRect(const RectInt&) override {}
    void StereoSetEyeConstants(int32_t, uint32_t) override {}
    void StereoDrawSetup(GfxBuffer*, uint32_t, GfxBuffer* const*, const int32_t*, int32_t, const DrawBuffersRange*, int32_t, VertexDeclaration*,
                         bool) override
    {
    }

    // One instance serves every device; it holds no state.
    static DefaultGfxDeviceImpl& Shared();
};
