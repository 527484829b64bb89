/*
 * Learns from a pass's instancing constant buffers where each per-instance member lives, and
 * answers questions about that layout. Initialize clears the old layout and works in a fixed
 * order: AddMember builds a list sorted by buffer and offset, FindContiguousGroups and the search
 * for each buffer's last member read that list, and with flexible sizing the instance limit
 * follows from those last members. The const queries only read the result, so their answers
 * describe a pass only after Initialize has run for it. BufferBytes turns a buffer's last member
 * into the size needed for a number of instances.
 */
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kInstancingBatcherFile = "Runtime/GfxDevice/InstancingBatcher";

void WarnInstancingLayout(const core::string& message, int line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kInstancingBatcherFile, line));
}

const char* PropertyNameOf(int32_t id)
{
    return PropertyNameFromID(ShaderPropertyID{id});
}

// The element type of a struct member's type code; false when instancing
// cannot supply it.
bool InstancedTypeOf(int32_t memberType, uint8_t& out)
{
    switch (memberType)
    {
    case GpuProgramParameters::kValueFloat:
        out = kInstancedFloat;
        return true;
    case GpuProgramParameters::kValueInt:
    case GpuProgramParameters::kValueUInt:
        out = kInstancedInt;
        return true;
    case GpuProgramParameters::kValueHalf:
        out = kInstancedHalf;
        return true;
    default:
        return false;
    }
}

// The first byte after the member in instance 0; instance k ends k strides later.
uint32_t PropertyEnd(const InstancedProperty& p)
{
    return p.offset + GetInstancedPropertyBytes(p);
}
} // namespace

InstancingBatcher::InstancingBatcher()
    : m_PropertyKinds(kMemRenderer), m_ConstantBuffers(kMemRenderer), m_LastProperty(kMemRenderer), m_Props(kMemRenderer)
{
}

// A member whose type instancing cannot supply is dropped without a warning. The built-in bit or
// the property kind is recorded only on a first insertion, so a member shared by several stages
// counts once.
void InstancingBatcher::AddMember(uint8_t buffer, int32_t memberName, int32_t memberType, int32_t rows, int32_t columns, int32_t offset,
                                  int32_t structSize)
{
    InstancedProperty p;
    uint8_t elementType = 0;
    if (!InstancedTypeOf(memberType, elementType))
        return;
    p.components = uint8_t(rows * columns);
    // The shape sits above the low four bits, which is why type >> 4 gives the kind further down.
    // One row of 4 columns is a vector, 4 rows of 4 columns a matrix, and a single value has
    // neither flag.
    p.type = uint8_t(elementType | (rows >= 2 ? kInstancedMatrix : columns == 1 ? 0 : kInstancedVector));
    // In a struct array the next instance is a whole struct away. A struct size of 0 means tightly
    // packed values, so a float4 gets a stride of 16.
    p.stride = uint16_t(structSize != 0 ? structSize : p.components * GetInstancedElementSize(p.type));
    p.offset = uint16_t(offset);
    p.buffer = buffer;
    p.name = memberName;
    for (int32_t b = 0; b < kInstancingBuiltinCount; ++b)
    {
        const InstancingBuiltin& builtin = GetInstancingBuiltin(b);
        if (builtin.arrayNameID == memberName)
        {
            // The program declares the array name, but the rest of the code looks the value up by
            // its source name.
            p.name = builtin.sourceNameID;
            p.builtin = uint8_t(b);
            break;
        }
    }
    // Sorted by buffer, then offset; the same place seen from another stage
    // is the same member.
    size_t at = 0;
    while (at < m_Props.size() && (m_Props[at].buffer < buffer || (m_Props[at].buffer == buffer && m_Props[at].offset < p.offset)))
        ++at;
    if (at < m_Props.size() && m_Props[at].buffer == buffer && m_Props[at].offset == p.offset)
        return;
    m_Props.insert(m_Props.begin() + at, p);
    // Built-ins are not entered in m_PropertyKinds here, so a property block is not tested against
    // them unless the pass also reads that name as a plain value.
    if (p.builtin != kInstancingNotBuiltin)
        m_BuiltinMask |= 1u << p.builtin;
    else
        m_PropertyKinds.push_back({p.name, uint32_t(p.type >> 4)});
}

// Makes one pass over the sorted list. A match sets the bit of the group's first built-in and
// skips the whole group; a mismatch advances by one member only, because a group can still begin
// at the next one.
void InstancingBatcher::FindContiguousGroups()
{
    for (size_t j = 0; j < m_Props.size();)
    {
        const InstancedProperty& first = m_Props[j];
        const uint32_t groupSize = first.builtin != kInstancingNotBuiltin ? GetInstancingBuiltin(first.builtin).groupSize : 0;
        // The second test keeps every m_Props[j + i] below within the list.
        if (groupSize < 2 || j + groupSize > m_Props.size())
        {
            ++j;
            continue;
        }
        bool contiguous = true;
        for (uint32_t i = 1; i < groupSize && contiguous; ++i)
        {
            const InstancedProperty& previous = m_Props[j + i - 1];
            const InstancedProperty& member = m_Props[j + i];
            // Built-in numbers must rise by one, and each member must start where the previous one
            // ends: after a 64-byte member at offset 0 the next has to be at 64.
            contiguous = member.builtin == first.builtin + i && member.buffer == first.buffer && member.stride == first.stride &&
                         (member.type & kInstancedTypeMask) == (first.type & kInstancedTypeMask) && member.offset == PropertyEnd(previous);
        }
        if (!contiguous)
        {
            ++j;
            continue;
        }
        m_ContiguousGroups |= 1u << first.builtin;
        j += groupSize;
    }
}

