#pragma once
// The font asset: a prepared glyph sheet (a texture plus one record per glyph,
// with kerning pairs) or a dynamic font that renders glyphs on demand from an
// embedded font file, fallback fonts or system fonts. The asset keeps the
// fields scripts see; everything else lives in its FontImpl.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class Material;
class Texture;

namespace TextRendering
{
class FontImpl;

class Font : public NamedObject
{
public:
    Font(MemLabelId label, ObjectCreationMode mode);
    ~Font() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    void Reset() override;

    DECLARE_OBJECT_TRANSFER();

    FontImpl& GetImpl() { return *m_Impl; }
    const FontImpl& GetImpl() const { return *m_Impl; }

    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    PPtr<Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTexturePPtr() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    // The glyph texture's instance id: the font's own texture when it
    // resolves, else the "_MainTex" of its material, else 0.
    int32_t GetTexture() const;
    bool IsDynamic() const;

private:
    float m_LineSpacing = 0.1f;
    int32_t m_FontSize = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    FontImpl* m_Impl = nullptr;
};

// The built-in "Arial.ttf" font; null when the built-in resources lack it.
Font* GetDefaultFont();
// A new font object under the name, reset and awoken (the script constructor's
// native side).
Font* CreateFont(const char* name);
} // namespace TextRendering
