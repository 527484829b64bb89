/*
 * Lays out a string with its font and draws it in pixel coordinates, or reports the rectangle it
 * covers. Both paths settle on a font and material first, then fetch the layout from the text-mesh
 * generator, and last place it at the transform's position scaled by the camera rectangle's size.
 * The layout does not depend on that position, so moving the text only changes the placement step.
 * Empty text ends both paths before any font is looked up.
 */
#include "Modules/TextRendering/Public/GUIText.h"
#include <cmath>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UTF16String.h"

namespace TextRenderingPrivate
{
namespace
{
Type gGUITextType;
constexpr int32_t kGUITextStoredVersion = 3;
constexpr int32_t kGUITextLifetime = 5;
const char* const kGUITextSourceFile = "Modules/TextRendering/Public/GUIText.cpp";

// The caller passes its own line, so that the log entry points to the place that failed and not to
// this helper.
void LogPlain(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeLog, kGUITextSourceFile, line));
}

// The default font and its material, loaded once and kept.
bool DefaultFontAndMaterial(TextRendering::Font*& font, Material*& material)
{
    // Only a font that was found is kept. After a failure the pointer stays null, so the next call
    // tries again and logs again. The material is resolved anew on each call.
    static TextRendering::Font* defaultFont = nullptr;
    if (!defaultFont)
        defaultFont = TextRendering::GetDefaultFont();
    if (!defaultFont)
    {
        LogPlain("Couldn't load default font!", __LINE__);
        return false;
    }
    Material* defaultMaterial = defaultFont->GetMaterial().Resolve();
    if (!defaultMaterial)
    {
        LogPlain("Couldn't load default font material!", __LINE__);
        return false;
    }
    // The outputs are written only when both were found; after a false result they hold whatever
    // the caller had put in them.
    font = defaultFont;
    material = defaultMaterial;
    return true;
}
} // namespace

GUIText::GUIText(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode)
{
}

GUIText::~GUIText() = default;

QUARN_IMPLEMENT_CLASS(GUIText, GUIElement, 132, .classNamespace = "TextRenderingPrivate", .isSealed = true)

