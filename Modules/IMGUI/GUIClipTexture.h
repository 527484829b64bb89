#pragma once
// The texture the GUI shaders clip with: 16 x 16 bytes, 255 inside and 0 on
// its outer ring, point filtered and clamped, bound as the global
// "_GUIClipTexture". With the clip texture matrix of the clip stack, which
// maps the clip rect onto the inner texels, sampling it gives 1 inside the
// clip and 0 outside. Made on first use, forgotten at shut-down.

class Texture2D;

namespace IMGUI
{
constexpr int kGUIClipTextureSize = 16;

// Null when the texture cannot be made.
Texture2D* GetGUIClipTexture();
// The next use makes a new texture.
void ForgetGUIClipTexture();
} // namespace IMGUI