void InstancingBatcher::Initialize(const GpuProgramParameters* const stages[kInstancingStageCount])
{
    const InstancingGlobals& globals = GetInstancingGlobals();
    m_UseFlexibleArraySize = (globals.flags & kInstancingFlexibleArraySize) != 0;
    // Stands for "no instancing array found" until an array lowers it; HasLayout tests for this
    // value.
    m_MaxInstanceCount = 0xFFFFFFFFu;
    m_BuiltinMask = 0;
    m_PropertyKinds.clear();
    m_ConstantBuffers.clear();
    m_LastProperty.clear();
    m_Props.clear();
    m_ContiguousGroups = 0;

    for (int32_t s = 0; s < kInstancingStageCount; ++s)
    {
        if (!stages[s])
            continue;
        for (const GpuConstantBuffer& cb : stages[s]->GetConstantBuffers())
        {
            if (cb.kind != GpuProgramParameters::kConstantBufferInstancing)
                continue;
            if (!cb.values.empty())
            {
                WarnInstancingLayout(Format("Instancing: CB '%s' has non-struct arrays. Ignoring.", PropertyNameOf(cb.name)), __LINE__);
                continue;
            }
            if (cb.structs.empty())
                continue;
            // One buffer of another shape turns flexible sizing off for the whole pass, and
            // nothing later in the loop turns it on again.
            if (m_UseFlexibleArraySize && (cb.structs.size() != 1 || cb.structs[0].arraySize != 2))
                m_UseFlexibleArraySize = false;
            // Name in the low half, declared size in the high half: name 5 with 1024 bytes gives
            // 0x0000040000000005. Stages declaring the same name and size therefore share one
            // buffer index. The casts to uint32_t stop a negative name from spilling ones into the
            // size.
            const uint64_t key = uint32_t(cb.name) | (uint64_t(uint32_t(cb.size)) << 32);
            size_t buffer = 0;
            while (buffer < m_ConstantBuffers.size() && m_ConstantBuffers[buffer] != key)
                ++buffer;
            if (buffer == m_ConstantBuffers.size())
            {
                // InstancedProperty keeps the index in 8 bits, so 255 is the last usable one.
                if (buffer > 0xFF)
                    continue;
                m_ConstantBuffers.push_back(key);
            }
            for (const GpuStructParameter& sp : cb.structs)
            {
                if (sp.arraySize <= 0)
                {
                    WarnInstancingLayout(
                        Format("Instancing: Ignore non-array property '%s' declared in CB '%s'.", PropertyNameOf(sp.name), PropertyNameOf(cb.name)), __LINE__);
                    continue;
                }
                // The smallest array limits the draw: arrays of 500 and 250 elements allow 250
                // instances. This holds even for an array whose members AddMember drops.
                m_MaxInstanceCount = std::min(m_MaxInstanceCount, uint32_t(sp.arraySize));
                for (const GpuStructMember& member : sp.members)
                    AddMember(uint8_t(buffer), member.name, member.type, member.rows, member.columns, sp.index + member.index, sp.structSize);
            }
        }
    }
    if (m_MaxInstanceCount == 0xFFFFFFFFu)
        return;

    if (m_BuiltinMask != 0)
        FindContiguousGroups();

    // A buffer none of whose members is usable keeps kNoLastProperty.
    m_LastProperty.resize_filled(m_ConstantBuffers.size(), kNoLastProperty);
    // The last member is the one that ends furthest, not the one that starts last: 64 bytes at
    // offset 0 outlast 16 bytes at offset 16.
    for (size_t i = 0; i < m_Props.size(); ++i)
    {
        const uint8_t b = m_Props[i].buffer;
        if (m_LastProperty[b] == kNoLastProperty || PropertyEnd(m_Props[i]) > PropertyEnd(m_Props[m_LastProperty[b]]))
            m_LastProperty[b] = uint32_t(i);
    }

    if (m_UseFlexibleArraySize)
    {
        // The declared array size no longer matters here; the limit becomes what the largest
        // buffer can hold.
        m_MaxInstanceCount = globals.maxInstanceCountLimit;
        for (size_t b = 0; b < m_ConstantBuffers.size(); ++b)
        {
            if (m_LastProperty[b] == kNoLastProperty)
                continue;
            const InstancedProperty& last = m_Props[m_LastProperty[b]];
            // With 65536 bytes, a last member at offset 64 and a stride of 128, 65472 / 128 gives
            // 511 instances. A zero stride or an offset beyond the buffer gives 0, so a pass can
            // have a layout and still a maximum of 0; the drawing code tests for both.
            const uint32_t fits = last.stride != 0 && globals.maxConstantBufferSize > last.offset
                                      ? (globals.maxConstantBufferSize - last.offset) / last.stride
                                      : 0;
            m_MaxInstanceCount = std::min(m_MaxInstanceCount, fits);
        }
    }

    // Names the pass reads as plain values.
    for (int32_t s = 0; s < kInstancingStageCount; ++s)
    {
        if (!stages[s])
            continue;
        for (const GpuValueParameter& value : stages[s]->GetValueParams())
            m_PropertyKinds.push_back({value.name, 3});
        for (const GpuConstantBuffer& cb : stages[s]->GetConstantBuffers())
        {
            if (cb.kind == GpuProgramParameters::kConstantBufferInstancing)
                continue;
            for (const GpuValueParameter& value : cb.values)
                m_PropertyKinds.push_back({value.name, 3});
        }
    }
    // Per-instance kinds were pushed before the plain ones, and std::unique keeps the first of
    // equal names. The sort has to be stable for a name found in both places to keep its
    // per-instance kind.
    std::stable_sort(m_PropertyKinds.begin(), m_PropertyKinds.end(),
                     [](const PropertyKind& a, const PropertyKind& b) { return a.name < b.name; });
    auto last = std::unique(m_PropertyKinds.begin(), m_PropertyKinds.end(),
                            [](const PropertyKind& a, const PropertyKind& b) { return a.name == b.name; });
    m_PropertyKinds.resize(size_t(last - m_PropertyKinds.begin()));
}

