#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"

DeviceMVPMatricesState::DeviceMVPMatricesState(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

DeviceMVPMatricesState::~DeviceMVPMatricesState()
{
    // Setting the view resets the world matrix, so the world goes back last.
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    UpdateDeviceFrustumPlanes(m_Device);
}

void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane)
{
    Matrix4x4f ortho;
    ortho.SetIdentity();
    const float depth = farPlane - nearPlane;
    // x and y: 0..1 to -1..1; z: near..far to -1..1.
    ortho.Get(0, 0) = 2.0f;
    ortho.Get(0, 3) = -1.0f;
    ortho.Get(1, 1) = 2.0f;
    ortho.Get(1, 3) = -1.0f;
    ortho.Get(2, 2) = depth != 0.0f ? -2.0f / depth : 1.0f;
    ortho.Get(2, 3) = depth != 0.0f ? -(farPlane + nearPlane) / depth : 0.0f;
    device.SetProjectionMatrix(ortho);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
}
