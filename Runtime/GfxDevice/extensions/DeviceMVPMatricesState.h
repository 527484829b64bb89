#pragma once
// Saves the device's world, view and projection matrices and puts them back
// (projection, view, world, then the device's frustum planes) when it goes
// out of scope.
#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;

class DeviceMVPMatricesState
{
public:
    explicit DeviceMVPMatricesState(GfxDevice& device);
    ~DeviceMVPMatricesState();
    DeviceMVPMatricesState(const DeviceMVPMatricesState&) = delete;
    DeviceMVPMatricesState& operator=(const DeviceMVPMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// An orthographic 0..1 projection between the planes and an identity view.
void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane);
