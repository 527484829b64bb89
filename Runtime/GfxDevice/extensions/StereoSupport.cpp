#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/GfxDevice/extensions/ISinglePassStereoImpl.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kStereoSourceFile = "Runtime/GfxDevice/extensions/StereoSupport";

void StereoError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kStereoSourceFile, line));
}
} // namespace

StereoSupport::StereoSupport() : m_Stack(kMemGfxDevice)
{
    for (int32_t eye = 0; eye < kStereoEyeCount; ++eye)
    {
        for (int32_t slot = 0; slot < kStereoMatrixSlotCount; ++slot)
            m_Matrices.matrix[eye][slot].SetIdentity();
        m_Viewports[eye] = RectInt(0, 0, 0, 0);
        m_ScissorRects[eye] = RectInt(0, 0, 0, 0);
    }
}

void StereoSupport::Initialize(GfxDevice* device, ISinglePassStereoImpl* impl)
{
    m_Device = device;
    m_Impl = impl;
    m_Mode = 0;
}

void StereoSupport::UpdateViewProjection(int32_t eye)
{
    Matrix4x4f& viewProjection = m_Matrices.matrix[eye][kStereoMatrixViewProjection];
    viewProjection = m_Matrices.matrix[eye][kStereoMatrixProjection];
    MultiplyMatrices4x4(viewProjection, m_Matrices.matrix[eye][kStereoMatrixView]);
}

int32_t StereoSupport::SlotOf(int32_t kind)
{
    if (kind >= 0 && kind <= kStereoMatrixCameraToWorld)
        return kind;
    if (kind == kStereoMatrixCameraProjection || kind == kStereoMatrixCameraInvProjection)
        return kind - kStereoMatrixCameraProjection + kStereoMatrixCameraToWorld + 1;
    return -1;
}

void StereoSupport::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    if (eye < 0 || eye >= kStereoEyeCount || SlotOf(kind) < 0)
    {
        StereoError("Invalid param to SetStereoMatrix()", __LINE__);
        return;
    }
    if (kind == kStereoMatrixViewProjection)
    {
        StereoError("Trying to set an unsupported stereo matrix.", __LINE__);
        return;
    }
    m_Matrices.matrix[eye][SlotOf(kind)] = matrix;
    UpdateViewProjection(eye);
}

void StereoSupport::GetStereoMatrix(int32_t eye, int32_t kind, Matrix4x4f& out) const
{
    if (eye < 0 || eye >= kStereoEyeCount || SlotOf(kind) < 0)
    {
        StereoError("Trying to get an unsupported stereo matrix.", __LINE__);
        return;
    }
    out = m_Matrices.matrix[eye][SlotOf(kind)];
}

const Matrix4x4f& StereoSupport::GetStereoViewProjectionMatrix(int32_t eye) const
{
    const int32_t index = (eye == 1) ? 1 : 0;
    return m_Matrices.matrix[index][kStereoMatrixViewProjection];
}

void StereoSupport::SetStereoViewport(int32_t eye, const RectInt& rect, int32_t currentEye)
{
    const int32_t index = eye & 1;
    m_Viewports[index] = rect;
    if (m_Mode == 1 && index == currentEye && m_Impl)
        m_Impl->StereoSetViewport(rect);
}

void StereoSupport::SetStereoScissorRects(const RectInt rects[kStereoEyeCount])
{
    for (int32_t eye = 0; eye < kStereoEyeCount; ++eye)
        m_ScissorRects[eye] = rects[eye];
    if (m_Impl)
        m_Impl->StereoSetScissorRect(rects[0]);
}

void StereoSupport::Draw(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides, int32_t streamCount,
                         const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) const
{
    if (m_Impl)
        m_Impl->StereoDrawSetup(indices, indexSize, vertexStreams, strides, streamCount, ranges, rangeCount, declaration, m_Mode == 2);
}

void StereoSupport::PushMatrices()
{
    m_Stack.push_back(m_Matrices);
}

void StereoSupport::PopMatrices()
{
    if (m_Stack.empty())
        return;
    m_Matrices = m_Stack.back();
    m_Stack.pop_back();
}
