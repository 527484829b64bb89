#pragma once
// A legacy GUI element showing a texture: a quad nine-sliced by pixel
// borders, placed by its transform's position and scale in viewport units
// plus a pixel inset, tinted by a colour (0.5 leaves the texture as it is).
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/Color.h"

class ShaderPropertySheet;
class Texture;

class GUITexture : public GUIElement
{
public:
    GUITexture(MemLabelId label, ObjectCreationMode mode);
    ~GUITexture() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void AwakeFromLoad(int32_t mode) override;
    void Reset() override;

    void RenderGUIElement(const Rectf& cameraRect, ShaderPassContext& context) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    Texture* GetTexture() const;
    // Null clears it.
    void SetTexture(const Texture* texture);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    // Left, right, top, bottom in pixels.
    void SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom);
    int32_t GetLeftBorder() const { return m_LeftBorder; }
    int32_t GetRightBorder() const { return m_RightBorder; }
    int32_t GetTopBorder() const { return m_TopBorder; }
    int32_t GetBottomBorder() const { return m_BottomBorder; }

    // The texture's bindings the element draws with: rebuilt from the GUI
    // texture shader's defaults for the texture (kept when it has none).
    void UpdateGUITextureSheet();
    const ShaderPropertySheet* GetPropertySheet() const { return m_Sheet; }

    DECLARE_OBJECT_TRANSFER();

private:
    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color{0.5f, 0.5f, 0.5f, 0.5f};
    Rectf m_PixelInset{0.0f, 0.0f, 0.0f, 0.0f};
    // Reference-counted, owned.
    ShaderPropertySheet* m_Sheet = nullptr;
    // What the sheet was built for: the image size and the mip limit (0
    // without mipmaps).
    int32_t m_CachedImageWidth = 0;
    int32_t m_CachedImageHeight = 0;
    int32_t m_CachedMipLimit = 0;
};
