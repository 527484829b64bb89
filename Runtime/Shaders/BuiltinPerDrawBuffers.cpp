/*
 * Recognises per-draw shader constants by name and works out where each group of them sits in a
 * sub-shader's buffer. PerDrawLayoutBuilder expects SetBufferSize first, then AddValue for the
 * values, then Finish and last CopyTo. AddValue checks one value and marks its bytes in a map;
 * Finish reads the marks back and turns them into one offset and size per group. The group table
 * drives both steps, so changing an entry changes name lookup and expected layout together. A
 * separate fixed table supplies the stereo buffer names and sizes.
 */
#include "Runtime/Shaders/BuiltinPerDrawBuffers.h"
#include <cstring>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char kPerDrawBufferName[] = "QuarnPerDraw";
// Group numbers run from 0 to 9, so this mark cannot be mistaken for one.
constexpr uint8_t kUnusedByte = 0xFF;
constexpr int32_t kFullFloat = 0;
constexpr int32_t kHalfFloat = 3;

struct PerDrawEntry
{
    const char* name;
    int32_t vectorCount;
    // Whether the value may be stored as 8-byte vectors; otherwise each vector must take 16 bytes.
    bool halfAllowed;
};

struct PerDrawGroup
{
    const PerDrawEntry* entries;
    int32_t count;
};

// The order inside a group is its memory order: Finish adds up the entries before a value to find
// where the group starts, so moving an entry changes the expected layout.
const PerDrawEntry kGroup0[] = {
    {"quarn_ObjectToWorld", 4, false}, {"quarn_WorldToObject", 4, false}, {"quarn_LODFade", 1, false}, {"quarn_WorldTransformParams", 1, true}};
const PerDrawEntry kGroup1[] = {{"quarn_RenderingLayer", 1, false}};
const PerDrawEntry kGroup2[] = {{"quarn_LightmapST", 1, false}, {"quarn_DynamicLightmapST", 1, false}};
const PerDrawEntry kGroup3[] = {{"quarn_SHAr", 1, true}, {"quarn_SHAg", 1, true}, {"quarn_SHAb", 1, true}, {"quarn_SHBr", 1, true},
                                {"quarn_SHBg", 1, true}, {"quarn_SHBb", 1, true}, {"quarn_SHC", 1, true}};
const PerDrawEntry kGroup4[] = {{"quarn_ProbeVolumeParams", 1, false},
                                {"quarn_ProbeVolumeWorldToObject", 4, false},
                                {"quarn_ProbeVolumeSizeInv", 1, false},
                                {"quarn_ProbeVolumeMin", 1, false}};
const PerDrawEntry kGroup5[] = {{"quarn_ProbesOcclusion", 1, false}};
const PerDrawEntry kGroup6[] = {{"quarn_MatrixPreviousM", 4, false}, {"quarn_MatrixPreviousMI", 4, false}, {"quarn_MotionVectorsParams", 1, false}};
const PerDrawEntry kGroup7[] = {{"quarn_SpecCube0_HDR", 1, true}};
const PerDrawEntry kGroup8[] = {{"quarn_SpecCube1_HDR", 1, true}};
const PerDrawEntry kGroup9[] = {{"quarn_LightData", 1, true}, {"quarn_LightIndices", 2, true}};

template <size_t N>
constexpr PerDrawGroup Group(const PerDrawEntry (&entries)[N])
{
    return {entries, static_cast<int32_t>(N)};
}
// The position in this array is the group number, used in the byte map and as the bit in
// groupMask.
const PerDrawGroup kPerDrawGroups[kPerDrawGroupCount] = {Group(kGroup0), Group(kGroup1), Group(kGroup2), Group(kGroup3), Group(kGroup4),
                                                         Group(kGroup5), Group(kGroup6), Group(kGroup7), Group(kGroup8), Group(kGroup9)};

// Writes group and entry only on a match, so they mean nothing after false.
bool FindEntryByText(const char* name, int32_t& group, int32_t& entry)
{
    if (!name)
        return false;
    for (int32_t g = 0; g < kPerDrawGroupCount; ++g)
    {
        for (int32_t e = 0; e < kPerDrawGroups[g].count; ++e)
        {
            if (StrICmp(kPerDrawGroups[g].entries[e].name, name) == 0)
            {
                group = g;
                entry = e;
                return true;
            }
        }
    }
    return false;
}

