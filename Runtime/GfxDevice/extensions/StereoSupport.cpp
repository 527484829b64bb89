/*
 * Keeps per-eye matrices in main memory and mirrors them into two constant blocks, one for the
 * centre camera and one for both eyes. SetStereoMatrix stores a matrix, and Upload copies it into
 * the block's bytes and hands the back end a pointer into them. Around a draw, PrepareDraw comes
 * first: it settles which eye is collapsed and whether instances are doubled, and Draw then issues
 * one or two back-end draws from that. Both read the device's eye mask and the shared m_Mode and
 * m_CurrentEye. The centre camera shares the left eye's kept matrices but has a block of its own.
 */
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/PluginInterface/PluginRenderingEvents.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kStereoSourceFile = "Runtime/GfxDevice/extensions/StereoSupport";
// Asks the plug-ins whether they draw both eyes of side-by-side stereo in one call.
constexpr int32_t kPluginEventBothEyesInOneDraw = 8;
// Compared with the device's GetRenderer(): on these two renderers PrepareDraw binds the current
// eye's binding again before a side-by-side draw.
constexpr int32_t kStereoDeviceTypeMetal = 16;
constexpr int32_t kStereoDeviceTypeVulkan = 21;
// One vector of four 32-bit values, with the eye index in the first; the instanced form below
// holds two such vectors, one per eye.
constexpr uint32_t kStereoEyeIndexSize = 16;
constexpr uint32_t kStereoEyeIndicesSize = 32;

void StereoError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kStereoSourceFile, line));
}

// Constant buffers are keyed by their byte size (high word) and name id.
uint64_t StereoBufferKey(const char* name, uint32_t size)
{
    // The name id is cut to 32 bits so that it cannot spill into the size's word. A 32-byte buffer
    // with name id 7 gets the key 0x0000002000000007.
    return (static_cast<uint64_t>(size) << 32) | static_cast<uint32_t>(PropertyNameFromString(name));
}

uint32_t StereoBufferName(const char* name)
{
    return static_cast<uint32_t>(PropertyNameFromString(name));
}

// The block place of each settable kind, -1 for none.
int32_t StereoSlotOfKind(int32_t kind)
{
    // A slot times 128 is the byte place in the block: camera-to-world gives 7, and 7 * 128 = 896
    // is kStereoBlockCameraToWorld. Place 2, the inverse view, has no kind because it is derived
    // when the view is set. Place 3 is returned for reading, while SetStereoMatrix refuses it.
    switch (kind)
    {
        case kStereoMatrixProjection: return 0;
        case kStereoMatrixView: return 1;
        case kStereoMatrixViewProjection: return 3;
        case kStereoMatrixCameraProjection: return 4;
        case kStereoMatrixCameraInvProjection: return 5;
        case kStereoMatrixWorldToCamera: return 6;
        case kStereoMatrixCameraToWorld: return 7;
        default: return -1;
    }
}
} // namespace

DefaultGfxDeviceImpl& DefaultGfxDeviceImpl::Shared()
{
    // Built on the first call and shared by every StereoSupport without a back end of its own, so
    // m_Impl can be called without a null test.
    static DefaultGfxDeviceImpl shared;
    return shared;
}

StereoSupport::StereoSupport() : m_SavedBlocks(kMemDynamicArray), m_Impl(&DefaultGfxDeviceImpl::Shared()), m_Stack(kMemGfxDevice)
{
    // The blocks start as zeros while the kept matrices start as identity, so the two agree only
    // for places that have been uploaded since.
    std::memset(m_Blocks, 0, sizeof(m_Blocks));
    for (int32_t eye = 0; eye < kStereoEyeCount; ++eye)
    {
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
            m_Matrices.matrix[eye][slot].SetIdentity();
        m_Viewports[eye] = RectInt(0, 0, 0, 0);
        m_ScissorRects[eye] = RectInt(0, 0, 0, 0);
    }
}

void StereoSupport::Initialize(GfxDevice* device, ISinglePassStereoImpl* impl)
{
    // Only the links and the mode are reset; kept matrices, blocks and bindings stay as they were,
    // and nothing is uploaded.
    m_Device = device;
    m_Impl = impl ? impl : &DefaultGfxDeviceImpl::Shared();
    m_Mode = 0;
    m_CurrentEye = kStereoEyeCentre;
}

