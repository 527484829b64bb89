#pragma once
// The device's stereo companion: per-eye matrices, viewports and scissor
// rectangles, a stack of saved eye matrices and the single-pass mode. This
// build renders one eye: the mode is stored as given and draws run once
// (instanced stereo doubling the instances).
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class ISinglePassStereoImpl;
class VertexDeclaration;
struct DrawBuffersRange;
struct GfxBuffer;

enum StereoMatrixKind : int32_t
{
    kStereoMatrixProjection = 0,
    kStereoMatrixView = 1,
    // Read only: projection times view.
    kStereoMatrixViewProjection = 2,
    // Kinds 3 and 4 are stored for the render loops (immediate mode keeps 4 in step).
    kStereoMatrixKindCount = 5,
    // The eye's camera matrices, numbered as the built-in matrices they stand for.
    kStereoMatrixWorldToCamera = 4,
    kStereoMatrixCameraToWorld = 5,
    kStereoMatrixCameraProjection = 16,
    kStereoMatrixCameraInvProjection = 17,
};

// Kinds 0-5, 16 and 17 have a place.
constexpr int32_t kStereoMatrixSlotCount = 8;

constexpr int32_t kStereoEyeCount = 2;

class StereoSupport
{
public:
    StereoSupport();

    // Binds the device (and its stereo interface, or null) and turns single-pass stereo off.
    void Initialize(GfxDevice* device, ISinglePassStereoImpl* impl);

    bool IsActive() const { return m_Active; }
    void SetActive(bool active) { m_Active = active; }

    int32_t GetSinglePassStereoMode() const { return m_Mode; }
    void SetSinglePassStereoMode(int32_t mode) { m_Mode = mode; }

    // Bad eyes or kinds are logged and ignored.
    void SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix);
    // Leaves out unchanged for a bad eye or kind (logged).
    void GetStereoMatrix(int32_t eye, int32_t kind, Matrix4x4f& out) const;
    // Eye 2 is treated as eye 0.
    const Matrix4x4f& GetStereoViewProjectionMatrix(int32_t eye) const;

    void SetStereoViewport(int32_t eye, const RectInt& rect, int32_t currentEye);
    const RectInt& GetStereoViewport(int32_t eye) const { return m_Viewports[eye & 1]; }
    void SetStereoScissorRects(const RectInt rects[kStereoEyeCount]);
    const RectInt& GetStereoScissorRect(int32_t eye) const { return m_ScissorRects[eye & 1]; }

    // Through the stereo interface (nothing without one): one draw, its
    // instances doubled in instanced stereo (mode 2).
    void Draw(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides, int32_t streamCount,
              const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) const;

    void PushMatrices();
    // Nothing when nothing was pushed.
    void PopMatrices();

private:
    struct EyeMatrices
    {
        Matrix4x4f matrix[kStereoEyeCount][kStereoMatrixSlotCount];
    };
    void UpdateViewProjection(int32_t eye);
    // The storage place of a kind, -1 for none.
    static int32_t SlotOf(int32_t kind);

    GfxDevice* m_Device = nullptr;
    ISinglePassStereoImpl* m_Impl = nullptr;
    EyeMatrices m_Matrices;
    RectInt m_Viewports[kStereoEyeCount];
    RectInt m_ScissorRects[kStereoEyeCount];
    dynamic_array<EyeMatrices> m_Stack;
    int32_t m_Mode = 0;
    bool m_Active = false;
};
