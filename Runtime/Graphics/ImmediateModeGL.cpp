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

// Single-pass stereo keeps one stack per eye for the projection kind and
// the two kinds LoadOrtho resets to identity.
constexpr int32_t kStereoEyes = 2;
constexpr int32_t kStereoKinds[] = {0, 1, 4};
constexpr int32_t kStereoKindCount = 3;

MatrixStack gMatrixStacks[kStackCount];
MatrixStack gStereoStacks[kStereoEyes][kStereoKindCount];
bool gBatchOpen = false;

bool IsStereoActive(GfxDevice& device)
{
    return device.GetStereoSupport().IsActive();
}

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
    // Saved in the order view, world, projection.
    bool full = !gMatrixStacks[kStackView].Push(device.GetViewMatrix());
    full |= !gMatrixStacks[kStackWorld].Push(device.GetWorldMatrix());
    full |= !gMatrixStacks[kStackProjection].Push(device.GetProjectionMatrix());
    if (IsStereoActive(device))
    {
        for (int32_t eye = 0; eye < kStereoEyes; ++eye)
            for (int32_t k = 0; k < kStereoKindCount; ++k)
            {
                Matrix4x4f matrix;
                device.GetStereoMatrix(eye, kStereoKinds[k], matrix);
                full |= !gStereoStacks[eye][k].Push(matrix);
            }
    }
    if (full)
        LogImmediateError("Matrix stack full depth reached", __LINE__);
}

void PopMatrix()
{
    bool empty = false;
    for (MatrixStack& stack : gMatrixStacks)
        empty |= !stack.Pop();
    // Setting the view resets the world matrix, so the world goes last.
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(gMatrixStacks[kStackProjection].GetTop());
    device.SetViewMatrix(gMatrixStacks[kStackView].GetTop());
    device.SetWorldMatrix(gMatrixStacks[kStackWorld].GetTop());
    if (IsStereoActive(device))
    {
        for (int32_t eye = 0; eye < kStereoEyes; ++eye)
            for (int32_t k = 0; k < kStereoKindCount; ++k)
            {
                empty |= !gStereoStacks[eye][k].Pop();
                device.SetStereoMatrix(eye, kStereoKinds[k], gStereoStacks[eye][k].GetTop());
            }
    }
    if (empty)
        LogImmediateError("Matrix stack empty", __LINE__);
}

void LoadOrtho()
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    SetProjectionWithIdentityView(GetGfxDevice(), projection);
}

void SetProjectionWithIdentityView(GfxDevice& device, const Matrix4x4f& projection)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    // Setting the view resets the device's world matrix; the world stays as it was.
    const Matrix4x4f world = device.GetWorldMatrix();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(world);
    if (!IsStereoActive(device))
        return;
    // The projection as the device reads it back (flipped for a render target).
    const Matrix4x4f deviceProjection = device.GetProjectionMatrix();
    for (int32_t eye = 0; eye < kStereoEyes; ++eye)
    {
        device.SetStereoMatrix(eye, 0, deviceProjection);
        device.SetStereoMatrix(eye, 1, identity);
        device.SetStereoMatrix(eye, 4, identity);
    }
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

const MatrixStack& GetStereoMatrixStack(int32_t eye, int32_t kindIndex)
{
    return gStereoStacks[eye][kindIndex];
}

void ResetForTests()
{
    gBatchOpen = false;
    for (MatrixStack& stack : gMatrixStacks)
        stack.Reset();
    for (auto& eye : gStereoStacks)
        for (MatrixStack& stack : eye)
            stack.Reset();
}
} // namespace ImmediateModeGL