void StereoSupport::SetupSinglePassEyeConstants(ISinglePassStereoImpl* impl, GfxDevice* device)
{
    if (impl)
        m_Impl = impl;
    m_Device = device;

    static const char* const kBlockNames[2] = {"QuarnStereoGlobals", "QuarnStereoGlobals_LeftRight"};
    // Each entry is scale x, scale y, offset x, offset y. The centre covers the whole target,
    // while the eyes take half the width each: x = 1 lands on 0.5 for the left eye, and for the
    // right eye x = 0 lands on 0.5 and x = 1 on 1.0.
    const Vector4f scaleOffsets[2][kStereoEyeCount] = {
        {Vector4f(1.0f, 1.0f, 0.0f, 0.0f), Vector4f(1.0f, 1.0f, 0.0f, 0.0f)},
        {Vector4f(0.5f, 1.0f, 0.0f, 0.0f), Vector4f(0.5f, 1.0f, 0.5f, 0.0f)},
    };
    for (int32_t block = 0; block < 2; ++block)
    {
        for (int32_t eye = 0; eye < kStereoEyeCount; ++eye)
            std::memcpy(m_Blocks[block].bytes + kStereoBlockScaleOffset + 16 * eye, &scaleOffsets[block][eye], sizeof(Vector4f));
        // The scale-offsets are copied in before this call so that the buffer is created with them
        // already in its starting bytes.
        m_Impl->StereoCreateConstantBuffer(block, StereoBufferName(kBlockNames[block]), kStereoConstantBlockSize, m_Blocks[block].bytes);
    }
    // Interned with the others so shaders find it; the draw path fills it.
    PropertyNameFromString("QuarnDrawCallInfo");
    // Without a device both blocks still exist in the back end, but there is nothing to link or to
    // update, so only the mode and eye are reset.
    if (!device)
    {
        m_Mode = 0;
        m_CurrentEye = kStereoEyeCentre;
        return;
    }

    // The left and right links name the same buffer because one eyes' block carries the values of
    // both eyes side by side.
    device->SetStereoConstantBuffers(StereoBufferName(kBlockNames[1]), StereoBufferName(kBlockNames[1]), StereoBufferName(kBlockNames[0]),
                                     kStereoConstantBlockSize);
    const uint32_t zeros[8] = {};
    // With instanced eye indices a single buffer holds both: 0 at the start of the first vector
    // and 1 at the start of the second, 16 bytes on. Otherwise each eye has a buffer of its own,
    // and Vulkan gets no eye-index buffers here.
    if (m_Impl->StereoUsesInstancedEyeIndices())
    {
        const uint32_t indices[8] = {0, 0, 0, 0, 1, 0, 0, 0};
        device->UpdateConstantBuffer(StereoBufferKey("QuarnStereoEyeIndices", kStereoEyeIndicesSize), zeros, kStereoEyeIndicesSize);
        device->UpdateConstantBuffer(StereoBufferKey("QuarnStereoEyeIndices_LeftRight", kStereoEyeIndicesSize), indices, kStereoEyeIndicesSize);
        device->SetStereoConstantBuffers(StereoBufferName("QuarnStereoEyeIndices_LeftRight"), StereoBufferName("QuarnStereoEyeIndices_LeftRight"),
                                         StereoBufferName("QuarnStereoEyeIndices"), kStereoEyeIndicesSize);
    }
    else if (device->GetRenderer() != kStereoDeviceTypeVulkan)
    {
        const uint32_t left[4] = {0, 0, 0, 0};
        const uint32_t right[4] = {1, 0, 0, 0};
        device->UpdateConstantBuffer(StereoBufferKey("QuarnStereoEyeIndex", kStereoEyeIndexSize), zeros, kStereoEyeIndexSize);
        device->UpdateConstantBuffer(StereoBufferKey("QuarnEyeIndex_Left", kStereoEyeIndexSize), left, kStereoEyeIndexSize);
        device->UpdateConstantBuffer(StereoBufferKey("QuarnEyeIndex_Right", kStereoEyeIndexSize), right, kStereoEyeIndexSize);
        device->SetStereoConstantBuffers(StereoBufferName("QuarnEyeIndex_Left"), StereoBufferName("QuarnEyeIndex_Right"),
                                         StereoBufferName("QuarnStereoEyeIndex"), kStereoEyeIndexSize);
    }
    m_Mode = 0;
    m_CurrentEye = kStereoEyeCentre;
    // Bit 0 is the left eye and bit 1 the right, so 3 targets both.
    device->SetStereoActiveEyeMask(3);
}

