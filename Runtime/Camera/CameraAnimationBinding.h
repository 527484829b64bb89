#pragma once
// The camera's animated properties: "field of view" and "m_FocalLength".
// Registering twice keeps the first binding.
void RegisterCameraAnimationBinding();
void UnregisterCameraAnimationBinding();
