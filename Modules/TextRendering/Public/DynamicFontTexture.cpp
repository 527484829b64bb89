// The glyph texture of dynamic fonts: which glyphs a request needs, how they
// are packed into square regions, when the texture grows or is rebuilt, its
// size limit, and whom a rebuild notifies.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Modules/TextRendering/Public/DynamicFont.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/RichTextTags.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace TextRendering
{
namespace
{
const char* const kTextureSourceFile = "Modules/TextRendering/Public/DynamicFontTexture.cpp";
// This caps both sides of the texture even when the device allows larger ones.
constexpr int32_t kDynamicFontMaxTextureSize = 4096;
// Zero or less means no override, and the device's own maximum applies.
int32_t gTextureLimitOverride = 0;
FontTextureRebuiltCallback gTextureRebuiltCallback = nullptr;

// What tells one rendered glyph from another. The same character at a second size, style or scale
// is a separate key and takes its own room in the texture.
struct NeededGlyph
{
    uint32_t index;
    int32_t size;
    int32_t style;
    float scale;
    // The order covers all four fields, so two keys are equivalent only when every field matches.
    // NeededGlyphs::Add relies on that to detect duplicates with a single comparison after its
    // search.
    bool operator<(const NeededGlyph& other) const
    {
        if (index != other.index)
            return index < other.index;
        if (size != other.size)
            return size < other.size;
        if (style != other.style)
            return style < other.style;
        return scale < other.scale;
    }
};

struct NeededGlyphs
{
    // Distinct keys in key order: a text needs a few dozen, so a sorted array
    // beats a node per key.
    dynamic_array<NeededGlyph> keys{kMemTempAlloc};
    // Sum of size × size over the distinct keys, a rough measure of the area they need.
    // RequestCharactersInTexture divides it by the density seen so far to pick a new texture size.
    double sizeSquaredSum = 0.0;
    int32_t maxSize = 0;
    // Keys seen lately, direct-mapped by character: a text repeats few keys,
    // and most repeats end here instead of in the set.
    NeededGlyph recent[256];
    // The entries of recent start out uninitialized, so a slot may be compared only once its flag
    // here is set.
    bool recentUsed[256] = {};
    // Inserts a key at its sorted place unless it is present. The totals change only on a real
    // insertion, so a glyph that a text repeats counts once. An insertion moves elements of keys,
    // so it must not run while keys is being iterated.
    void Add(const NeededGlyph& key)
    {
        const size_t slot = key.index & 255u;
        const NeededGlyph& seen = recent[slot];
        if (recentUsed[slot] && seen.index == key.index && seen.size == key.size && seen.style == key.style && seen.scale == key.scale)
            return;
        recent[slot] = key;
        recentUsed[slot] = true;
        NeededGlyph* const at = std::lower_bound(keys.begin(), keys.end(), key);
        if (at != keys.end() && !(key < *at))
            return;
        keys.insert(at, key);
        sizeSquaredSum += double(key.size) * double(key.size);
        maxSize = std::max(maxSize, key.size);
    }
};

// Rounds up to a power of two: 0 and 1 give 1, 100 gives 128, 128 stays 128. The second condition
// ends the loop at the top bit, where one more shift would give 0 and the loop would never finish.
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

// Yields null when the font's texture does not resolve or is not a Texture2D; callers must handle
// that case.
Texture2D* FontTexture(FontImpl& font)
{
    Texture* texture = font.GetOwner().GetTexturePPtr().Resolve();
    if (!texture || !texture->GetType()->IsDerivedFrom(Texture2D::GetClassType()))
        return nullptr;
    return static_cast<Texture2D*>(texture);
}

// Copies w × h bytes to (x, y) of the texture's pixels and its device image.
void WriteTexels(Texture2D& texture, const uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0)
        return;
    // The pixels kept in memory and the device image are updated separately, and either may be
    // absent. The copy goes row by row because the source is tightly packed, w bytes a row, while
    // the texture's rows are its full width apart.
    if (SharedTextureData* data = texture.GetPrivatePixelData())
    {
        const int32_t width = texture.GetDataWidth();
        const int32_t height = texture.GetDataHeight();
        if (x >= 0 && y >= 0 && x + w <= width && y + h <= height && data->data.size() >= size_t(width) * size_t(height))
        {
            for (int32_t row = 0; row < h; ++row)
                memcpy(data->data.data() + size_t(y + row) * size_t(width) + size_t(x), pixels + size_t(row) * size_t(w), size_t(w));
        }
    }
    if (IsGfxDeviceCreated() && texture.GetTextureID() != 0)
    {
        GetGfxDevice().UploadTextureSubData2D(texture.GetTextureID(), kTexDim2D, pixels, size_t(w) * size_t(h), x, y, w, h,
                                              GraphicsFormat(GetGraphicsFormat(kTexFormatAlpha8, false)), 0);
    }
}

// Tests a slot in coordinates relative to the current region. Edges are half-open, so slots may
// touch: with one placed at x 0 and width 10, a slot at x 10 in the same rows is free. The check
// walks all rectangles placed in the region, so its cost grows as the region fills.
bool SlotIsFree(const FontImpl& font, const PackedRect& slot)
{
    const int32_t region = int32_t(font.m_RegionSize);
    if (slot.x < 0 || slot.y < 0 || slot.x + slot.width > region || slot.y + slot.height > region)
        return false;
    for (const PackedRect& placed : font.m_PlacedRects)
    {
        if (slot.x < placed.x + placed.width && placed.x < slot.x + slot.width && slot.y < placed.y + placed.height &&
            placed.y < slot.y + slot.height)
            return false;
    }
    return true;
}

// Empties the region and leaves its corner as the one candidate position. The cursor points into
// m_FreePositions, so it has to be set again after the clear. The region index is left to the
// caller: PlaceSlot advances it, and ResetCachedTexture returns it to 0.
void RestartPacking(FontImpl& font)
{
    font.m_PlacedRects.clear();
    font.m_FreePositions.clear();
    font.m_PositionCursor = font.m_FreePositions.insert({0, 0}).first;
}

// Finds room for a slot in the current regions; false when the texture is full.
bool PlaceSlot(FontImpl& font, int32_t width, int32_t height, PackedRect& placed)
{
    for (;;)
    {
        // The scan starts where the last placement ended, so it may miss candidates before the
        // cursor. Only a scan that began at the first candidate proves the region full; otherwise
        // the cursor is rewound and the scan repeated once.
        const bool fromFirst = font.m_PositionCursor == font.m_FreePositions.begin();
        for (auto at = font.m_PositionCursor; at != font.m_FreePositions.end(); ++at)
        {
            PackedRect slot{at->first, at->second, width, height};
            if (!SlotIsFree(font, slot))
                continue;
            // Slides the slot left and then up, one texel at a time, to close gaps beside earlier
            // slots. Each step is tested before it is kept, and a negative coordinate counts as
            // not free, which ends both loops.
            for (PackedRect left = slot; --left.x, SlotIsFree(font, left);)
                slot = left;
            for (PackedRect up = slot; --up.y, SlotIsFree(font, up);)
                slot = up;
            font.m_PlacedRects.push_back(slot);
            // The used candidate is replaced by the positions just right of the slot and just
            // below it, as long as they lie inside the region.
            font.m_PositionCursor = font.m_FreePositions.erase(at);
            const int32_t region = int32_t(font.m_RegionSize);
            if (slot.x + slot.width < region)
                font.m_FreePositions.insert({slot.x + slot.width, slot.y});
            if (slot.y + slot.height < region)
                font.m_FreePositions.insert({slot.x, slot.y + slot.height});
            placed = slot;
            return true;
        }
        if (!fromFirst)
        {
            font.m_PositionCursor = font.m_FreePositions.begin();
            continue;
        }
        // Once a region is left, its remaining gaps are not tried again before the next texture
        // reset. With a 256 × 512 texture and regions of 128 there are 4 × 2 = 8 regions, and
        // index 7 is the last.
        const uint32_t regions = (font.m_TextureHeight / font.m_RegionSize) * (font.m_TextureWidth / font.m_RegionSize);
        if (font.m_RegionIndex + 1 >= regions)
            return false;
        ++font.m_RegionIndex;
        RestartPacking(font);
        // A slot larger than a region never fits.
        if (width > int32_t(font.m_RegionSize) || height > int32_t(font.m_RegionSize))
            return false;
    }
}

// Renders one glyph, packs it, writes its texels and records where it lies. A false return means
// no room was found and no record was added, so the caller must reset the texture and ask again.
bool AddCharacterToTexture(FontImpl& font, Texture2D& texture, uint32_t character, int32_t size, int32_t style, float scale)
{
    style |= int32_t(font.m_DefaultStyle);
    RenderedGlyph glyph;
    RenderGlyph(font, character, size, scale, style, glyph);
    if (font.m_ShouldRoundAdvanceValue)
        glyph.advance = std::floor(glyph.advance + 0.5f);

    // A glyph without a bitmap still gets a slot and a record. Later requests then find it and its
    // advance without rendering it again.
    int32_t w = glyph.bitmap ? glyph.width : 0;
    int32_t h = glyph.bitmap ? glyph.height : 0;
    dynamic_array<uint8_t> pixels(kMemFont);
    bool flipped = false;
    if (glyph.bitmap)
    {
        pixels.resize_uninitialized(size_t(w) * size_t(h));
        const int32_t pitch = glyph.pitch;
        // With a negative pitch the rows lie bottom first in memory, so row 0 is read from the
        // last one. The lambda captures h by reference, so it must be used before the swap of w
        // and h below.
        auto source = [&](int32_t x, int32_t y) {
            const uint8_t* row = pitch >= 0 ? glyph.bitmap + size_t(y) * size_t(pitch) : glyph.bitmap + size_t(h - 1 - y) * size_t(-pitch);
            return row[x];
        };
        // Only glyphs wider than tall are turned, so no stored bitmap is wider than it is tall.
        // For a 3 × 2 bitmap, pixel (0, 0) goes to index 5, (0, 1) to 4 and (2, 0) to 1, giving an
        // image 2 wide and 3 tall.
        if (w > h)
        {
            // Stored turned: pixel (x, y) goes to index h × (w − x) − 1 − y.
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    pixels[size_t(h) * size_t(w - x) - 1 - size_t(y)] = source(x, y);
            std::swap(w, h);
            flipped = true;
        }
        else
        {
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    pixels[size_t(y) * size_t(w) + size_t(x)] = source(x, y);
        }
    }

    const int32_t p = font.m_CharacterPadding;
    // Padding is counted in texels, and dividing by the scale brings it to the units of the quad.
    // With padding 1 and scale 2 the quad grows by 0.5 on each side. Its height is negative, so
    // subtracting makes it taller.
    const float ps = float(p) / scale;
    Rectf vert(glyph.vert.x - ps, glyph.vert.y + ps, glyph.vert.width + 2.0f * ps, glyph.vert.height - 2.0f * ps);

    PackedRect slot{};
    // Padding is reserved on both sides, spacing only once. A glyph 10 wide with padding 1 and
    // spacing 1 takes 13 texels, of which the uv rectangle covers 12; the last keeps neighbours
    // apart.
    if (!PlaceSlot(font, w + font.m_CharacterSpacing + 2 * p, h + font.m_CharacterSpacing + 2 * p, slot))
        return false;
    // Regions are numbered row by row across the texture. With regions of 256 in a texture 512
    // wide, region 3 starts at x = 768 % 512 = 256 and y = (768 / 512) × 256 = 256.
    const uint32_t s = font.m_RegionSize, k = font.m_RegionIndex;
    const int32_t x = slot.x + int32_t((k * s) % font.m_TextureWidth);
    const int32_t y = slot.y + int32_t(((k * s) / font.m_TextureWidth) * s);
    if (!pixels.empty())
        WriteTexels(texture, pixels.data(), x + p, y + p, w, h);

    const float width = float(font.m_TextureWidth), height = float(font.m_TextureHeight);
    CharacterInfo info;
    info.index = font.GetCharacterIndex(character);
    // The rectangle starts at the slot's far y edge and has a negative height, matching the sign
    // of the quad's height. For a turned glyph, w and h are already the swapped, stored sizes.
    info.uv = Rectf(float(x) / width, float(y + h + 2 * p) / height, float(w + 2 * p) / width, -float(h + 2 * p) / height);
    info.vert = vert;
    info.advance = glyph.advance;
    info.flipped = flipped;
    info.size = size;
    info.scale = scale;
    info.lastUsedInFrame = CurrentFontFrame();
    // The key the request asked for: the default style is not part of it.
    info.style = style & ~int32_t(font.m_DefaultStyle);
    font.AddCharacterInfo(info);
    return true;
}

// Doubles the shorter side, or the height when both are equal: 256 × 256, then 256 × 512, then 512
// × 512. Regions grow to hold about four glyphs across, so size 40 asks for 160 and gets 256,
// capped at the width. Only the font's fields change here; ResetCachedTexture must follow to give
// the texture that size.
void GrowTexture(FontImpl& font, int32_t glyphSize)
{
    if (font.m_TextureWidth < font.m_TextureHeight)
        font.m_TextureWidth *= 2;
    else
        font.m_TextureHeight *= 2;
    const uint32_t wanted = NextPowerOfTwo(uint32_t(std::max(4 * glyphSize, 1)));
    font.m_RegionSize = std::min(font.m_TextureWidth, std::max(font.m_RegionSize, wanted));
}

void CollectNeededGlyphs(const FontImpl& font, const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                         const RichTextTag* tags, size_t tagCount, float scale, NeededGlyphs& needed)
{
    struct Format
    {
        int32_t style;
        int32_t size;
    };
    // Without tags a single pass is enough. The request size is computed once, and the small table
    // of indices filters most repeats before a key is even built.
    if (!tags || tagCount == 0)
    {
        // One format for the whole text: keys differ by index alone, and
        // repeats of recent indices skip the key set.
        const int32_t requestSize = font.RequestSize(size);
        // Wider than any index, so no index matches an empty slot.
        uint64_t recentIndex[256];
        std::fill(std::begin(recentIndex), std::end(recentIndex), ~uint64_t(0));
        // Read once: adding a key could otherwise be taken to change them.
        const int32_t convertCase = font.m_ConvertCase, startOffset = font.m_AsciiStartOffset;
        const auto collect = [&](auto indexOf) {
            for (int32_t i = 0; i < count; ++i)
            {
                const uint32_t index = indexOf(characters[i]);
                if (recentIndex[index & 255u] == uint64_t(index))
                    continue;
                recentIndex[index & 255u] = index;
                needed.Add(NeededGlyph{index, requestSize, style, scale});
            }
        };
        // Dynamic fonts convert no case: the loop for them leaves the test out.
        if (convertCase == 1 || convertCase == 2)
            collect([&](uint16_t c) { return FontImpl::CharacterIndexWith(convertCase, startOffset, c); });
        else
            collect([&](uint16_t c) { return FontImpl::CharacterIndexWith(0, startOffset, c); });
        return;
    }
    // The stack holds the formats of the open tags above the request's own. Tags must come sorted
    // by start, since nextTag only moves forward.
    dynamic_array<Format> stack(kMemTempAlloc);
    stack.push_back(Format{style, size});
    size_t nextTag = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        bool insideTag = false;
        while (tags && nextTag < tagCount && tags[nextTag].start <= i)
        {
            const RichTextTag& tag = tags[nextTag++];
            // A closing tag undoes the latest opening one, whatever its kind. The bottom entry is
            // never popped, so surplus closing tags fall back to the requested format.
            if (tag.flags & kTagClosing)
            {
                if (stack.size() > 1)
                    stack.pop_back();
            }
            else
            {
                Format top = stack.back();
                top.style |= int32_t(tag.flags & (kTagBold | kTagItalic));
                if (tag.flags & kTagSize)
                    top.size = tag.size;
                stack.push_back(top);
            }
            // Moves to the tag's last character, so the loop's increment lands just after it and
            // the markup itself asks for no glyphs. In "<b>hi</b>" the first tag sets i to 2, and
            // collecting starts with "h" at 3, in bold.
            if (i < tag.start + tag.length)
            {
                insideTag = true;
                i = tag.start + tag.length - 1;
            }
        }
        if (insideTag)
            continue;
        const Format& top = stack.back();
        needed.Add(NeededGlyph{font.GetCharacterIndex(characters[i]), font.RequestSize(top.size), top.style, scale});
    }
}

