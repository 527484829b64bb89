#pragma once
// The animated width multiplier of trail renderers ("m_Parameters.widthMultiplier").
void RegisterTrailRendererParametersAnimationBinding();
void UnregisterTrailRendererParametersAnimationBinding();
