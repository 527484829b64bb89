// The device's transform state: world, view and projection, the device
// projection the back end draws with, and the inverted-projection switch.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Projection times view: the product replaces the first argument, so the projection is copied in
// first. It is the device projection, with any flip and depth change already applied.
void ComputeViewProjection(GfxBuiltinParams& params)
{
    Matrix4x4f& viewProjection = params.matrices[kBuiltinMatrixViewProjection];
    viewProjection = params.matrices[kBuiltinMatrixProjection];
    MultiplyMatrices4x4(viewProjection, params.matrices[kBuiltinMatrixView]);
}
} // namespace

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_WorldViewDirty = true;
}

// Also resets the world matrix to identity, so a caller must set the world matrix after the view.
// A view that can't be inverted gets an identity inverse. The view-projection is recomputed before
// the stereo upload, which reads it.
void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_WorldViewDirty = true;
    m_BuiltinParams.dirty = true;
    m_BuiltinParams.matrices[kBuiltinMatrixView] = matrix;
    if (!InvertGeneralMatrix(matrix, m_BuiltinParams.matrices[kBuiltinMatrixInvView]))
        m_BuiltinParams.matrices[kBuiltinMatrixInvView].SetIdentity();
    m_WorldMatrix.SetIdentity();
    ComputeViewProjection(m_BuiltinParams);
    m_BuiltinParamsDirtyMask |= kBuiltinDirtyView;
    m_StereoSupport.UploadCentreView(matrix, m_BuiltinParams.matrices[kBuiltinMatrixInvView], m_BuiltinParams.matrices[kBuiltinMatrixViewProjection]);
    // Both eyes get the same matrix here, so separate eye matrices must be set after this call.
    if (m_StereoSupport.IsActive())
    {
        m_StereoSupport.SetStereoMatrix(0, kStereoMatrixView, matrix);
        m_StereoSupport.SetStereoMatrix(1, kStereoMatrixView, matrix);
    }
}

// Stores the caller's matrix in m_ProjectionMatrix and its device form in the built-in parameters.
// The view-projection is not recomputed: it keeps the old projection until
// UpdateViewProjectionMatrix or SetViewMatrix runs.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinParams.dirty = true;
    Matrix4x4f& deviceProjection = m_BuiltinParams.matrices[kBuiltinMatrixProjection];
    deviceProjection = matrix;
    // The real device converts the matrix, since the result must suit the back end that draws.
    // Before a device is created, this object does it itself.
    GfxDevice& real = IsGfxDeviceCreated() ? GetRealGfxDevice() : *this;
    real.CalculateDeviceProjectionMatrix(deviceProjection, GetGraphicsCaps().usesClipDepthMinusOneToOne,
                                         m_Flags.invertProjectionMatrix);
    m_ProjectionMatrix = matrix;
    m_BuiltinParamsDirtyMask |= kBuiltinDirtyProjection;
    m_StereoSupport.UploadCentreProjection(deviceProjection);
    if (m_StereoSupport.IsActive())
    {
        m_StereoSupport.SetStereoMatrix(0, kStereoMatrixProjection, matrix);
        m_StereoSupport.SetStereoMatrix(1, kStereoMatrixProjection, matrix);
    }
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    ComputeViewProjection(m_BuiltinParams);
    m_BuiltinParams.dirty = true;
    m_StereoSupport.UploadCentreViewProjection(m_BuiltinParams.matrices[kBuiltinMatrixViewProjection]);
}

// The product is computed only when asked for after a change of world or view, so setting either
// repeatedly costs no multiplication.
const Matrix4x4f& GfxDevice::GetWorldViewMatrix()
{
    if (m_WorldViewDirty)
    {
        m_WorldViewMatrix = m_BuiltinParams.matrices[kBuiltinMatrixView];
        MultiplyMatrices4x4(m_WorldViewMatrix, m_WorldMatrix);
        m_WorldViewDirty = false;
    }
    return m_WorldViewMatrix;
}

// Column-major: row r, column c is element 4c + r.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool clipDepthMinusOneToOne, bool invertY)
{
    const bool reversed = GetGraphicsCaps().usesReversedZBuffer;
    // Depth from -1 to 1 needs no range change, only a negated depth row when reversed. This path
    // returns before the vertical flip, so invertY has no effect on it.
    if (clipDepthMinusOneToOne)
    {
        if (reversed)
        {
            for (int column = 0; column < 4; ++column)
                m.Get(2, column) = -m.Get(2, column);
        }
        return;
    }
    if (invertY)
    {
        for (int column = 0; column < 4; ++column)
            m.Get(1, column) = -m.Get(1, column);
    }
    // Maps depth from -1..1 to 0..1. With w = 1, near -1 gives -0.5 + 0.5 = 0 and far 1 gives 1;
    // the reversed scale swaps them, so near gives 1 and far 0.
    const float scale = reversed ? -0.5f : 0.5f;
    for (int column = 0; column < 4; ++column)
        m.Get(2, column) = scale * m.Get(2, column) + 0.5f * m.Get(3, column);
}

void GfxDevice::SetInvertProjectionMatrix(bool invert)
{
    // Needed for correctness, not just speed: the code below negates the stored matrix in place,
    // so running it for an unchanged value would flip the projection back.
    if (invert == m_Flags.invertProjectionMatrix)
        return;
    m_Flags.invertProjectionMatrix = invert;
    m_Flags.stateDirty = true;
    m_BuiltinParams.vectors[kBuiltinVectorProjectionParams].x = invert ? -1.0f : 1.0f;
    Matrix4x4f& deviceProjection = m_BuiltinParams.matrices[kBuiltinMatrixProjection];
    // Elements 5, 9 and 13 are row 1 of columns 1, 2 and 3.
    deviceProjection[5] = -deviceProjection[5];
    deviceProjection[9] = -deviceProjection[9];
    deviceProjection[13] = -deviceProjection[13];
    m_BuiltinParamsDirtyMask |= kBuiltinDirtyProjection;
    m_BuiltinParams.dirty = true;
    // Must follow the sign changes and precede the stereo call, which receives the new product.
    ComputeViewProjection(m_BuiltinParams);
    m_StereoSupport.OnInvertProjectionChanged(deviceProjection, m_BuiltinParams.matrices[kBuiltinMatrixViewProjection]);
}
