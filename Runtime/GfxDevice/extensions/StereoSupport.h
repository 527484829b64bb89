#pragma once
// The device's stereo companion: per-eye matrices mirrored into two shader
// constant blocks (the centre camera's and both eyes'), per-eye bindings,
// viewports and scissor rectangles, the single-pass mode, and draws issued
// once or once per eye as the mode asks.
#include <cstdint>
#include "Runtime/GfxDevice/extensions/ISinglePassStereoImpl.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class VertexDeclaration;
struct DrawBuffersRange;
struct GfxBuffer;

// The kinds are the built-in matrix numbers they stand for.
enum StereoMatrixKind : int32_t
{
    kStereoMatrixProjection = 0,
    kStereoMatrixView = 1,
    // Read only: the converted projection times the view.
    kStereoMatrixViewProjection = 3,
    kStereoMatrixWorldToCamera = 4,
    kStereoMatrixCameraToWorld = 5,
    kStereoMatrixCameraProjection = 16,
    kStereoMatrixCameraInvProjection = 17,
};

constexpr int32_t kStereoEyeCount = 2;
// Eye 2 is the centre (non-stereo) camera, kept in the left-eye places.
constexpr int32_t kStereoEyeCentre = 2;

// Byte layout of a stereo constant block; per eye, the right eye's entry
// follows the left eye's (matrices 64 bytes on, vectors 16).
constexpr int32_t kStereoConstantBlockSize = 1088;
constexpr uint32_t kStereoBlockProjection = 0;
constexpr uint32_t kStereoBlockView = 128;
constexpr uint32_t kStereoBlockInvView = 256;
constexpr uint32_t kStereoBlockViewProjection = 384;
constexpr uint32_t kStereoBlockCameraProjection = 512;
constexpr uint32_t kStereoBlockCameraInvProjection = 640;
constexpr uint32_t kStereoBlockWorldToCamera = 768;
constexpr uint32_t kStereoBlockCameraToWorld = 896;
constexpr uint32_t kStereoBlockCameraPosition = 1024;
constexpr uint32_t kStereoBlockScaleOffset = 1056;

// Block 0 holds the centre camera, block 1 both eyes.
enum StereoBlockIndex : int32_t
{
    kStereoBlockCentre = 0,
    kStereoBlockEyes = 1,
};

struct StereoConstantBlock
{
    alignas(16) uint8_t bytes[kStereoConstantBlockSize];
};

class StereoSupport
{
public:
    StereoSupport();

    // Binds the device and its stereo back end (null: the shared one that
    // does nothing) and turns single-pass stereo off.
    void Initialize(GfxDevice* device, ISinglePassStereoImpl* impl);
    // At device creation: the eye scale-offsets and both blocks' constant
    // buffers, the device's links between the centre and eye buffers, the
    // eye-index buffers, then mode 0, the centre eye and both eyes targeted.
    // A null impl keeps the one in use.
    void SetupSinglePassEyeConstants(ISinglePassStereoImpl* impl, GfxDevice* device);

    bool IsActive() const { return m_Active; }
    void SetActive(bool active) { m_Active = active; }

    int32_t GetSinglePassStereoMode() const { return m_Mode; }
    // Called by the device when the mode changes.
    void SetSinglePassStereoMode(int32_t mode);
    int32_t GetCurrentEye() const { return m_CurrentEye; }

