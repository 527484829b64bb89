// The FreeType library over the engine's memory, the registry of the
// system's font files, face lookup by name and style with the fallback
// order, and glyph rendering.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_MODULE_H
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include "Modules/TextRendering/Public/DynamicFont.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Platform/Fonts/FontMatcher.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/LogAssert.h"

namespace TextRendering
{
namespace
{
const char* const kFacesSourceFile = "Modules/TextRendering/Public/DynamicFontFaces.cpp";

// A registry entry is in one of three states. An index of -1 means the family was listed but its
// face in the file is not known yet; a path with an index of 0 or more can be opened; an empty
// path with index 0 records a failed lookup.
struct OSFontEntry
{
    core::string path;
    int32_t faceIndex = -1;
};

// One state shared by all fonts. The registry, the scanned files and the fallback names are caches
// that CleanupDynamicFonts empties; the conversion bitmap is a single buffer reused from glyph to
// glyph.
struct DynamicFontState
{
    FT_Library library = nullptr;
    FT_Memory memory = nullptr;
    bool initialized = false;
    bool osFontsListed = false;
    std::map<FontFaceKey, OSFontEntry> osFonts;
    std::set<core::string> scannedFiles;
    dynamic_array<core::string> fallbackNames{kMemFont};
    FT_Bitmap conversionBitmap{};
    bool conversionBitmapInitialized = false;
};

DynamicFontState& State()
{
    static DynamicFontState state;
    return state;
}

void LogFacesError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kFacesSourceFile, line));
}

void* FontMemoryAllocate(FT_Memory, long size)
{
    return AllocateMemory(size_t(size), 16, kMemFont, 0, kFacesSourceFile, __LINE__);
}

void FontMemoryFree(FT_Memory, void* block)
{
    FreeMemory(block, kMemFont);
}

void* FontMemoryReallocate(FT_Memory, long, long newSize, void* block)
{
    return ReallocateMemory(block, size_t(newSize), 16, kMemFont, 0, kFacesSourceFile, __LINE__);
}

// FT_New_Library is used because it accepts a memory record, which routes FreeType's allocations
// through the hooks above. The library keeps a pointer to the record, so the record must outlive
// it.
FT_Error CreateFreeTypeLibrary(DynamicFontState& state)
{
    void* record = AllocateMemory(sizeof(FT_MemoryRec_), alignof(FT_MemoryRec_), kMemFont, 0, kFacesSourceFile, __LINE__);
    if (!record)
    {
        LogFacesError("FT_Init_FreeType: cannot allocate memory manager", __LINE__);
        return FT_Err_Out_Of_Memory;
    }
    state.memory = static_cast<FT_Memory>(record);
    state.memory->user = nullptr;
    state.memory->alloc = &FontMemoryAllocate;
    state.memory->free = &FontMemoryFree;
    state.memory->realloc = &FontMemoryReallocate;
    const FT_Error error = FT_New_Library(state.memory, &state.library);
    if (error)
    {
        FreeMemory(record, kMemFont);
        state.memory = nullptr;
        state.library = nullptr;
        return error;
    }
    // FT_New_Library registers no modules; without the default ones there is no driver to open a
    // font and no rasterizer.
    FT_Add_Default_Modules(state.library);
    return 0;
}

// FreeType's style flags (italic 1, bold 2) in the engine's order (bold 1, italic 2).
int32_t SwappedStyle(FT_Long styleFlags)
{
    return ((styleFlags & FT_STYLE_FLAG_BOLD) ? kFontStyleBold : 0) | ((styleFlags & FT_STYLE_FLAG_ITALIC) ? kFontStyleItalic : 0);
}

// A new key is inserted; an existing one is replaced only while unresolved.
void RegisterOSFont(const FontFaceKey& key, const core::string& path, int32_t faceIndex)
{
    // emplace leaves an existing entry alone. A key listed with -1 and then scanned as face 2 ends
    // as 2, and a later registration with 0 changes nothing.
    auto [at, inserted] = State().osFonts.emplace(key, OSFontEntry{path, faceIndex});
    if (!inserted && at->second.faceIndex == -1)
        at->second = OSFontEntry{path, faceIndex};
}

void ListOSFontsOnce()
{
    DynamicFontState& state = State();
    if (state.osFontsListed)
        return;
    state.osFontsListed = true;
    for (const FontMatch& match : ListFonts())
    {
        if (match.family.empty())
            continue;
        // Only family, style and path are recorded here; -1 leaves the face index to ScanFontFile.
        RegisterOSFont(FontFaceKey{match.family, (match.bold ? kFontStyleBold : 0) | (match.italic ? kFontStyleItalic : 0)},
                       match.path, -1);
    }
}

