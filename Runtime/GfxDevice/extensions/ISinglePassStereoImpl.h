#pragma once
// What the single-pass stereo support asks of a back end: set the per-eye
// viewport, scissor and constants, and issue a draw set up for stereo.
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
    virtual void StereoSetEyeConstants(int32_t eyeMode, uint32_t flags) = 0;
    // Reserved for back ends with further stereo state; nothing by default.
    virtual void StereoReservedA() {}
    virtual void StereoReservedB() {}
    virtual void StereoReservedC() {}
    virtual void StereoReservedD() {}
    virtual void StereoDrawSetup(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides,
                                 int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount,
                                 VertexDeclaration* declaration) = 0;

protected:
    ~ISinglePassStereoImpl() = default;
};