    // Eyes 0, 1 and 2 (the centre); other eyes and kinds are logged and ignored.
    void SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix);
    // Leaves out unchanged for a bad eye or kind (logged).
    void GetStereoMatrix(int32_t eye, int32_t kind, Matrix4x4f& out) const;
    // Eye 2 is treated as eye 0.
    const Matrix4x4f& GetStereoViewProjectionMatrix(int32_t eye) const;
    // Setting any matrix of the centre eye also sets it as both eyes' view.
    void SetMirrorCentreToEyes(bool mirror) { m_MirrorCentreToEyes = mirror ? 1 : 0; }
    bool GetDoubleInstances() const { return m_DoubleInstances != 0; }

    const StereoConstantBlock& GetBlock(int32_t block) const { return m_Blocks[block & 1]; }

    // Pushes a copy of the eyes' block; restoring puts the top back, pops it
    // and uploads the block whole (nothing when nothing was saved).
    void SaveConstants();
    void RestoreConstants();
    int32_t GetSavedConstantsCount() const { return static_cast<int32_t>(m_SavedBlocks.size()); }

    // Eye 2 is the device's non-stereo binding. Unless keepBinding, the
    // binding of the eye being drawn is bound at once.
    void SetEyeBinding(int32_t eye, const StereoEyeBinding& binding, bool keepBinding);
    const StereoEyeBinding& GetEyeBinding(int32_t eye) const;
    void SetEyeViewports(const RectInt viewports[kStereoEyeCount]);

    void SetStereoViewport(int32_t eye, const RectInt& rect, int32_t currentEye);
    const RectInt& GetStereoViewport(int32_t eye) const { return m_Viewports[eye & 1]; }
    void SetStereoScissorRects(const RectInt rects[kStereoEyeCount]);
    const RectInt& GetStereoScissorRect(int32_t eye) const { return m_ScissorRects[eye & 1]; }

    // Switches to the other eye of side-by-side stereo.
    void NextEye();
    // Before a device draw: with one eye targeted in instanced or multiview
    // stereo, the other eye's projection is collapsed so it draws nothing.
    void PrepareDraw();
    // Through the back end: side-by-side stereo draws once per targeted eye
    // (ending on the last one), instanced stereo once with doubled
    // instances, the other modes once.
    void Draw(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides, int32_t streamCount,
              const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration);

    // The device's own matrices, mirrored into the centre block.
    void UploadCentreView(const Matrix4x4f& view, const Matrix4x4f& inverseView, const Matrix4x4f& viewProjection);
    void UploadCentreProjection(const Matrix4x4f& deviceProjection);
    void UploadCentreViewProjection(const Matrix4x4f& viewProjection);
    // After the device's vertical flip changed: the centre values again and,
    // in a stereo mode, both eyes flipped with their view-projections.
    void OnInvertProjectionChanged(const Matrix4x4f& deviceProjection, const Matrix4x4f& viewProjection);

    // The kept matrices, a stack the device's push and pop use.
    void PushMatrices();
    // Nothing when nothing was pushed.
    void PopMatrices();

private:
    // Per eye, in block order, then the projection as given.
    enum Slot : int32_t
    {
        kSlotProjection = 0,
        kSlotView,
        kSlotInvView,
        kSlotViewProjection,
        kSlotCameraProjection,
        kSlotCameraInvProjection,
        kSlotWorldToCamera,
        kSlotCameraToWorld,
        kSlotGivenProjection,
        kSlotCount,
    };
    struct EyeMatrices
    {
        Matrix4x4f matrix[kStereoEyeCount][kSlotCount];
    };
    struct SavedState
    {
        EyeMatrices matrices;
        StereoConstantBlock blocks[2];
    };
    void Upload(int32_t block, uint32_t offset, const void* data, bool matrix);
    void UploadEyeMatrix(int32_t eye, int32_t slot);
    Matrix4x4f ConvertProjection(const Matrix4x4f& projection) const;
    void RecomputeViewProjection(int32_t eye);
    int32_t TargetMask() const;
    bool IsScissorOn() const;

    StereoConstantBlock m_Blocks[2];
    dynamic_array<StereoConstantBlock> m_SavedBlocks;
    StereoEyeBinding m_Bindings[kStereoEyeCount];
    StereoEyeBinding m_CentreBinding;
    RectInt m_Viewports[kStereoEyeCount];
    RectInt m_ScissorRects[kStereoEyeCount];
    EyeMatrices m_Matrices;
    int32_t m_CurrentEye = kStereoEyeCentre;
    ISinglePassStereoImpl* m_Impl;
    GfxDevice* m_Device = nullptr;
    dynamic_array<SavedState> m_Stack;
    int32_t m_Mode = 0;
    // The eye whose projection PrepareDraw collapsed, -1 for none.
    int32_t m_CollapsedEye = -1;
    uint8_t m_MirrorCentreToEyes = 0;
    uint8_t m_DoubleInstances = 1;
    bool m_Active = false;
};