void ScanFontFile(const core::string& path)
{
    DynamicFontState& state = State();
    if (!state.library)
        return;
    // The real count is known only once a face is open, so the loop starts with 1 and then takes
    // num_faces. A collection of three is visited as 0, 1, 2; a file that cannot be opened ends
    // the loop at once.
    FT_Long faceCount = 1;
    for (FT_Long index = 0; index < faceCount; ++index)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(state.library, path.c_str(), index, &face) != 0)
            break;
        faceCount = face->num_faces;
        if ((face->face_flags & FT_FACE_FLAG_SCALABLE) && face->family_name)
            RegisterOSFont(FontFaceKey{core::string(face->family_name), SwappedStyle(face->style_flags)}, path, int32_t(index));
        FT_Done_Face(face);
    }
}

// The path and face index of an OS font for the key; false when missing.
bool FindOSFontFace(const FontFaceKey& key, core::string& path, int32_t& faceIndex)
{
    DynamicFontState& state = State();
    ListOSFontsOnce();
    auto known = state.osFonts.find(key);
    // A listed but unresolved entry is handled like a missing one. Each branch below leaves the
    // key either resolved or marked as missing, so the matcher is asked once per key until
    // clean-up.
    if (known == state.osFonts.end() || known->second.faceIndex == -1)
    {
        FontMatch match;
        if (!MatchFont(key.name.c_str(), (key.style & kFontStyleBold) != 0, (key.style & kFontStyleItalic) != 0, match) ||
            match.path.empty())
        {
            RegisterOSFont(key, core::string(), 0);
        }
        else
        {
            // insert reports true only for a new path, so a file that serves several keys is
            // scanned once.
            if (state.scannedFiles.insert(match.path).second)
                ScanFontFile(match.path);
            // With the family that was asked for, the scan registers the key itself if the file
            // has a scalable face of that name and style; otherwise the key is marked as missing.
            if (match.family == key.name)
            {
                auto found = state.osFonts.find(key);
                if (found == state.osFonts.end() || found->second.faceIndex == -1)
                    RegisterOSFont(key, core::string(), 0);
            }
            else
            {
                // The matcher offered another family. If {A, 1} is asked for and the match is B
                // bold, stored as face 2 of its file, the scan registers {B, 1} with index 2 and
                // {A, 1} then receives the same path and index.
                const FontFaceKey substitute{match.family, (match.bold ? kFontStyleBold : 0) | (match.italic ? kFontStyleItalic : 0)};
                auto found = state.osFonts.find(substitute);
                if (found != state.osFonts.end() && found->second.faceIndex != -1)
                {
                    const OSFontEntry entry = found->second;
                    RegisterOSFont(key, entry.path, entry.faceIndex);
                }
                else
                {
                    RegisterOSFont(key, core::string(), 0);
                    RegisterOSFont(substitute, core::string(), 0);
                }
            }
        }
        known = state.osFonts.find(key);
    }
    // The empty path marks a failed lookup; the index 0 stored with it names no face.
    if (known == state.osFonts.end() || known->second.path.empty())
        return false;
    path = known->second.path;
    faceIndex = known->second.faceIndex;
    return true;
}

// The order of the names is their priority in the search. The last name is added unconditionally,
// so a built list is never empty, which FallbackNames relies on.
void BuildFallbackNames(dynamic_array<core::string>& names)
{
    static const char* const kCommonFallbacks[] = {"Arial",           "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif",
                                                   "Microsoft YaHei", "Malgun Gothic",    "Gulim",          "MS Gothic",
                                                   "Nirmala UI"};
    for (const char* name : kCommonFallbacks)
        names.push_back(core::string(name));
    // The platform's own: the families that cover Japanese, Chinese and
    // Korean, then the built-in font's family; missing ones are skipped.
    static const char* const kCJKLanguages[] = {"ja", "zh-TW", "zh-CN", "ko"};
    for (const char* language : kCJKLanguages)
    {
        FontMatch match;
        if (MatchFontForLanguage(language, match) && !match.family.empty())
            names.push_back(match.family);
    }
    FontMatch dejaVu;
    if (MatchFont("DejaVu Sans", false, false, dejaVu))
        names.push_back(core::string("DejaVu Sans"));
    names.push_back(core::string("LastResort"));
}