void StereoSupport::SetSinglePassStereoMode(int32_t mode)
{
    // Any stereo mode starts on the left eye. Only mode 1 binds an eye's binding here.
    if (mode != 0)
    {
        m_CurrentEye = 0;
        if (mode == 1)
            m_Impl->StereoBindEyeBinding(m_Bindings[0]);
    }
    else
    {
        // m_Mode still holds the mode being left, which is why it is written last: leaving mode 1
        // has to bring back the centre binding that the eyes' bindings replaced.
        if (m_Mode == 1)
            m_Impl->StereoBindEyeBinding(m_CentreBinding);
        m_CurrentEye = kStereoEyeCentre;
    }
    m_Mode = mode;
}

void StereoSupport::Upload(int32_t block, uint32_t offset, const void* data, bool matrix)
{
    const uint32_t size = matrix ? 64u : 16u;
    // The copy has to come first, since the back end is given a pointer into the block and not the
    // caller's data. The block also stays a full image that can be saved and uploaded whole later.
    std::memcpy(m_Blocks[block].bytes + offset, data, size);
    if (matrix)
        m_Impl->StereoSetConstantBufferMatrix(block, offset, m_Blocks[block].bytes + offset);
    else
        m_Impl->StereoSetConstantBufferVector(block, offset, m_Blocks[block].bytes + offset);
}

// Eye 2 writes the left-eye places of the centre block.
void StereoSupport::UploadEyeMatrix(int32_t eye, int32_t slot)
{
    // Slot 3 goes to byte 384 + 64 = 448 of the eyes' block for eye 1, and to byte 384 of the
    // centre block for eye 2. In the second case the source is the left eye's kept matrix.
    const int32_t index = eye == 1 ? 1 : 0;
    const int32_t block = eye == kStereoEyeCentre ? kStereoBlockCentre : kStereoBlockEyes;
    Upload(block, static_cast<uint32_t>(128 * slot + 64 * index), m_Matrices.matrix[index][slot].GetPtr(), true);
}

Matrix4x4f StereoSupport::ConvertProjection(const Matrix4x4f& projection) const
{
    // Works on a copy so that the projection as given stays available; without a device it is
    // returned unconverted. The result depends on the device's flip flag at this moment, which is
    // why a later change of the flag goes through OnInvertProjectionChanged.
    Matrix4x4f converted = projection;
    if (m_Device)
        m_Device->CalculateDeviceProjectionMatrix(converted, GetGraphicsCaps().usesClipDepthMinusOneToOne,
                                                  m_Device->GetRenderFlags().invertProjectionMatrix);
    return converted;
}

void StereoSupport::RecomputeViewProjection(int32_t eye)
{
    const int32_t index = eye == 1 ? 1 : 0;
    Matrix4x4f& viewProjection = m_Matrices.matrix[index][kSlotViewProjection];
    // The multiplication works in place on its first argument, so the projection is copied into
    // the view-projection slot first and its own slot stays untouched.
    viewProjection = m_Matrices.matrix[index][kSlotProjection];
    MultiplyMatrices4x4(viewProjection, m_Matrices.matrix[index][kSlotView]);
    UploadEyeMatrix(eye, kSlotViewProjection);
}