// Entries keep size 0 until InitStereoConstantBufferNames has run.
StereoConstantBufferName gStereoBufferNames[kStereoConstantBufferCount];

void InitStereoConstantBufferNamesCallback(void*)
{
    InitStereoConstantBufferNames();
}
} // namespace

bool IsBuiltinPerDrawPropertyName(const char* name)
{
    int32_t group = 0;
    int32_t entry = 0;
    return FindEntryByText(name, group, entry);
}

bool FindBuiltinPerDrawEntry(FastPropertyName name, int32_t& group, int32_t& entry)
{
    return name.IsValid() && FindEntryByText(name.GetName(), group, entry);
}

void PerDrawLayout::Reset()
{
    groupMask = 0;
    // -1 tells a layout that was never filled from one of size 0, which CopyTo can deliver.
    bufferSize = -1;
    for (int g = 0; g < kPerDrawGroupCount; ++g)
    {
        groupOffset[g] = -1;
        groupSize[g] = 0;
    }
    usesHalfPrecision = false;
}

PerDrawLayoutBuilder::PerDrawLayoutBuilder()
{
    for (int g = 0; g < kPerDrawGroupCount; ++g)
    {
        m_GroupOffset[g] = -1;
        m_GroupSize[g] = 0;
    }
}

void PerDrawLayoutBuilder::SetError(int32_t code, const char* property)
{
    m_ErrorCode = code;
    m_ErrorProperty = property ? property : "";
}

void PerDrawLayoutBuilder::SetBufferSize(int32_t size)
{
    // A first size of zero or less leaves the map empty, so the next call may still set it. Once
    // the size is above zero, later calls must give the same one.
    if (m_BufferSize == 0 && m_ByteMap.empty())
    {
        m_BufferSize = size > 0 ? size : 0;
        m_ByteMap.resize_filled(static_cast<size_t>(m_BufferSize) * 2, kUnusedByte);
        return;
    }
    if (size != m_BufferSize && m_ErrorCode == 0)
        SetError(kPerDrawSizeMismatch, "");
}

void PerDrawLayoutBuilder::AddValue(const GpuValueParameter& value)
{
    if (m_ErrorCode != 0)
        return;
    FastPropertyName name;
    name.index = value.name;
    const char* text = name.GetName();
    // Type and column count are tested before the name, so a value outside the ten groups can
    // raise these two errors as well.
    if (value.type != kFullFloat && value.type != kHalfFloat)
        return SetError(kPerDrawBadType, text);
    if (value.columns < 3)
        return SetError(kPerDrawFewColumns, text);
    int32_t group = 0;
    int32_t entry = 0;
    if (!FindBuiltinPerDrawEntry(name, group, entry))
        return;
    const PerDrawEntry& info = kPerDrawGroups[group].entries[entry];
    const bool half = value.type == kHalfFloat;
    if (half && !info.halfAllowed)
        return SetError(kPerDrawHalfNotAllowed, text);
    // Entries that must be full say nothing about the shader's choice of precision, so only the
    // others count for the mixed-precision test in Finish.
    if (info.halfAllowed)
        ++(half ? m_HalfCount : m_FullCount);
    if (value.index % (half ? 8 : 16) != 0)
        return SetError(half ? kPerDrawHalfMisaligned : kPerDrawFullMisaligned, text);
    // The 64-bit sum keeps index + length from overflowing. A full quarn_ObjectToWorld at 0 covers
    // 4 * 16 = 64 bytes, 0 to 63.
    const int64_t length = int64_t(info.vectorCount) * (half ? 8 : 16);
    if (value.index < 0 || value.index + length > m_BufferSize)
        return SetError(kPerDrawPastBufferEnd, text);
    for (int64_t at = value.index; at < value.index + length; ++at)
    {
        uint8_t* mark = &m_ByteMap[static_cast<size_t>(at) * 2];
        // Marking a byte again for the same group is accepted, since several variants can declare
        // the same value.
        if (mark[0] != kUnusedByte && mark[0] != group)
            return SetError(kPerDrawOverlap, text);
        mark[0] = static_cast<uint8_t>(group);
        mark[1] = static_cast<uint8_t>(entry);
    }
}