void NotifyTextureRebuilt(FontImpl& font)
{
    // The guard is raised while text is flushed. Should that lead to another rebuild of the same
    // font, the inner call still sees a nonzero guard and skips the callback, so the outermost
    // call alone reports.
    ++font.m_RebuildGuard;
    FontChanged();
    --font.m_RebuildGuard;
    if (font.m_RebuildGuard == 0 && gTextureRebuiltCallback)
        gTextureRebuiltCallback(font.GetOwner());
}
} // namespace

int32_t GetDynamicFontTextureLimit()
{
    const int32_t device = gTextureLimitOverride > 0 ? gTextureLimitOverride : GetGraphicsCaps().maxTextureSize;
    return std::min(device, kDynamicFontMaxTextureSize);
}

void SetDynamicFontTextureLimitOverrideForTests(int32_t maximum)
{
    gTextureLimitOverride = maximum;
}

void SetFontTextureRebuiltCallback(FontTextureRebuiltCallback callback)
{
    gTextureRebuiltCallback = callback;
}

// Gives the texture the size held in the font's fields and empties it, along with all glyph
// records and the packing state. False means the font has no usable texture of that size.
bool ResetCachedTexture(FontImpl& font)
{
    const uint32_t limit = uint32_t(std::max(GetDynamicFontTextureLimit(), 1));
    if (font.m_TextureWidth > limit || font.m_TextureHeight > limit)
    {
        char message[512];
        snprintf(message, sizeof(message),
                 "Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single texture (max size "
                 "%i). Try using less text or a smaller font size.",
                 font.GetOwner().GetName(), int(limit));
        LogEntry entry = MakeLogEntry(message, kLogModeError, kTextureSourceFile, __LINE__);
        entry.instanceID = font.GetOwner().GetInstanceID();
        SubmitLogEntry(entry);
        // The size fields return to the limit, so a later reset is not refused again for the size
        // that failed here. The existing records and packing stay as they were.
        font.m_TextureWidth = font.m_TextureHeight = limit;
        return false;
    }
    // The records hold uv rectangles into the old image, so they go before the storage is
    // replaced.
    font.ClearCharacterInfos();
    Texture2D* texture = FontTexture(font);
    if (!texture)
        return false;
    const int32_t width = int32_t(font.m_TextureWidth), height = int32_t(font.m_TextureHeight);
    if (!texture->InitializeStorage(width, height, kTexFormatAlpha8, 0, 1, 1))
        return false;
    // WriteTexels fills only the glyph bitmaps, so the padding and spacing around them keep the
    // zeros set here.
    if (SharedTextureData* data = texture->GetPrivatePixelData())
        std::fill(data->data.begin(), data->data.end(), uint8_t(0));
    if (IsGfxDeviceCreated())
        texture->UploadWithoutMipRebuild();
    RestartPacking(font);
    font.m_RegionIndex = 0;
    // A region starts at no less than eight times the font size, rounded up: size 20 asks for 160
    // and gets 256. A larger region chosen by GrowTexture is kept, but none is wider than the
    // texture.
    const uint32_t wanted = NextPowerOfTwo(uint32_t(std::max(8 * font.GetOwner().GetFontSize(), 1)));
    font.m_RegionSize = std::min(font.m_TextureWidth, std::max(font.m_RegionSize, wanted));
    return true;
}