void GUIText::Reset()
{
    // The base class goes first, then this class's layout fields. Text, font, material, colour,
    // font size, font style and rich text are not touched here.
    GUIElement::Reset();
    m_PixelCorrect = true;
    m_Alignment = m_Anchor = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

void GUIText::SetFont(TextRendering::Font* font)
{
    m_Font = PPtr<TextRendering::Font>(font);
}

void GUIText::SetMaterial(Material* material)
{
    m_Material = PPtr<Material>(material);
}

bool GUIText::ResolveFontAndMaterial(TextRendering::Font*& font, Material*& material) const
{
    font = m_Font.Resolve();
    material = m_Material.Resolve();
    // A material set on the element wins over the font's own.
    if (font && !material)
        material = font->GetMaterial().Resolve();
    if (font && material)
        return true;
    // A missing half replaces the pair: a font without a usable material is given up for the
    // default font, and a material without a font is dropped too. This keeps the default glyph
    // layout together with the default font's material.
    return DefaultFontAndMaterial(font, material);
}

TextRendering::TextMeshGeneratorImpl* GUIText::GetGenerator(TextRendering::Font* font) const
{
    if (m_Text.empty() || !font)
        return nullptr;
    const UTF16String text(m_Text.c_str(), kMemUTF16String);
    // The pixel offset is left out on purpose of layout: it is added when the block is placed, so
    // changing it leaves these settings the same.
    TextRendering::TextMeshSettings settings;
    settings.anchor = m_Anchor;
    settings.alignment = m_Alignment;
    settings.richText = m_RichText;
    settings.pixelCorrect = m_PixelCorrect;
    settings.color = m_Color;
    settings.fontSize = m_FontSize;
    settings.tabSize = m_TabSize;
    settings.lineSpacing = m_LineSpacing;
    settings.style = m_FontStyle;
    return TextRendering::TextMeshGenerator::Get(reinterpret_cast<const uint16_t*>(text.GetText()), text.GetLength(), &font->GetImpl(),
                                                 settings, kGUITextLifetime);
}

namespace
{
// The alignment offset of the text block: anchored in (0, 0, -W, 2H), then
// moved by the alignment.
Vector2f BlockOffset(const TextRendering::TextMeshGeneratorImpl& generator, int16_t alignment, bool pixelCorrect)
{
    const float w = generator.GetRect().width, h = generator.GetRect().height;
    Vector2f o = generator.GetAlignmentOffset(Rectf(0.0f, 0.0f, -w, 2.0f * h));
    // Alignment 1 moves by half the width, 2 by the full width, other values not at all. With
    // pixel correction the half is rounded to a whole pixel: width 101 gives 51 instead of 50.5.
    if (alignment == 1)
        o.x += pixelCorrect ? std::floor(w / 2.0f + 0.5f) : w / 2.0f;
    else if (alignment == 2)
        o.x += w;
    return o;
}
} // namespace

Rectf GUIText::GetScreenRect(const Rectf& cameraRect)
{
    TextRendering::Font* font = nullptr;
    Material* material = nullptr;
    // The text is tested first, so an empty element never triggers the default font's log
    // messages.
    if (m_Text.empty() || !ResolveFontAndMaterial(font, material))
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    TextRendering::TextMeshGeneratorImpl* generator = GetGenerator(font);
    if (!generator)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const float w = generator->GetRect().width, h = generator->GetRect().height;
    const Vector2f o = generator->GetAlignmentOffset(Rectf(0.0f, 0.0f, -w, 2.0f * h));
    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    const Vector3f p = transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    // The position is a fraction of the camera size, and adding 0.5 before floor rounds to the
    // nearest pixel, also below zero. For example, 0.5 of a width of 1001 plus an offset of 3 is
    // 503.5, which becomes 504.
    const float qx = std::floor(p.x * cameraRect.width + m_PixelOffset.x + 0.5f);
    const float qy = std::floor(p.y * cameraRect.height + m_PixelOffset.y + 0.5f);
    // qy + o.y is the edge from which the layout runs down, while the rectangle starts at its
    // lower edge, so the height is taken off: 300 with height 40 gives y 260.
    return Rectf(qx + o.x, qy + o.y - h, w, h);
}

void GUIText::RenderGUIElement(const Rectf& cameraRect, ShaderPassContext& context)
{
    if (m_Text.empty() || !IsGfxDeviceCreated())
        return;
    TextRendering::Font* font = nullptr;
    Material* material = nullptr;
    if (!ResolveFontAndMaterial(font, material))
        return;
    TextRendering::TextMeshGeneratorImpl* generator = GetGenerator(font);
    // The empty test has to come before entry 0 is read. Only submesh 0 is drawn below, so a zero
    // count there means there is nothing to draw.
    if (!generator || generator->GetMaterialCounts().empty() || generator->GetMaterialCounts()[0] == 0)
        return;
    const Vector2f o = BlockOffset(*generator, m_Alignment, m_PixelCorrect);
    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    const Vector3f p = transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    // The same rounding as in GetScreenRect, so both start from the same pixel.
    const float qx = std::floor(p.x * cameraRect.width + m_PixelOffset.x + 0.5f);
    const float qy = std::floor(p.y * cameraRect.height + m_PixelOffset.y + 0.5f);

    GfxDevice& device = GetGfxDevice();
    // Has to be constructed before the two matrix changes that follow, and stay in scope until the
    // last draw.
    DeviceMVPMatricesState savedMatrices(device);
    // The area starts at 0, 0 and takes only the camera rectangle's size, because qx and qy are
    // relative to that rectangle.
    LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true);
    // Layout y grows downwards; the pixel matrix's grows upwards.
    Matrix4x4f placement = Matrix4x4f::identity;
    // Mirrors y before the translation is added: with qy + o.y at 300, layout y 40 lands on 260.
    placement.Get(1, 1) = -1.0f;
    placement.Get(0, 3) = qx + o.x;
    placement.Get(1, 3) = qy + o.y;
    device.SetWorldMatrix(placement);
    for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
    {
        const uint32_t channels = material->SetPass(pass, context, 0);
        // SetPass returns the vertex channels the draw needs, so it must run first. A pass that
        // returns all bits set is skipped, and the loop goes on with the next.
        if (channels != 0xFFFFFFFFu)
            generator->DrawSubmesh(device, channels, 0);
    }
}

template <class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kGUITextStoredVersion);
    Behaviour::Transfer(transfer);
    // Remapping concerns object references alone, so plain values are skipped. A new PPtr field
    // has to be added both here and in the full list below.
    if constexpr (TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_Font, "m_Font");
        transfer.Transfer(m_Material, "m_Material");
        return;
    }
    // The order of these calls is the order of the stored data, so reading and writing share it.
    // The text has a variable length, hence the alignment before the fixed-size fields.
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_PixelOffset, "m_PixelOffset", 0x200000);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle", 0x800000);
    transfer.Transfer(m_Color, "m_Color");
    // Two single-byte flags end the data, and the alignment after them pads it for what follows.
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
}
} // namespace TextRenderingPrivate

IMPLEMENT_OBJECT_TRANSFER(TextRenderingPrivate::GUIText)