// Names the pass does not know are accepted, since they cannot affect its drawing. The search
// needs m_PropertyKinds sorted by name.
bool InstancingBatcher::IsPropertyBlockCompatible(const ShaderPropertySheet& block) const
{
    if (block.HasTexturesOrBuffers())
        return false;
    for (int32_t section = kShaderSectionFloats; section <= kShaderSectionMatrices; ++section)
    {
        int32_t begin = 0;
        int32_t end = 0;
        block.GetSectionRange(ShaderPropertySection(section), begin, end);
        for (int32_t i = begin; i < end; ++i)
        {
            const uint32_t count = (block.GetPropertyDescriptor(i) >> kShaderPropertyCountShift) & kShaderPropertyCountMask;
            if (count != 1)
                return false;
            const int32_t name = block.GetPropertyName(i).index;
            auto found = std::lower_bound(m_PropertyKinds.begin(), m_PropertyKinds.end(), name,
                                          [](const PropertyKind& k, int32_t n) { return k.name < n; });
            // Section numbers are compared directly with the kinds, so their order must stay
            // scalar, vector, matrix. Kind 3 matches none of them: a value read once per draw
            // cannot differ between instances.
            if (found != m_PropertyKinds.end() && found->name == name && found->kind != uint32_t(section))
                return false;
        }
    }
    return true;
}

uint32_t InstancingBatcher::GetInstanceRecordLayout(uint32_t recordCount, uint32_t* recordsPerInstance, uint32_t* firstProbe,
                                                    uint32_t* occlusion, uint32_t* firstLightmap) const
{
    uint32_t records = 1;
    // Sets the bits from kInstancingSHAr to kInstancingSHC inclusive. One of them is enough to
    // reserve all seven records, because the packer finds a coefficient by its distance from
    // kInstancingSHAr.
    const uint32_t probeBits = ((1u << (kInstancingSHC + 1)) - 1) & ~((1u << kInstancingSHAr) - 1);
    const uint32_t probe = records;
    if (m_BuiltinMask & probeBits)
        records += 7;
    const uint32_t occlusionIndex = records;
    if (m_BuiltinMask & (1u << kInstancingProbesOcclusion))
        records += 1;
    // With probes and lightmaps but no occlusion, the probes start at record 1, the lightmaps at
    // 8, and an instance takes 10 records. The occlusion index is then 8 as well, so an index
    // means something only if the matching built-in bit is set.
    const uint32_t lightmap = records;
    if (m_BuiltinMask & ((1u << kInstancingLightmapST) | (1u << kInstancingDynamicLightmapST)))
        records += 2;
    if (recordsPerInstance)
        *recordsPerInstance = records;
    if (firstProbe)
        *firstProbe = probe;
    if (occlusion)
        *occlusion = occlusionIndex;
    if (firstLightmap)
        *firstLightmap = lightmap;
    // Records left over after the last whole instance are ignored.
    return recordCount / records;
}

uint32_t InstancingBatcher::BufferBytes(uint32_t buffer, uint32_t n) const
{
    if (m_LastProperty[buffer] == kNoLastProperty || n == 0)
        return 0;
    const InstancedProperty& last = m_Props[m_LastProperty[buffer]];
    // The last instance needs no padding up to a full stride: 3 instances with stride 64 and a
    // last member ending at 32 take 2 * 64 + 32 = 160 bytes.
    return (n - 1) * last.stride + PropertyEnd(last);
}