// FreeType does not copy the data of a memory face, so m_FontData must stay in place and unchanged
// until the face is closed.
FT_Face OpenMemoryFace(FontImpl& font, FT_Long index)
{
    FT_Face face = nullptr;
    const FT_Byte* data = reinterpret_cast<const FT_Byte*>(font.m_FontData.data());
    if (!State().library ||
        FT_New_Memory_Face(State().library, data, FT_Long(font.m_FontData.size()), index, &face) != 0)
        return nullptr;
    return face;
}

FT_Face FindFaceInMap(const FontImpl& font, const FontFaceKey& key)
{
    auto at = font.m_Faces.find(key);
    return at != font.m_Faces.end() ? at->second : nullptr;
}

bool FaceHasCharacter(FT_Face face, uint32_t character)
{
    // Glyph index 0 is FreeType's answer for a character that the face's character map lacks.
    return face && FT_Get_Char_Index(face, character) != 0;
}

// A face that has the character under the name with the style, else with style 0.
FT_Face TryFaceForCharacter(FontImpl& font, const core::string& name, int32_t style, uint32_t character);
} // namespace

// Searches the font's open faces, then those already open in its fallback fonts, then the system's
// fonts. A fallback font's face is returned without being stored here, because that font closes
// it; a face opened below goes into m_Faces and is closed by CloseFontFaces.
FT_Face FindFace(FontImpl& font, const FontFaceKey& key)
{
    if (FT_Face face = FindFaceInMap(font, key))
        return face;
    for (const PPtr<Font>& fallback : font.m_FallbackFonts)
    {
        if (Font* other = fallback.Resolve())
        {
            if (FT_Face face = FindFaceInMap(other->GetImpl(), key))
                return face;
        }
    }
    core::string path;
    int32_t faceIndex = 0;
    if (!State().library || !FindOSFontFace(key, path, faceIndex))
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(State().library, path.c_str(), faceIndex, &face) != 0)
        return nullptr;
    font.m_Faces[key] = face;
    return face;
}

namespace
{
FT_Face TryFaceForCharacter(FontImpl& font, const core::string& name, int32_t style, uint32_t character)
{
    FT_Face face = FindFace(font, FontFaceKey{name, style});
    if (FaceHasCharacter(face, character))
        return face;
    // A plain face with the character is better than none: RenderGlyph slants or thickens it when
    // the style is missing.
    if (style != 0)
    {
        face = FindFace(font, FontFaceKey{name, 0});
        if (FaceHasCharacter(face, character))
            return face;
    }
    return nullptr;
}

// The name with a style word cut out and its bit added; false without one.
bool CutStyleWord(core::string& name, int32_t& style)
{
    // The leading space keeps a family that begins with such a word whole. "Name Bold Italic" with
    // style 0 becomes "Name" with style 3, which is 1 | 2.
    static const std::pair<const char*, int32_t> kWords[] = {{" Bold", kFontStyleBold}, {" Italic", kFontStyleItalic}};
    bool changed = false;
    for (const auto& [word, bit] : kWords)
    {
        const size_t at = name.find(word);
        if (at == core::string::npos)
            continue;
        name.erase(at, strlen(word));
        style |= bit;
        changed = true;
    }
    return changed;
}

FT_Face TryNameForCharacter(FontImpl& font, const core::string& name, int32_t style, uint32_t character)
{
    // The full name goes first, so a family whose real name contains a style word is found as it
    // stands.
    if (FT_Face face = TryFaceForCharacter(font, name, style, character))
        return face;
    core::string cut = name;
    int32_t cutStyle = style;
    if (CutStyleWord(cut, cutStyle))
        return TryFaceForCharacter(font, cut, cutStyle, character);
    return nullptr;
}
} // namespace

// The fallback names are built on first need (they ask fontconfig).
const dynamic_array<core::string>& FallbackNames()
{
    DynamicFontState& state = State();
    if (state.fallbackNames.empty())
        BuildFallbackNames(state.fallbackNames);
    return state.fallbackNames;
}

// All variants of one name are tried before the next name, so a plain face of the first name wins
// over a bold face of the second.
FT_Face FindFaceForCharacter(FontImpl& font, int32_t style, uint32_t character)
{
    for (const core::string& name : font.m_FontNames)
    {
        if (FT_Face face = TryNameForCharacter(font, name, style, character))
            return face;
    }
    for (const core::string& name : FallbackNames())
    {
        if (FT_Face face = TryNameForCharacter(font, name, style, character))
            return face;
    }
    return nullptr;
}

