#pragma once
// The light's animated properties: colour, cookie size, halo, intensity,
// range, shadow values, spot angle and colour temperature.
void RegisterLightAnimationBinding();
void UnregisterLightAnimationBinding();
