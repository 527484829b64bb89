#pragma once
// The sprite renderer's animated sprite reference ("m_Sprite", object-reference curves only).
void RegisterSpriteRendererAnimationBinding();
void UnregisterSpriteRendererAnimationBinding();
