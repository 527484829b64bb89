#pragma once
// The animated width multiplier of trail renderers ("m_Parameters.widthMultiplier"),
// made beside the line renderers' in LineParametersAnimationBinding.cpp.
void RegisterTrailRendererParametersAnimationBinding();
void UnregisterTrailRendererParametersAnimationBinding();