void PerDrawLayoutBuilder::Finish()
{
    if (m_HalfCount > 0 && m_FullCount > 0 && m_ErrorCode == 0)
        SetError(kPerDrawMixedPrecision, kPerDrawBufferName);
    const bool halfSeen = m_HalfCount > 0;
    // The scan goes upwards, so a group is placed by its lowest marked byte and skipped once its
    // bit is set.
    for (int32_t at = 0; at < m_BufferSize; ++at)
    {
        const uint8_t group = m_ByteMap[static_cast<size_t>(at) * 2];
        if (group == kUnusedByte || (m_GroupMask & (1u << group)) != 0)
            continue;
        const uint8_t entry = m_ByteMap[static_cast<size_t>(at) * 2 + 1];
        const PerDrawGroup& info = kPerDrawGroups[group];
        int32_t size = 0;
        int32_t entryOffset = 0;
        // Sums the whole group, declared or not, for its size and for the distance from its start
        // to this entry. With a full-precision quarn_SHAb at 192, entry 2 lies 32 bytes in, so the
        // group starts at 160 and takes 7 * 16 = 112 bytes.
        for (int32_t e = 0; e < info.count; ++e)
        {
            const int32_t bytes = info.entries[e].vectorCount * (halfSeen && info.entries[e].halfAllowed ? 8 : 16);
            if (e < entry)
                entryOffset += bytes;
            size += bytes;
        }
        const int32_t start = at - entryOffset;
        // The complete group must fit, even when the shader declares only some of its entries.
        if (start < 0 || start + size > m_BufferSize)
            return SetError(kPerDrawOverlap, kPerDrawBufferName);
        for (int32_t b = start; b < start + size; ++b)
        {
            // Unmarked bytes inside the range are accepted, because a shader need not declare
            // every entry of a group.
            const uint8_t other = m_ByteMap[static_cast<size_t>(b) * 2];
            if (other != kUnusedByte && other != group)
                return SetError(kPerDrawOverlap, kPerDrawBufferName);
        }
        m_GroupMask |= 1u << group;
        m_GroupOffset[group] = start;
        m_GroupSize[group] = size;
    }
}

// The error code is not part of the layout, so a caller has to ask GetErrorCode as well.
void PerDrawLayoutBuilder::CopyTo(PerDrawLayout& layout) const
{
    layout.groupMask = m_GroupMask;
    layout.bufferSize = m_BufferSize;
    for (int g = 0; g < kPerDrawGroupCount; ++g)
    {
        layout.groupOffset[g] = m_GroupOffset[g];
        layout.groupSize[g] = m_GroupSize[g];
    }
    layout.usesHalfPrecision = m_HalfCount > 0;
}

void InitStereoConstantBufferNames()
{
    static const struct
    {
        const char* name;
        int32_t size;
    } kStereoBuffers[kStereoConstantBufferCount] = {
        {"QuarnStereoGlobals", 1088}, {"QuarnStereoGlobals_LeftRight", 1088}, {"QuarnStereoEyeIndex", 16},
        {"QuarnEyeIndex_Left", 16},   {"QuarnEyeIndex_Right", 16},            {"QuarnStereoEyeIndices", 32},
        {"QuarnStereoEyeIndices_LeftRight", 32}, {"QuarnDrawCallInfo", 16},
    };
    for (int i = 0; i < kStereoConstantBufferCount; ++i)
    {
        gStereoBufferNames[i].name.Init(kStereoBuffers[i].name);
        gStereoBufferNames[i].size = kStereoBuffers[i].size;
    }
}

const StereoConstantBufferName* GetStereoConstantBufferNames()
{
    return gStereoBufferNames;
}

static StaticInitCleanupEntry gStereoConstantBufferNamesStaticInit(&InitStereoConstantBufferNamesCallback, nullptr, 1);
