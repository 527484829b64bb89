#include "Runtime/Graphics/ImmediateModeGL.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kImmediateModeFile[] = "Runtime/Graphics/ImmediateModeGL.cpp";

enum : int32_t
{
    kStackWorld,
    kStackView,
    kStackProjection,
    kStackCount,
};

enum : uint32_t
{
    kClearColorBit = 1,
    kClearDepthAndStencilBits = 6,
};

MatrixStack gMatrixStacks[kStackCount];
bool gBatchOpen = false;

void LogImmediateError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kImmediateModeFile, line));
}

bool KindForMode(int32_t mode, GfxPrimitiveType& kind)
{
    switch (mode)
    {
        case ImmediateModeGL::kModeLines: kind = kPrimitiveLines; return true;
        case ImmediateModeGL::kModeLineStrip: kind = kPrimitiveLineStrip; return true;
        case ImmediateModeGL::kModeTriangles: kind = kPrimitiveTriangles; return true;
        case ImmediateModeGL::kModeTriangleStrip: kind = kPrimitiveTriangleStrip; return true;
        case ImmediateModeGL::kModeQuads: kind = kPrimitiveQuads; return true;
        default: return false;
    }
}

// Script rectangles may hold anything: NaN becomes 0 and the rest is held to
// the integer range, where a plain conversion would be undefined.
int32_t RoundedToInt(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

} // namespace

namespace ImmediateModeGL
{
bool Begin(int32_t mode)
{
    GfxPrimitiveType kind;
    if (!KindForMode(mode, kind))
        return false;
    if (gBatchOpen)
        return true;
    const int32_t channels = GetLastSetPassChannels();
    GetGfxDevice().ImmediateBegin(kind, channels < 0 ? 0u : static_cast<uint32_t>(channels));
    gBatchOpen = true;
    return true;
}

void End()
{
    if (!gBatchOpen)
        return;
    gBatchOpen = false;
    // The device checks the bound pass, says when there is none, and always
    // releases the batch so the next begin opens a fresh one.
    GetGfxDevice().ImmediateEnd();
}

bool IsBatchOpen()
{
    return gBatchOpen;
}

void Vertex(float x, float y, float z)
{
    if (gBatchOpen)
        GetGfxDevice().ImmediateVertex(x, y, z);
}

void PushMatrix()
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f* current[kStackCount] = {&device.GetWorldMatrix(), &device.GetViewMatrix(), &device.GetProjectionMatrix()};
    bool full = false;
    for (int32_t i = 0; i < kStackCount; ++i)
        full |= !gMatrixStacks[i].Push(*current[i]);
    if (full)
        LogImmediateError("Matrix stack full depth reached", __LINE__);
}

void PopMatrix()
{
    bool empty = false;
    for (MatrixStack& stack : gMatrixStacks)
        empty |= !stack.Pop();
    if (empty)
        LogImmediateError("Matrix stack empty", __LINE__);
    // Setting the view resets the world matrix, so the world goes last.
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(gMatrixStacks[kStackProjection].GetTop());
    device.SetViewMatrix(gMatrixStacks[kStackView].GetTop());
    device.SetWorldMatrix(gMatrixStacks[kStackWorld].GetTop());
}

void LoadOrtho()
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    Matrix4x4f view;
    view.SetIdentity();
    GfxDevice& device = GetGfxDevice();
    // Setting the view resets the device's world matrix; the world stays as it was.
    const Matrix4x4f world = device.GetWorldMatrix();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

RectInt RoundViewport(const Rectf& rect)
{
    const int32_t x = RoundedToInt(std::floor(rect.x + 0.5f));
    const int32_t y = RoundedToInt(std::floor(rect.y + 0.5f));
    const int32_t xMax = RoundedToInt(std::trunc(rect.x + rect.width + 0.5f));
    const int32_t yMax = RoundedToInt(std::trunc(rect.y + rect.height + 0.5f));
    // In 64 bits: clamped ends can lie further apart than an int holds.
    const auto span = [](int32_t from, int32_t to) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{to} - from, INT32_MIN, INT32_MAX));
    };
    return RectInt(x, y, span(x, xMax), span(y, yMax));
}

void Viewport(const Rectf& rect)
{
    GetGfxDevice().SetViewport(RoundViewport(rect));
}

void Clear(bool clearDepth, bool clearColor, const ColorRGBAf& color, float depth)
{
    uint32_t flags = 0;
    if (clearColor)
        flags |= kClearColorBit;
    if (clearDepth)
        flags |= kClearDepthAndStencilBits;
    GetGfxDevice().Clear(flags, &color, depth, 0);
}

const MatrixStack& GetMatrixStack(int32_t index)
{
    return gMatrixStacks[index];
}

void ResetForTests()
{
    gBatchOpen = false;
    for (MatrixStack& stack : gMatrixStacks)
        stack.Reset();
}
} // namespace ImmediateModeGL