// Makes sure every glyph of the text is in the texture. Each pass looks up or adds the needed
// keys; when one does not fit, the texture is rebuilt and the pass starts over, since the reset
// dropped all records. Every failure after the first doubles a side, so the loop ends with success
// or at the size limit.
bool RequestCharactersInTexture(FontImpl& font, const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                                const RichTextTag* tags, size_t tagCount, float scale)
{
    if (!font.IsDynamic())
        return true;
    Texture2D* texture = FontTexture(font);
    if (!texture || texture->GetDataWidth() != int32_t(font.m_TextureWidth) ||
        texture->GetDataHeight() != int32_t(font.m_TextureHeight))
    {
        if (!ResetCachedTexture(font))
            return false;
        texture = FontTexture(font);
    }
    NeededGlyphs needed;
    needed.keys.reserve(64);
    CollectNeededGlyphs(font, characters, count, size, style, tags, tagCount, scale, needed);

    bool rebuilt = false;
    bool failedBefore = false;
    for (;;)
    {
        bool passFailed = false;
        for (const NeededGlyph& key : needed.keys)
        {
            // Turns the index back into a character; control characters below 32 get no glyph.
            const uint32_t character = uint16_t(key.index + uint32_t(font.m_AsciiStartOffset));
            if (character < 32)
                continue;
            if (CharacterInfo* found = font.FindCharacter(key.index, key.size, key.style, key.scale))
            {
                // The frame stamp marks the glyph as in use, so a rebuild later in this frame
                // carries it over.
                found->lastUsedInFrame = CurrentFontFrame();
                continue;
            }
            if (AddCharacterToTexture(font, *texture, character, key.size, key.style, key.scale))
                continue;
            passFailed = true;
            break;
        }
        if (!passFailed)
            break;

        const uint32_t limit = uint32_t(std::max(GetDynamicFontTextureLimit(), 1));
        if (!failedBefore)
        {
            failedBefore = true;
            double used = 0.0;
            const int32_t frame = CurrentFontFrame();
            // Glyphs already used this frame join the request, because text made earlier in the
            // frame still needs them. This must precede the reset, which clears the lookup set.
            // Glyphs from older frames are dropped, so a rebuild can succeed without growing.
            for (const CharacterInfo& info : font.GetLookupSet())
            {
                used += double(info.size) * double(info.size);
                if (info.lastUsedInFrame == frame)
                    needed.Add(NeededGlyph{info.index, info.size, info.style, info.scale});
            }
            const double area = double(font.m_TextureWidth) * double(font.m_TextureHeight);
            // Density is the sum of squared sizes per texel achieved so far. If the old glyphs sum
            // to 32768 in 256 × 256, it is 0.5; a need of 40000 then asks for 40000 / 0.5 × 1.1 =
            // 88000 texels, and the texture grows to 256 × 512. With nothing to measure, 2 is
            // assumed.
            const double density = font.GetLookupSet().empty() || used < 1.0 ? 2.0 : used / area;
            const double wanted = std::floor(needed.sizeSquaredSum / density * 1.1 + 0.5);
            // Stops once a side passes the limit: the reset reports it.
            while (double(font.m_TextureWidth) * double(font.m_TextureHeight) < wanted && font.m_TextureWidth <= limit &&
                   font.m_TextureHeight <= limit)
                GrowTexture(font, SaturatingFloatToInt(std::floor(float(needed.maxSize) * scale + 0.5f)));
        }
        else
        {
            GrowTexture(font, SaturatingFloatToInt(std::floor(float(needed.maxSize) * scale + 0.5f)));
        }
        if (!ResetCachedTexture(font))
            return false;
        texture = FontTexture(font);
        rebuilt = true;
    }
    // Listeners are told once, after all glyphs are in place, however many rebuilds the request
    // took.
    if (rebuilt)
        NotifyTextureRebuilt(font);
    return true;
}

// Takes no font: a change to any one of them flushes the generator as a whole.
void FontChanged()
{
    TextMeshGenerator::Flush();
}

// Empties every dynamic font's texture at its current size; glyphs return as text requests them.
// The flush runs once, after the last reset, and the rebuilt callback is not called.
void RebuildAllFontTextures()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    Object::FindObjectsOfType(Font::GetClassType(), fonts);
    for (Object* object : fonts)
    {
        FontImpl& font = static_cast<Font*>(object)->GetImpl();
        if (font.IsDynamic())
            ResetCachedTexture(font);
    }
    FontChanged();
}
} // namespace TextRendering
