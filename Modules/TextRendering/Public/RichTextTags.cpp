/*
 * Turns UTF-16 text into tag records and link ranges in one scan from left to right. At a '<' the
 * scan looks the name up in kTagNames, reads the value or attributes that name takes, appends a
 * record and goes on behind the tag; a '<' without a known name stays ordinary text. When the scan
 * is done, TagsBalance checks the nesting, and one mismatch empties both outputs. The two
 * saturating conversions also serve the generator and the layout, so they accept input far outside
 * the int range.
 */
#include "Modules/TextRendering/Public/RichTextTags.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/ColorConversion.h"

namespace TextRendering
{
namespace
{
struct TagName
{
    const char* name;
    uint32_t kind;
};
// These values index kTagNames, so both lists must keep the same order. kNameX to kNameHeight must
// also stay adjacent, because the code tests and indexes them as one block.
enum TagNameIndex
{
    kNameBold,
    kNameItalic,
    kNameColor,
    kNameSize,
    kNameMaterial,
    kNameQuad,
    kNameX,
    kNameY,
    kNameWidth,
    kNameHeight,
    kNameLink,
    kTagNameCount
};
const TagName kTagNames[kTagNameCount] = {{"b", kTagBold},   {"i", kTagItalic},    {"color", kTagColor}, {"size", kTagSize},
                                          {"material", kTagMaterial}, {"quad", kTagQuad}, {"x", 0},           {"y", 0},
                                          {"width", 0},  {"height", 0},        {"a", kTagColor}};

char LowByte(uint16_t unit)
{
    return static_cast<char>(unit & 0xFF);
}

// Folds A to Z after the high byte is dropped, so the unit 0x0142 compares as 'b'.
char FoldedLowByte(uint16_t unit)
{
    const char c = LowByte(unit);
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

bool IsBlank(uint16_t unit)
{
    return unit == ' ' || unit == '\t';
}

// Whether the name sits at p (case-folded low bytes).
bool NameAt(const uint16_t* text, int32_t length, int32_t p, const char* name)
{
    const int32_t n = int32_t(strlen(name));
    if (p + n > length)
        return false;
    for (int32_t i = 0; i < n; ++i)
    {
        if (FoldedLowByte(text[p + i]) != name[i])
            return false;
    }
    return true;
}

// The tag name at p with an acceptable follower, or -1.
int32_t MatchTagName(const uint16_t* text, int32_t length, int32_t p, bool closing)
{
    for (int32_t index = 0; index < kTagNameCount; ++index)
    {
        const char* name = kTagNames[index].name;
        if (!NameAt(text, length, p, name))
            continue;
        const int32_t after = p + int32_t(strlen(name));
        // A name that ends the text is no tag, which also keeps text[nameEnd] in ParseRichTextTags
        // within the text.
        if (after >= length)
            continue;
        // The follower tells a tag from a word that begins with its name: in <blue> the name b is
        // followed by l, so the search goes on.
        const uint16_t follower = text[after];
        if (follower == '>' || (follower == '=' && !closing) ||
            (IsBlank(follower) && (index == kNameQuad || index == kNameLink)))
            return index;
    }
    return -1;
}

int32_t FindChar(const uint16_t* text, int32_t length, int32_t from, uint16_t c)
{
    for (int32_t i = from; i < length; ++i)
    {
        if (text[i] == c)
            return i;
    }
    return length;
}

// Low bytes of [from, to), with matching quotes around a value longer than 2 removed.
core::string ValueText(const uint16_t* text, int32_t from, int32_t to)
{
    core::string value;
    for (int32_t i = from; i < to; ++i)
        value.push_back(LowByte(text[i]));
    if (value.size() > 2 && (value[0] == '"' || value[0] == '\'') && value[value.size() - 1] == value[0])
        value = value.substr(1, value.size() - 2);
    return value;
}

// Stores a value in the field its name selects. A colour that does not parse becomes white, a size
// or material without digits becomes 0, and a quad number that does not parse leaves the field's
// default.
void ApplyValue(RichTextTag& tag, int32_t nameIndex, const core::string& value)
{
    switch (nameIndex)
    {
    case kNameColor:
    {
        ColorRGBA color;
        tag.color = ParseHtmlColor(value, color) ? color : ColorRGBA(255, 255, 255, 255);
        break;
    }
    case kNameSize:
        tag.size = SaturatingStringToInt(value.c_str());
        break;
    case kNameMaterial:
        tag.material = SaturatingStringToInt(value.c_str());
        break;
    default:
    {
        float number = 0.0f;
        if (sscanf(value.c_str(), "%f", &number) != 1)
            break;
        // The order must match kNameX to kNameHeight: width is two past x and so lands in
        // quadWidth.
        float* fields[] = {&tag.quadX, &tag.quadY, &tag.quadWidth, &tag.quadHeight};
        if (nameIndex >= kNameX && nameIndex <= kNameHeight)
            *fields[nameIndex - kNameX] = number;
        break;
    }
    }
}

// Reads a quad's attributes from p up to ">"; returns the position of its last character.
int32_t ReadQuadAttributes(const uint16_t* text, int32_t length, int32_t p, RichTextTag& tag)
{
    // For " size=20 width=2>" the blank is skipped, size= gives tag.size 20 and sets kTagSize,
    // then width= gives quadWidth 2. Each turn moves p forward by at least one unit, so the loop
    // ends.
    while (p < length && text[p] != '>')
    {
        int32_t matched = -1;
        for (int32_t index = 0; index < kTagNameCount && matched < 0; ++index)
        {
            const char* name = kTagNames[index].name;
            const int32_t after = p + int32_t(strlen(name));
            if (NameAt(text, length, p, name) && after < length && text[after] == '=')
                matched = index;
        }
        if (matched < 0)
        {
            ++p;
            continue;
        }
        const int32_t from = p + int32_t(strlen(kTagNames[matched].name)) + 1;
        int32_t to = from;
        // A blank ends the value even between quotes.
        while (to < length && !IsBlank(text[to]) && text[to] != '>')
            ++to;
        const core::string value = ValueText(text, from, to);
        if (matched == kNameColor || matched == kNameSize || matched == kNameMaterial || (matched >= kNameX && matched <= kNameHeight))
        {
            ApplyValue(tag, matched, value);
            // These bits make the layout apply the value to the quad's own format. The four
            // geometry names have no bit and act through their fields.
            if (matched == kNameColor || matched == kNameSize || matched == kNameMaterial)
                tag.flags |= kTagNames[matched].kind;
        }
        p = to;
    }
    // Without a '>' the tag runs to the end of the text.
    return p < length ? p : length - 1;
}

// A closing record must match the innermost open tag: in <b><i></b> the stack top is italic when
// bold closes, so the check fails. Whole flag words are compared, so a quad and its closing record
// need the same bits.
bool TagsBalance(const dynamic_array<RichTextTag>& tags)
{
    dynamic_array<uint32_t> stack(kMemTempAlloc);
    for (const RichTextTag& tag : tags)
    {
        if ((tag.flags & kTagClosing) == 0)
        {
            stack.push_back(tag.flags);
            continue;
        }
        if (stack.empty() || stack.back() != (tag.flags & ~uint32_t(kTagClosing)))
            return false;
        stack.pop_back();
    }
    return stack.empty();
}
} // namespace

// Stops at the first character that is no digit: 12px gives 12.
int32_t SaturatingStringToInt(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t magnitude = 0;
    // The limit is one above the largest int so that -2147483648 survives; the final clamp brings
    // +2147483648 down to 2147483647. Capping at each digit keeps the int64 product from
    // overflowing on long input.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; *text >= '0' && *text <= '9'; ++text)
        magnitude = std::min<int64_t>(magnitude * 10 + (*text - '0'), kLimit);
    const int64_t value = negative ? -magnitude : magnitude;
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t SaturatingFloatToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // The range is tested before the cast, because converting a double outside the int range is
    // undefined.
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

void ParseRichTextTags(const uint16_t* text, int32_t length, dynamic_array<RichTextTag>& tags, dynamic_array<TextLinkRange>& links)
{
    tags.clear();
    links.clear();
    int32_t p = 0;
    while (p < length)
    {
        if (text[p] != '<' || p + 1 >= length)
        {
            ++p;
            continue;
        }
        const bool closing = text[p + 1] == '/';
        const int32_t nameAt = p + 1 + (closing ? 1 : 0);
        const int32_t nameIndex = MatchTagName(text, length, nameAt, closing);
        if (nameIndex < 0)
        {
            ++p;
            continue;
        }
        RichTextTag tag;
        tag.start = p;
        tag.flags = kTagNames[nameIndex].kind | (closing ? uint32_t(kTagClosing) : 0u);
        // A stand-alone <x> or <width> gets a bare closing flag. It matches no opening record, so
        // TagsBalance fails and the records are dropped.
        if (nameIndex >= kNameX && nameIndex <= kNameHeight)
            tag.flags = kTagClosing;
        const int32_t nameEnd = nameAt + int32_t(strlen(kTagNames[nameIndex].name));
        int32_t last = nameEnd;
        if (closing)
        {
            if (nameIndex == kNameLink && !links.empty())
                links.back().end = nameEnd;
        }
        else if (nameIndex == kNameColor || nameIndex == kNameSize || nameIndex == kNameMaterial)
        {
            const int32_t from = text[nameEnd] == '=' ? nameEnd + 1 : nameEnd;
            last = FindChar(text, length, nameEnd, '>');
            ApplyValue(tag, nameIndex, text[nameEnd] == '=' ? ValueText(text, from, last) : core::string());
        }
        else if (nameIndex == kNameLink)
        {
            // The range holds just the '<' until a closing a moves its end. The record carries
            // kTagColor, so the layout treats a link as blue text.
            links.push_back(TextLinkRange{p, p});
            tag.color = ColorRGBA(0, 0, 255, 255);
            last = FindChar(text, length, nameEnd, '>');
        }
        else if (nameIndex == kNameQuad)
        {
            last = ReadQuadAttributes(text, length, nameEnd, tag);
        }
        else if (nameIndex != kNameBold && nameIndex != kNameItalic)
        {
            last = FindChar(text, length, nameEnd, '>');
        }
        // FindChar returns length when there is no '>'; the tag then ends with the text.
        if (last >= length)
            last = length - 1;
        tag.length = last - tag.start + 1;
        tags.push_back(tag);
        if (nameIndex == kNameQuad && !closing)
        {
            // A quad has no content, so it closes at once. The copy is taken after the attributes
            // were read, which gives both records equal flags.
            RichTextTag implicitClose = tag;
            implicitClose.flags |= kTagClosing;
            implicitClose.length = 0;
            tags.push_back(implicitClose);
        }
        p = last + 1;
    }
    if (!TagsBalance(tags))
    {
        tags.clear();
        links.clear();
    }
}
} // namespace TextRendering
