#pragma once
// The animated width multiplier of line renderers ("m_Parameters.widthMultiplier").
void RegisterLineParametersAnimationBinding();
void UnregisterLineParametersAnimationBinding();