void StereoSupport::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    if (eye < 0 || eye > kStereoEyeCentre)
    {
        StereoError("Invalid param to SetStereoMatrix()", __LINE__);
        return;
    }
    const int32_t slot = StereoSlotOfKind(kind);
    // The view-projection has a slot but is refused, because RecomputeViewProjection derives it
    // and would overwrite a value set from outside.
    if (slot < 0 || kind == kStereoMatrixViewProjection)
    {
        StereoError("Trying to set an unsupported stereo matrix.", __LINE__);
        StereoError("Invalid param to SetStereoMatrix()", __LINE__);
        return;
    }
    const int32_t index = eye == 1 ? 1 : 0;
    Matrix4x4f* kept = m_Matrices.matrix[index];
    switch (kind)
    {
        case kStereoMatrixProjection:
            // Both forms are kept: the given one for GetStereoMatrix, the converted one for the
            // shaders. The view-projection is not remade here but in the view case, so the
            // projection has to be set before the view for the product to include it.
            kept[kSlotGivenProjection] = matrix;
            kept[kSlotProjection] = ConvertProjection(matrix);
            UploadEyeMatrix(eye, kSlotProjection);
            break;
        case kStereoMatrixView:
            kept[kSlotView] = matrix;
            // A view that cannot be inverted leaves identity as its inverse rather than a
            // half-written result.
            if (!InvertGeneralMatrix(matrix, kept[kSlotInvView]))
                kept[kSlotInvView].SetIdentity();
            UploadEyeMatrix(eye, kSlotInvView);
            UploadEyeMatrix(eye, kSlotView);
            RecomputeViewProjection(eye);
            break;
        case kStereoMatrixCameraToWorld:
        {
            kept[slot] = matrix;
            UploadEyeMatrix(eye, slot);
            // Elements 12 to 14 are the translation of the camera-to-world matrix, which is the
            // camera's position. It goes to byte 1024 for the left eye or the centre and to byte
            // 1040 for the right eye.
            const Vector4f position(matrix[12], matrix[13], matrix[14], 1.0f);
            Upload(eye == kStereoEyeCentre ? kStereoBlockCentre : kStereoBlockEyes, kStereoBlockCameraPosition + 16 * index, &position, false);
            break;
        }
        default:
            kept[slot] = matrix;
            UploadEyeMatrix(eye, slot);
            break;
    }
    // The nested calls pass eyes 0 and 1, which fail this test, so the recursion ends after one
    // level.
    if (eye == kStereoEyeCentre && m_MirrorCentreToEyes)
    {
        SetStereoMatrix(0, kStereoMatrixView, matrix);
        SetStereoMatrix(1, kStereoMatrixView, matrix);
    }
}

void StereoSupport::GetStereoMatrix(int32_t eye, int32_t kind, Matrix4x4f& out) const
{
    const int32_t slot = StereoSlotOfKind(kind);
    if (eye < 0 || eye > kStereoEyeCentre || slot < 0)
    {
        StereoError("Trying to get an unsupported stereo matrix.", __LINE__);
        return;
    }
    const int32_t index = eye == 1 ? 1 : 0;
    // The projection is returned as it was given. Were the converted one returned, reading it and
    // setting it again would convert it twice.
    out = m_Matrices.matrix[index][kind == kStereoMatrixProjection ? kSlotGivenProjection : slot];
}

const Matrix4x4f& StereoSupport::GetStereoViewProjectionMatrix(int32_t eye) const
{
    // The reference points into the kept matrices, so its value changes with the next view set,
    // flip or pop.
    return m_Matrices.matrix[eye == 1 ? 1 : 0][kSlotViewProjection];
}

void StereoSupport::SaveConstants()
{
    // Only the block's bytes are saved. The kept matrices are not, so after a restore the block
    // can differ from them until the next upload; PushMatrices saves both.
    m_SavedBlocks.push_back(m_Blocks[kStereoBlockEyes]);
}

void StereoSupport::RestoreConstants()
{
    if (m_SavedBlocks.empty())
        return;
    // Copied out before the pop, because back() refers to the entry that the pop removes.
    m_Blocks[kStereoBlockEyes] = m_SavedBlocks.back();
    m_SavedBlocks.pop_back();
    m_Impl->StereoSetConstantBufferBlock(kStereoBlockEyes, m_Blocks[kStereoBlockEyes].bytes);
}

void StereoSupport::SetEyeBinding(int32_t eye, const StereoEyeBinding& binding, bool keepBinding)
{
    if (eye < 0 || eye > kStereoEyeCentre)
        return;
    // A binding for an eye that is not current is just stored; NextEye, PrepareDraw or a mode
    // change binds it later.
    StereoEyeBinding& kept = eye == kStereoEyeCentre ? m_CentreBinding : m_Bindings[eye];
    kept = binding;
    if (!keepBinding && eye == m_CurrentEye)
        m_Impl->StereoBindEyeBinding(kept);
}

const StereoEyeBinding& StereoSupport::GetEyeBinding(int32_t eye) const
{
    // Any number other than 0 or 1 gives the centre binding, so bad eyes need no error path.
    return eye == 0 || eye == 1 ? m_Bindings[eye] : m_CentreBinding;
}