void InitializeDynamicFonts()
{
    DynamicFontState& state = State();
    // After a failure the flag stays false and a later call tries again.
    if (!state.initialized)
    {
        if (CreateFreeTypeLibrary(state) != 0)
            LogFacesError("Could not initialize FreeType", __LINE__);
        else
            state.initialized = true;
    }
    RegisterAllowNameConversion("CharacterInfo", "width", "advance");
}

void CleanupDynamicFonts()
{
    DynamicFontState& state = State();
    // The bitmap's buffer was allocated through the library, so it must be released while the
    // library still exists.
    if (state.conversionBitmapInitialized && state.library)
        FT_Bitmap_Done(state.library, &state.conversionBitmap);
    state.conversionBitmapInitialized = false;
    if (state.initialized)
    {
        // This also destroys faces still open and frees through the memory record, so the record
        // goes afterwards. The null library then keeps CloseFontFaces from closing those faces a
        // second time.
        FT_Done_Library(state.library);
        FreeMemory(state.memory, kMemFont);
        state.library = nullptr;
        state.memory = nullptr;
        state.initialized = false;
    }
    state.osFonts.clear();
    state.scannedFiles.clear();
    state.osFontsListed = false;
    state.fallbackNames.clear();
}

bool IsFreeTypeInitialized()
{
    return State().initialized;
}

void CloseFontFaces(FontImpl& font)
{
    // OS faces may be stored under several keys of one map; each is closed once.
    std::set<FT_Face> closed;
    for (auto& [key, face] : font.m_Faces)
    {
        if (face && closed.insert(face).second && State().library)
            FT_Done_Face(face);
    }
    font.m_Faces.clear();
}

namespace
{
// Ascent and line spacing of the face at the font's size.
bool ReadFaceMetrics(FontImpl& font, FT_Face face)
{
    // A face without an EM size, such as a bitmap-only one, would cause a division by zero below.
    if (!face || face->units_per_EM == 0)
        return false;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(font.GetOwner().GetFontSize(), 1)));
    // Converts font units to pixels: with 2048 units per EM at 16 pixels, an ascender of 1900
    // becomes about 14.8.
    const float pixelsPerEM = float(face->size->metrics.y_ppem) / float(face->units_per_EM);
    font.m_Ascent = float(face->ascender) * pixelsPerEM;
    font.GetOwner().SetLineSpacing(float(face->height) * pixelsPerEM);
    return true;
}

bool ReadMetricsFromNames(FontImpl& font, const dynamic_array<core::string>& names)
{
    for (const core::string& name : names)
    {
        if (ReadFaceMetrics(font, FindFace(font, FontFaceKey{name, 0})))
            return true;
    }
    return false;
}
} // namespace

void SetupDynamicFontFaces(FontImpl& font)
{
    if (!font.m_FontData.empty() && font.m_Faces.empty())
    {
        FT_Face face = OpenMemoryFace(font, 0);
        if (!face)
        {
            LogFacesError("Failed to load font from memory", __LINE__);
        }
        else
        {
            const core::string family(face->family_name ? face->family_name : "Unreadeable font name.");
            // The embedded family goes to the front so that searches by name meet the embedded
            // file first; the test avoids adding it again when it already leads.
            if (font.m_FontNames.empty() || font.m_FontNames[0] != family)
                font.m_FontNames.insert(font.m_FontNames.begin(), family);
            const int32_t style = SwappedStyle(face->style_flags);
            font.m_Faces[FontFaceKey{family, style}] = face;
            // Metrics and the style fallback ask for style 0, so a file whose face is bold or
            // italic is offered under that key too. Otherwise FindFace would go on to other fonts.
            // The second open gives each key its own face.
            if (style != 0 && font.m_Faces.find(FontFaceKey{family, 0}) == font.m_Faces.end())
            {
                if (FT_Face plain = OpenMemoryFace(font, 0))
                    font.m_Faces[FontFaceKey{family, 0}] = plain;
            }
        }
    }
    if (font.m_Ascent != 0.0f)
        return;
    // The fallback list is consulted, and built if need be, only when the font's own names give no
    // metrics.
    if (ReadMetricsFromNames(font, font.m_FontNames) || ReadMetricsFromNames(font, FallbackNames()))
        return;
    Font* fallback = GetDefaultFont();
    if (fallback && &fallback->GetImpl() != &font)
    {
        font.m_Ascent = fallback->GetImpl().m_Ascent;
        font.GetOwner().SetLineSpacing(fallback->GetLineSpacing());
    }
}

