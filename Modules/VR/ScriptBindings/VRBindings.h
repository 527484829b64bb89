#pragma once
// The native bodies of the VR settings calls.

namespace VRBindings
{
// The current device's enabled state; false without a device.
bool XRSettings_Get_Enabled();
} // namespace VRBindings