void StereoSupport::SetEyeViewports(const RectInt viewports[kStereoEyeCount])
{
    for (int32_t eye = 0; eye < kStereoEyeCount; ++eye)
        m_Viewports[eye] = viewports[eye];
    m_Impl->StereoSetEyeViewports(m_Viewports);
}

void StereoSupport::SetStereoViewport(int32_t eye, const RectInt& rect, int32_t currentEye)
{
    // The low bit picks the place, so eye 2 lands on the left eye's. The caller's currentEye
    // decides whether the rectangle is applied at once, not m_CurrentEye.
    const int32_t index = eye & 1;
    m_Viewports[index] = rect;
    if (m_Mode == 1 && index == currentEye)
        m_Impl->StereoSetViewport(rect);
}

void StereoSupport::SetStereoScissorRects(const RectInt rects[kStereoEyeCount])
{
    for (int32_t eye = 0; eye < kStereoEyeCount; ++eye)
        m_ScissorRects[eye] = rects[eye];
    m_Impl->StereoSetScissorRect(rects[0]);
}

int32_t StereoSupport::TargetMask() const
{
    // Without a device both eyes count as targeted.
    return m_Device ? m_Device->GetStereoActiveEyeMask() : 3;
}

bool StereoSupport::IsScissorOn() const
{
    return m_Device && m_Device->IsScissorEnabled();
}

void StereoSupport::NextEye()
{
    // 0 goes to 1, while 1 and the centre go to 0. The eye changes first because the binding,
    // viewport and constants below are all picked by it.
    m_CurrentEye = m_CurrentEye == 0 ? 1 : 0;
    m_Impl->StereoBindEyeBinding(m_Bindings[m_CurrentEye]);
    if (IsScissorOn())
        m_Impl->StereoSetViewport(m_Viewports[m_CurrentEye]);
    m_Impl->StereoSetEyeConstants(m_CurrentEye, 0);
}

void StereoSupport::PrepareDraw()
{
    const int32_t mask = TargetMask();
    if (m_Mode == 2 || m_Mode == 3)
    {
        if (mask != 3)
        {
            // With mask 1 the doubling is off and the right eye is collapsed, at bytes 64 and 448
            // of the eyes' block. With mask 2 the doubling is on and the left eye is collapsed, at
            // bytes 0 and 384.
            m_DoubleInstances = mask != 1 ? 1 : 0;
            // A zero projection puts every vertex of the eye not drawn on one point.
            const int32_t other = (mask & 1) != 0 ? 1 : 0;
            Matrix4x4f collapsed;
            std::memset(collapsed.GetPtr(), 0, sizeof(float) * 16);
            // The zeros go into the block alone; the kept matrices still hold the real values,
            // from which the eye is restored below.
            Upload(kStereoBlockEyes, kStereoBlockProjection + 64 * other, collapsed.GetPtr(), true);
            Upload(kStereoBlockEyes, kStereoBlockViewProjection + 64 * other, collapsed.GetPtr(), true);
            m_CollapsedEye = other;
            if (mask == 2)
            {
                m_Impl->StereoBindEyeBinding(m_Bindings[1]);
                if (IsScissorOn())
                    m_Impl->StereoSetViewport(m_Viewports[1]);
            }
        }
        else if (m_CollapsedEye >= 0)
        {
            // Both eyes again: the collapsed eye gets its own matrices back and
            // instanced draws cover both eyes.
            UploadEyeMatrix(m_CollapsedEye, kSlotProjection);
            UploadEyeMatrix(m_CollapsedEye, kSlotViewProjection);
            m_CollapsedEye = -1;
            m_DoubleInstances = 1;
        }
    }
    else if (m_Mode == 1 && m_Device && (m_CurrentEye == 0 || m_CurrentEye == 1))
    {
        const int32_t renderer = m_Device->GetRenderer();
        if (renderer == kStereoDeviceTypeVulkan || renderer == kStereoDeviceTypeMetal)
            m_Impl->StereoBindEyeBinding(m_Bindings[m_CurrentEye]);
    }
    m_Impl->StereoSetEyeConstants(m_CurrentEye, 0);
}