// Metrics are divided by scale, which must not be 0. The returned bitmap points into the face's
// glyph slot or the shared conversion bitmap, so the caller has to use or copy it before rendering
// another glyph.
bool RenderGlyph(FontImpl& font, uint32_t character, int32_t size, float scale, int32_t style, RenderedGlyph& out)
{
    out = RenderedGlyph();
    DynamicFontState& state = State();
    FT_Face face = FindFaceForCharacter(font, style, character);
    if (!face)
    {
        Font* fallback = GetDefaultFont();
        if (fallback && &fallback->GetImpl() != &font)
            face = FindFaceForCharacter(fallback->GetImpl(), style, character);
    }
    if (!face)
        return false;
    const int32_t pixelSize = size != 0 ? size : font.GetOwner().GetFontSize();

    // In 16.16 fixed point 0x10000 is 1, and 0x4000 slants by a quarter of the height. The face
    // keeps its transform, so the identity is set as well, or an upright glyph would inherit an
    // earlier slant.
    FT_Matrix transform{0x10000, 0, 0, 0x10000};
    if ((style & kFontStyleItalic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC))
        transform.xy = 0x4000;
    FT_Set_Transform(face, &transform, nullptr);
    // At 72 dpi a point equals a pixel: size 16 with scale 2 gives 2048 in 26.6 units, or 32
    // pixels.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(float(pixelSize) * scale * 64.0f), 72, 72);
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, character);
    if (glyphIndex == 0)
        return false;

    FT_Int32 loadFlags = FT_LOAD_NO_HINTING;
    switch (font.m_FontRenderingMode)
    {
    case 0:
    case 3:
        loadFlags = FT_LOAD_NO_HINTING;
        break;
    case 1:
        loadFlags = FT_LOAD_DEFAULT;
        break;
    case 2:
        loadFlags = FT_LOAD_TARGET_MONO;
        break;
    default:
        LogFacesError("Unknown font rendering mode.", __LINE__);
        break;
    }
    if (FT_Load_Glyph(face, glyphIndex, loadFlags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    // Bits 16 to 19 of the load flags hold the render target, which selects monochrome for mode 2
    // and normal grey for the others. A glyph loaded as a bitmap needs no rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, FT_Render_Mode((loadFlags >> 16) & 15)) != 0)
        return false;

    float embolden = 0.0f;
    if ((style & kFontStyleBold) && !(face->style_flags & FT_STYLE_FLAG_BOLD))
    {
        // Size 16 at scale 1 gives 0.29, raised to 1 pixel or strength 64; size 110 gives 2 pixels
        // or strength 128.
        embolden = std::max(float(pixelSize) * scale / 55.0f, 1.0f);
        const FT_Pos strength = FT_Pos(embolden * 64.0f);
        FT_Bitmap_Embolden(state.library, &slot->bitmap, strength, strength);
    }

    FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!state.conversionBitmapInitialized)
        {
            FT_Bitmap_Init(&state.conversionBitmap);
            state.conversionBitmapInitialized = true;
        }
        if (FT_Bitmap_Convert(state.library, bitmap, &state.conversionBitmap, 4) != 0)
            return false;
        bitmap = &state.conversionBitmap;
        const int32_t levels = bitmap->num_grays;
        if (levels != 256 && levels > 1)
        {
            // The pitch is negative when rows are stored bottom up, and it includes the padding to
            // 4 bytes.
            const size_t bytes = size_t(std::abs(bitmap->pitch)) * bitmap->rows;
            // Stretches the levels to the full 8-bit range: of 2 levels, 1 becomes 255; of 16
            // levels, 7 becomes 119.
            for (size_t i = 0; i < bytes; ++i)
                bitmap->buffer[i] = uint8_t(uint32_t(bitmap->buffer[i]) * 255u / uint32_t(levels - 1));
        }
    }

    const float k = 1.0f / scale;
    out.width = int32_t(bitmap->width);
    out.height = int32_t(bitmap->rows);
    out.pitch = bitmap->pitch;
    // y points up and the rectangle starts at the top edge, hence the negative height. With scale
    // 2, a top of 20 and 24 rows, without emboldening, it has y 10 and height -12.
    out.vert = Rectf(float(slot->bitmap_left) * k, (float(slot->bitmap_top) + embolden) * k, float(out.width) * k,
                     -float(out.height) * k);
    out.advance = float(slot->advance.x) / 64.0f * k;
    // A space has no pixels but still an advance, so it succeeds with a null bitmap.
    if (out.width * out.height != 0)
        out.bitmap = bitmap->buffer;
    return true;
}
} // namespace TextRendering
