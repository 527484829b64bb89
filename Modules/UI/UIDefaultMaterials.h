#pragma once
// The materials canvases draw with when an element names none: the active render pipeline's, asked
// at every call, else one made once per process on the built-in UI shader.
class Material;

namespace UI
{
Material* GetDefaultUIMaterial();
// The variant that samples a separate alpha texture.
Material* GetETC1SupportedCanvasMaterial();
} // namespace UI