void StereoSupport::Draw(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides, int32_t streamCount,
                         const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration)
{
    if (m_Mode > 3)
        return;
    const int32_t mask = TargetMask();
    // The plug-ins are asked only when both eyes are targeted, since the && stops at the mask
    // test. If one of them answers true, the draw falls through to the single call at the end.
    if (m_Mode == 1 && !(mask == 3 && InvokePluginEventCallbacks(kPluginEventBothEyesInOneDraw, kPluginEventQueryAnyTrue)))
    {
        if (m_CurrentEye == 0 || m_CurrentEye == 1)
        {
            // Starts with the eye already bound to save a switch. With mask 3 and eye 0 current it
            // draws 0, switches and draws 1; the next draw starts at 1 and ends at 0. With mask 2
            // and eye 0 current it switches first and draws once.
            if ((mask & (1 << m_CurrentEye)) != 0)
                m_Impl->StereoDrawSetup(indices, indexSize, vertexStreams, strides, streamCount, ranges, rangeCount, declaration, false);
            if ((mask & (1 << (1 - m_CurrentEye))) != 0)
            {
                NextEye();
                m_Impl->StereoDrawSetup(indices, indexSize, vertexStreams, strides, streamCount, ranges, rangeCount, declaration, false);
            }
            return;
        }
    }
    // m_DoubleInstances is settled in PrepareDraw, so that call has to come before this one. Mode
    // 3 reaches both eyes without doubled instances.
    const bool doubled = m_Mode == 2 && m_DoubleInstances != 0;
    m_Impl->StereoDrawSetup(indices, indexSize, vertexStreams, strides, streamCount, ranges, rangeCount, declaration, doubled);
}

void StereoSupport::UploadCentreView(const Matrix4x4f& view, const Matrix4x4f& inverseView, const Matrix4x4f& viewProjection)
{
    // These values go into the centre block only. The kept matrices are not changed, so
    // GetStereoMatrix does not return them.
    Upload(kStereoBlockCentre, kStereoBlockView, view.GetPtr(), true);
    Upload(kStereoBlockCentre, kStereoBlockInvView, inverseView.GetPtr(), true);
    Upload(kStereoBlockCentre, kStereoBlockViewProjection, viewProjection.GetPtr(), true);
}

void StereoSupport::UploadCentreProjection(const Matrix4x4f& deviceProjection)
{
    Upload(kStereoBlockCentre, kStereoBlockProjection, deviceProjection.GetPtr(), true);
}

void StereoSupport::UploadCentreViewProjection(const Matrix4x4f& viewProjection)
{
    Upload(kStereoBlockCentre, kStereoBlockViewProjection, viewProjection.GetPtr(), true);
}

void StereoSupport::OnInvertProjectionChanged(const Matrix4x4f& deviceProjection, const Matrix4x4f& viewProjection)
{
    UploadCentreProjection(deviceProjection);
    UploadCentreViewProjection(viewProjection);
    // With stereo off the eyes' projections stay as they are; a projection set later is converted
    // with the flag of that time.
    if (m_Mode == 0)
        return;
    for (int32_t eye = 0; eye < kStereoEyeCount; ++eye)
    {
        Matrix4x4f& projection = m_Matrices.matrix[eye][kSlotProjection];
        // Negating row 1 flips y in the converted projection, so 1.5 becomes -1.5 and a second
        // call brings 1.5 back. The method must therefore run once for each real change of the
        // flag. The projection as given is not touched.
        for (int32_t column = 0; column < 4; ++column)
            projection.Get(1, column) = -projection.Get(1, column);
        UploadEyeMatrix(eye, kSlotProjection);
        RecomputeViewProjection(eye);
    }
}

void StereoSupport::PushMatrices()
{
    // The entry is added first and filled in place, so the large state is copied only once.
    SavedState& saved = m_Stack.emplace_back();
    saved.matrices = m_Matrices;
    std::memcpy(saved.blocks, m_Blocks, sizeof(m_Blocks));
}

void StereoSupport::PopMatrices()
{
    if (m_Stack.empty())
        return;
    // The reference is into the stack, so both copies have to be finished before pop_back.
    const SavedState& saved = m_Stack.back();
    m_Matrices = saved.matrices;
    std::memcpy(m_Blocks, saved.blocks, sizeof(m_Blocks));
    m_Stack.pop_back();
    // The constants follow the matrices they were made from.
    m_Impl->StereoSetConstantBufferBlock(kStereoBlockCentre, m_Blocks[kStereoBlockCentre].bytes);
    m_Impl->StereoSetConstantBufferBlock(kStereoBlockEyes, m_Blocks[kStereoBlockEyes].bytes);
}
