/*
 * Stores, loads and wakes font objects, whose working state lives in a separately allocated
 * FontImpl. Reading goes through Transfer, which also converts older data, and AwakeFromLoad then
 * finishes what needs the resolved texture, builds the lookup set and prepares dynamic fonts. The
 * two share one convention: a negative m_PixelScale is a grid font's column count still waiting to
 * be turned into a real scale. AwakeFromLoad must therefore run after loading and before the glyph
 * records are used.
 */
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/DynamicFont.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/RichTextTags.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

namespace TextRendering
{
namespace
{
Type gFontType;
constexpr int32_t kFontStoredVersion = 5;
constexpr int32_t kCharacterInfoStoredVersion = 2;
constexpr uint32_t kFontMetaFlag = 1;
// A grid font's cells fill at most this many records.
constexpr int64_t kMaxGridFontCells = 65536;
const char* const kFontSourceFile = "Modules/TextRendering/Public/Font.cpp";

void LogFontError(const char* message, int32_t instanceID, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kFontSourceFile, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

// A pair in its stored shape: {"first", "second"}.
template <class First, class Second>
struct StoredFontPair
{
    First first{};
    Second second{};
    static const char* GetTypeString() { return "pair"; }
    // The two names are part of the stored format, and nested pairs build the kerning layout from
    // them.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
// A kerning pair: {"first": {"first", "second"}, "second"}.
using StoredKerningChars = StoredFontPair<uint16_t, uint16_t>;
using StoredKerningPair = StoredFontPair<StoredKerningChars, float>;
// A legacy grid font's advance of one character.
using StoredGridKerning = StoredFontPair<int32_t, float>;

// The fields a grid font of old data carries.
struct LegacyGridFont
{
    // Stays false unless old data sets it, and then no grid records are made.
    bool gridFont = false;
    int32_t countX = 0;
    int32_t countY = 0;
    dynamic_array<StoredGridKerning> perCharacterKerning{kMemTempAlloc};
};

// Builds one record per cell of an evenly divided texture, in units of one cell. It needs the
// font's start offset to be loaded already, because the advances are stored by character and not
// by cell.
void AppendGridFontRecords(FontImpl& font, const LegacyGridFont& grid, int32_t instanceID)
{
    // The product is taken in 64 bits, so large counts cannot wrap around and slip under the
    // limit.
    if (grid.countX <= 0 || grid.countY <= 0 || int64_t(grid.countX) * int64_t(grid.countY) > kMaxGridFontCells)
    {
        LogFontError("A grid font's cell counts must be positive and cover at most 65536 cells; no glyphs were made.",
                     instanceID, __LINE__);
        return;
    }
    // The texture's width is not consulted here, so the column count is parked as a negative scale
    // for AwakeFromLoad to convert.
    font.m_PixelScale = -float(grid.countX);
    const int32_t cells = grid.countX * grid.countY;
    for (int32_t i = 0; i < cells; ++i)
    {
        const uint16_t row = static_cast<uint16_t>(uint16_t(i) / uint16_t(grid.countX));
        const uint16_t column = static_cast<uint16_t>(uint16_t(i) - row * uint16_t(grid.countX));
        CharacterInfo info;
        info.index = static_cast<uint32_t>(i);
        // Cell 0 is at the top left, while v runs upward. In a 16 × 16 grid, cell 65 is row 4,
        // column 1, so u = 1/16 = 0.0625 and v = 1 − 5/16 = 0.6875.
        info.uv = Rectf(float(column) / float(grid.countX), 1.0f - float(row + 1) / float(grid.countY), 1.0f / float(grid.countX),
                        1.0f / float(grid.countY));
        info.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        info.advance = 1.0f;
        for (const StoredGridKerning& kerning : grid.perCharacterKerning)
        {
            // With a start offset of 32, an entry for character 65 sets the advance of cell 33.
            // The search does not stop at a match, so the last of several entries for one
            // character wins.
            if (int64_t(kerning.first) - int64_t(font.m_AsciiStartOffset) == i)
                info.advance = kerning.second;
        }
        font.m_CharacterRects.push_back(info);
    }
}
} // namespace

template <class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    // The order of the calls below is the stored layout. Size, style, scale and the frame stamp
    // are not stored; they serve the glyphs of dynamic fonts.
    transfer.SetVersion(kCharacterInfoStoredVersion);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    // Old data stored the advance as "width" (a registered name conversion).
    transfer.Transfer(advance, "advance");
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // For data of another version the quad's width replaces whatever was read as the advance,
        // so vert has to be read first.
        if (!transfer.IsDataVersion(kCharacterInfoStoredVersion))
            advance = vert.width;
    }
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
}
// The template's body is visible only in this source file, so each transfer type used elsewhere
// needs an instantiation here.
template void CharacterInfo::Transfer(BinaryWriteTransfer&);
template void CharacterInfo::Transfer(BinaryReadTransfer&);
template void CharacterInfo::Transfer(PPtrRemapTransfer&);
template void CharacterInfo::Transfer(TypeTreeBuildTransfer&);
template void CharacterInfo::Transfer(SafeBinaryRead&);

Font::Font(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // The memory comes from the engine's allocator, so it must be released by an explicit
    // destructor call and FreeMemory, as CleanupBeforeDelete does, and not by delete.
    void* memory = AllocateMemory(sizeof(FontImpl), alignof(FontImpl), label, 0, kFontSourceFile, __LINE__);
    m_Impl = new (memory) FontImpl(this);
}

Font::~Font()
{
    CleanupBeforeDelete();
}

void Font::CleanupBeforeDelete()
{
    // Cleanup may run before the destructor, which calls it again; the cleared pointer turns the
    // second call into a no-op. Other methods use m_Impl without a test, so the font must not be
    // used afterwards.
    if (!m_Impl)
        return;
    m_Impl->~FontImpl();
    FreeMemory(m_Impl, GetMemoryLabel());
    m_Impl = nullptr;
}

// Ties the setup and cleanup of the dynamic font system to the registration of this class.
QUARN_IMPLEMENT_CLASS(Font, NamedObject, 128, .classNamespace = "TextRendering",
                      .initializeClass = &InitializeDynamicFonts, .cleanupClass = &CleanupDynamicFonts)

void Font::Reset()
{
    NamedObject::Reset();
    m_LineSpacing = 0.1f;
    m_Impl->m_Tracking = 1.0f;
    m_Impl->m_AsciiStartOffset = 0;
    m_Impl->m_ConvertCase = 0;
}

bool Font::IsDynamic() const
{
    return m_Impl->IsDynamic();
}

// Gives the instance ID of the font's own texture if that resolves, else that of the default
// material's main texture, and 0 when neither is found.
int32_t Font::GetTexture() const
{
    if (m_Texture.Resolve())
        return m_Texture.GetInstanceID();
    Material* material = m_DefaultMaterial.Resolve();
    if (!material)
        return 0;
    // The property name is looked up on the first call that gets this far and then reused.
    static const ShaderPropertyID mainTex = PropertyIDFromName("_MainTex");
    Object* texture = material->GetTexture(mainTex);
    return texture ? texture->GetInstanceID() : 0;
}

void Font::AwakeFromLoad(int32_t mode)
{
    NamedObject::AwakeFromLoad(mode);
    FontImpl& impl = *m_Impl;
    // Converts a grid font from cells to pixels. With 16 columns and a texture 256 wide, the scale
    // becomes 16 / 256 = 0.0625, so a quad one cell wide becomes 16 and an advance of 1 becomes
    // 16. The new scale is positive, so waking the font again does not convert twice. Without a
    // usable texture the scale is 1 and the sizes stay as they are.
    if (impl.m_PixelScale < 0.0f)
    {
        const Texture* texture = m_Texture.Resolve();
        impl.m_PixelScale = texture && texture->GetDataWidth() > 0 ? -impl.m_PixelScale / float(texture->GetDataWidth()) : 1.0f;
        for (CharacterInfo& info : impl.m_CharacterRects)
        {
            info.vert = Rectf(0.0f, 0.0f, 1.0f / impl.m_PixelScale, -1.0f / impl.m_PixelScale);
            info.advance /= impl.m_PixelScale;
        }
        m_LineSpacing /= impl.m_PixelScale;
    }
    // Runs after the conversion, so that the lookup set is built from the final records.
    impl.RebuildLookupSet();
    if (impl.IsDynamic())
    {
        // The faces are set up from the font names, so an empty list gets a fallback entry before
        // they are needed. The texture reset comes last and leaves the font with no glyphs until
        // text requests them.
        if (impl.m_FontNames.empty())
        {
            LogFontError("Font does not contain font names!", GetInstanceID(), __LINE__);
            impl.m_FontNames.push_back(core::string("Arial"));
        }
        SetupDynamicFontFaces(impl);
        ResetCachedTexture(impl);
    }
    // Loads with the lowest mode bit set skip the flush of generated text.
    if ((mode & 1) == 0)
        FontChanged();
}

template <class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    // One routine serves reading, writing, reference remapping and type description, so the order
    // of calls, the names and the alignment steps define the stored format. A change to any of
    // them needs a new version and a conversion for older data.
    transfer.SetVersion(kFontStoredVersion);
    NamedObject::Transfer(transfer);
    FontImpl& impl = *m_Impl;
    constexpr bool kTolerant = IsTolerantReadTransfer<TransferFunction>::value;
    // Remapping concerns only references to other objects, so those three are visited and all
    // plain values skipped.
    if constexpr (TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_Texture, "m_Texture", kFontMetaFlag);
        for (PPtr<Font>& fallback : impl.m_FallbackFonts)
            transfer.Transfer(fallback, "data");
        return;
    }
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // The size is stored as a float but held as an integer, so it passes through a local in both
    // directions.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kFontMetaFlag);
    // A stored size that is not a number or out of the int range saturates.
    if constexpr (TransferFunction::IsReading())
        m_FontSize = SaturatingFloatToInt(fontSize);
    transfer.Transfer(m_Texture, "m_Texture", kFontMetaFlag);
    transfer.Align();
    transfer.Transfer(impl.m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(impl.m_Tracking, "m_Tracking");
    transfer.Transfer(impl.m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(impl.m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(impl.m_ConvertCase, "m_ConvertCase");
    if constexpr (TransferFunction::IsWriting())
    {
        // A dynamic font's glyphs live only between texture resets.
        dynamic_array<CharacterInfo> none(kMemTempAlloc);
        transfer.Transfer(impl.IsDynamic() ? none : impl.m_CharacterRects, "m_CharacterRects");
    }
    else
    {
        transfer.Transfer(impl.m_CharacterRects, "m_CharacterRects");
        if constexpr (TransferFunction::IsReading())
        {
            if (impl.IsDynamic())
                impl.m_CharacterRects.clear();
        }
    }
    transfer.Align();

    // Kerning is held as flat records but stored as a map of pairs, so it is converted through
    // this temporary array, filled before writing and unpacked after reading.
    dynamic_array<StoredKerningPair> kerning(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        for (const KerningPair& pair : impl.m_KerningValues)
            kerning.push_back(StoredKerningPair{StoredKerningChars{pair.left, pair.right}, pair.value});
    }
    transfer.TransferWithTypeString(kerning, "m_KerningValues", "map", kFontMetaFlag);
    if constexpr (TransferFunction::IsReading())
    {
        impl.m_KerningValues.clear();
        for (const StoredKerningPair& pair : kerning)
            impl.m_KerningValues.push_back(KerningPair{pair.first.first, pair.first.second, pair.second});
        // Sorts by left character, then right: (65, 86) comes before (65, 87), and both before
        // (66, 32). Duplicate pairs keep their stored order.
        std::stable_sort(impl.m_KerningValues.begin(), impl.m_KerningValues.end(), [](const KerningPair& a, const KerningPair& b) {
            return a.left != b.left ? a.left < b.left : a.right < b.right;
        });
    }

    LegacyGridFont grid;
    if constexpr (kTolerant)
    {
        // Data up to version 3 may carry the grid fields at this point. They are only collected
        // here and turned into records at the end.
        if (transfer.IsVersionAtMost(3))
        {
            transfer.Transfer(grid.gridFont, "m_GridFont");
            transfer.Transfer(grid.countX, "m_FontCountX");
            transfer.Transfer(grid.countY, "m_FontCountY");
            transfer.Transfer(grid.perCharacterKerning, "m_PerCharacterKerning");
        }
    }
    transfer.Transfer(impl.m_PixelScale, "m_PixelScale", kFontMetaFlag);
    transfer.Align();
    transfer.Transfer(impl.m_FontData, "m_FontData", kFontMetaFlag);
    transfer.Align();
    transfer.Transfer(impl.m_Ascent, "m_Ascent", kFontMetaFlag);
    // Data up to version 4 has no descent, so it is derived below from the ascent and line
    // spacing.
    bool descentStored = true;
    if constexpr (kTolerant)
        descentStored = !transfer.IsVersionAtMost(4);
    if (descentStored)
        transfer.Transfer(impl.m_Descent, "m_Descent", kFontMetaFlag);
    transfer.Transfer(impl.m_DefaultStyle, "m_DefaultStyle", kFontMetaFlag);
    transfer.Transfer(impl.m_FontNames, "m_FontNames", kFontMetaFlag);
    transfer.Transfer(impl.m_FallbackFonts, "m_FallbackFonts", kFontMetaFlag);
    transfer.Align();
    transfer.Transfer(impl.m_FontRenderingMode, "m_FontRenderingMode");
    transfer.Transfer(impl.m_UseLegacyBoundsCalculation, "m_UseLegacyBoundsCalculation", kFontMetaFlag);
    transfer.Transfer(impl.m_ShouldRoundAdvanceValue, "m_ShouldRoundAdvanceValue", kFontMetaFlag);
    transfer.Align();

    if constexpr (kTolerant)
    {
        // This must come before the descent is derived, which uses the corrected spacing. With
        // version 1 data, an ascent of 12 and a stored spacing of 15, the spacing becomes 16 and
        // the descent 12 − 16 = −4.
        if (transfer.IsDataVersion(1))
            m_LineSpacing += 1.0f;
        if (!descentStored)
            impl.m_Descent = impl.m_Ascent - m_LineSpacing;
        // Comes last because it needs the start offset and overwrites the pixel scale, both read
        // above.
        if (grid.gridFont)
            AppendGridFontRecords(impl, grid, GetInstanceID());
    }
}

Font* GetDefaultFont()
{
    Object* font = GetBuiltinResourceManager().GetResource(Font::GetClassType(), "Arial.ttf");
    // The type must be exactly Font, not a derived one; a missing resource or another type gives
    // null.
    return font && font->GetType() == Font::GetClassType() ? static_cast<Font*>(font) : nullptr;
}

Font* CreateFont(const char* name)
{
    Font* font = NewRegisteredObject<Font>(kMemBaseObject);
    if (!font)
        return nullptr;
    // A font made in code follows the same path as a loaded one: defaults first, then waking. Mode
    // 0 leaves the lowest bit clear, so generated text is flushed too.
    font->Reset();
    font->AwakeFromLoad(0);
    font->SetName(name);
    return font;
}
} // namespace TextRendering

IMPLEMENT_OBJECT_TRANSFER(TextRendering::Font)
