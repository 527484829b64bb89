/*
 * Splits one GLSL text into a source per shader stage and makes small edits to such sources as
 * plain strings, without parsing them. No state is kept between calls; what one step finds, the
 * caller carries to the next, as with the positions that FindGlslInstancingMacros collects for
 * WriteGlslInstancingArraySize. Most edits overwrite characters one for one, so offsets stay
 * valid. RemoveGlslExtensionLine shortens the text, so positions must be collected after it.
 */
#include "Runtime/GfxDevice/opengles/GlslSourceGLES.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Runtime/GfxDevice/ShaderSourceHelpers.h"

namespace
{
// The order sets the index of each stage in the array that SplitGlslStages fills.
const char* const kStageNames[kGlslStageCount] = {"VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN"};
const char kInstancingMacro[] = "QUARN_RUNTIME_INSTANCING_ARRAY_SIZE";
static_assert(sizeof(kInstancingMacro) - 1 == kGlslInstancingMacroLength);
const char kHighPrecisionTest[] = "#ifdef GL_FRAGMENT_PRECISION_HIGH";
// Padded with spaces to the length of the test it replaces, which the assertion below enforces; a
// different length would overwrite following text or leave a remnant.
const char kHighPrecisionAlways[] = "#if 1                            ";
static_assert(sizeof(kHighPrecisionTest) == sizeof(kHighPrecisionAlways));

bool IsTrimmed(char c)
{
    return c == ' ' || c == '\n' || c == '\t';
}

// Text made of blanks alone brings first up to last and gives an empty string. A carriage return
// is not trimmed.
core::string Trimmed(const core::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsTrimmed(text[first]))
        ++first;
    while (last > first && IsTrimmed(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}
} // namespace

// Both spellings of an attribute share one location, so either kind of source binds to the same
// slot. Texture coordinate n sits at 4 + n: in_TEXCOORD3 is 7.
const GlslVertexAttributeGLES kGlslVertexAttributes[kGlslVertexAttributeCount] = {
    {"_glesVertex", 0},          {"in_POSITION0", 0},      {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},          {"in_NORMAL0", 1},        {"_glesTANGENT", 2},         {"in_TANGENT0", 2},
    {"_glesColor", 3},           {"in_COLOR0", 3},         {"_glesMultiTexCoord0", 4},  {"in_TEXCOORD0", 4},
    {"_glesMultiTexCoord1", 5},  {"in_TEXCOORD1", 5},      {"_glesMultiTexCoord2", 6},  {"in_TEXCOORD2", 6},
    {"_glesMultiTexCoord3", 7},  {"in_TEXCOORD3", 7},      {"_glesMultiTexCoord4", 8},  {"in_TEXCOORD4", 8},
    {"_glesMultiTexCoord5", 9},  {"in_TEXCOORD5", 9},      {"_glesMultiTexCoord6", 10}, {"in_TEXCOORD6", 10},
    {"_glesMultiTexCoord7", 11}, {"in_TEXCOORD7", 11},     {"_glesBLENDWEIGHTS", 12},   {"in_BLENDWEIGHTS0", 12},
    {"_glesBLENDINDICES", 13},   {"in_BLENDINDICES0", 13},
};

void SplitGlslStages(const char* text, core::string (&stages)[kGlslStageCount])
{
    core::string common(text ? text : "", kMemGfxDevice);
    core::string blocks[kGlslStageCount];
    // Each pass searches what the previous one left over, so common ends up without any stage's
    // block. That is why joining waits for a second loop.
    for (int32_t stage = 0; stage < kGlslStageCount; ++stage)
    {
        core::string remainder(kMemGfxDevice);
        blocks[stage] = ExtractShaderStageSource(kStageNames[stage], common, &remainder);
        common = remainder;
    }
    for (int32_t stage = 0; stage < kGlslStageCount; ++stage)
    {
        core::string joined(kMemGfxDevice);
        // A block under 3 characters counts as absent and gets no common text; otherwise a missing
        // stage would look like a source.
        if (blocks[stage].size() >= 3)
        {
            joined = common;
            joined += blocks[stage];
        }
        else
            joined = blocks[stage];
        stages[stage] = Trimmed(joined);
    }
}

bool FindGlslInstancingMacros(const core::string& stage, dynamic_array<uint32_t>& positions)
{
    positions.clear();
    int32_t seen = 0;
    for (size_t at = stage.find(kInstancingMacro); at != core::string::npos; at = stage.find(kInstancingMacro, at + kGlslInstancingMacroLength))
    {
        // The first two occurrences are counted but not recorded, so they keep the macro's name.
        // Four occurrences give two positions, and one or two give true with an empty list.
        if (++seen > 2)
            positions.push_back(static_cast<uint32_t>(at));
    }
    return seen > 0;
}

void WriteGlslInstancingArraySize(core::string& stage, const dynamic_array<uint32_t>& positions, int32_t arraySize)
{
    char padded[kGlslInstancingMacroLength + 1];
    // Left-aligned and padded to 35 characters, the macro's length, so 64 becomes "64" and 33
    // spaces and the text after it does not move.
    std::snprintf(padded, sizeof(padded), "%-35d", arraySize);
    for (uint32_t at : positions)
    {
        if (at + kGlslInstancingMacroLength <= stage.size())
            std::memcpy(stage.data() + at, padded, kGlslInstancingMacroLength);
    }
}

bool SwitchGlslDefine(core::string& text, const char* line, char value)
{
    const size_t at = text.find(line);
    if (at == core::string::npos)
        return false;
    // Replaces the last character of the first match: "#define X 0" with '1' becomes "#define X
    // 1".
    text.data()[at + std::strlen(line) - 1] = value;
    return true;
}

void PatchGlslVersionLine(core::string& text, int32_t major, int32_t minor)
{
    static const char kVersion[] = "#version ";
    const size_t at = text.find(kVersion);
    const size_t digits = at + sizeof(kVersion) - 1;
    if (at == core::string::npos || digits + 2 > text.size())
        return;
    // Version 100 is left alone. Otherwise two digits change and the third stays: 300 with major 3
    // and minor 1 becomes 310.
    if (text.size() >= digits + 3 && std::strncmp(text.c_str() + digits, "100", 3) == 0)
        return;
    text.data()[digits] = static_cast<char>('0' + major % 10);
    text.data()[digits + 1] = static_cast<char>('0' + minor % 10);
}

void RemoveGlslExtensionLine(core::string& text, const char* extension)
{
    for (size_t at = text.find("#extension"); at != core::string::npos; at = text.find("#extension", at + 1))
    {
        size_t end = text.find('\n', at);
        if (end == core::string::npos)
            end = text.size();
        const size_t named = text.find(extension, at);
        // The name has to lie on the directive's own line; a later mention does not count.
        if (named != core::string::npos && named < end)
        {
            // The line break stays, so the lines below keep their numbers.
            text.erase(at, end - at);
            return;
        }
    }
}

void ForceGlslHighFragmentPrecision(core::string& text)
{
    const size_t at = text.find(kHighPrecisionTest);
    if (at != core::string::npos)
        std::memcpy(text.data() + at, kHighPrecisionAlways, sizeof(kHighPrecisionAlways) - 1);
}

uint32_t ReadGlslClipDistanceMask(const core::string& vertex)
{
    static const char kClipDistances[] = "HLSLcc_ClipDistances_";
    uint32_t mask = 0;
    for (size_t at = vertex.find(kClipDistances); at != core::string::npos; at = vertex.find(kClipDistances, at + 1))
    {
        // Decimal digits as atoi reads them, saturated: the text is the content's.
        uint64_t number = 0;
        for (const char* digit = vertex.c_str() + at + sizeof(kClipDistances) - 1; *digit >= '0' && *digit <= '9'; ++digit)
            number = std::min<uint64_t>(number * 10 + static_cast<uint64_t>(*digit - '0'), 0xFFFFFFFFu);
        // The numbers are masks and are merged: suffixes 5 and 2 give 7. A suffix without digits
        // adds nothing.
        mask |= static_cast<uint32_t>(number);
    }
    return mask;
}
