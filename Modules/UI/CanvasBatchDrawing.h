#pragma once
// What drawing a canvas batch needs, whether the canvas draws it as an overlay or a camera draws
// it as a draw request.
#include <cstdint>

class GfxDevice;
class Material;
class ShaderPropertySheet;
struct ShaderPassContext;
class VertexDeclaration;

namespace UI
{
class BatchGenerator;
struct CanvasBatch;

// Some sub-batch's property sheet holds a non-zero "_UseClipRect".
bool BatchUsesClipRect(const BatchGenerator& generator, const CanvasBatch& batch);
// The one-stream declaration of the canvas vertex format for a pass's channel needs.
VertexDeclaration* CanvasVertexDeclaration(GfxDevice& device, uint32_t channelMask, uint32_t passChannels);
// The sub-batch's texture, texel size, sample add and clipping as the pass context's values, so a
// pass prepared next reads them.
void ApplyCanvasSheetToContext(const ShaderPropertySheet& sheet, ShaderPassContext& context);
// The global "quarn_GUIZTestMode" the UI shaders test depth with.
void SetCanvasZTestMode(float mode);

// Makes the material's rect clipping keyword match a batch for as long as it lives, then puts the
// keyword back.
class ScopedCanvasClipKeyword
{
public:
    ScopedCanvasClipKeyword(Material& material, bool usesClipRect);
    ~ScopedCanvasClipKeyword();
    ScopedCanvasClipKeyword(const ScopedCanvasClipKeyword&) = delete;
    ScopedCanvasClipKeyword& operator=(const ScopedCanvasClipKeyword&) = delete;

private:
    Material& m_Material;
    bool m_WasOn;
    bool m_Changed;
};
} // namespace UI
