#pragma once
// What the single-pass stereo support asks of a back end: set the per-eye
// viewport, scissor and constants, keep the stereo constant buffers, and
// issue a draw set up for stereo.
#include <cstdint>
#include "Runtime/Math/Rect.h"

struct GfxBuffer;
struct DrawBuffersRange;
class VertexDeclaration;

class ISinglePassStereoImpl
{
public:
    virtual void StereoSetViewport(const RectInt& rect) = 0;
    virtual void StereoSetScissorEnabled() = 0;
    virtual void StereoSetScissorRect(const RectInt& rect) = 0;
    // The changed constants reach the GPU for the eye (0 left, 1 right, 2
    // both); with flag bit 0, buffers whose eyes share one source are skipped.
    virtual void StereoSetEyeConstants(int32_t eye, uint32_t flags) = 0;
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
