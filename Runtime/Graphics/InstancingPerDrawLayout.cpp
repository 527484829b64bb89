/*
 * Maps a constant buffer's reflected members to a set of bits, one per matrix found at its
 * expected place. The buffer is accepted by name first, then by shape, then member by member
 * against a fixed table; whatever does not match raises the unknown-layout bit rather than being
 * skipped.
 */
#include "Runtime/Graphics/InstancingPerDrawLayout.h"
#include <cstring>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

namespace
{
struct PerDrawMember
{
    const char* name;
    int32_t offset;
    uint32_t bit;
};

const PerDrawMember kPerDrawMembers[] = {
    {"quarn_ObjectToWorldArray", 0, kInstancingPerDrawObjectToWorld},
    {"quarn_WorldToObjectArray", 64, kInstancingPerDrawWorldToObject},
    {"quarn_PreviousMatrixArray", 128, kInstancingPerDrawPreviousMatrix},
    {"quarn_PreviousMatrixIArray", 192, kInstancingPerDrawPreviousMatrixInverse},
};

bool HasName(int32_t id, const char* name)
{
    FastPropertyName property;
    property.index = id;
    return std::strcmp(property.GetName(), name) == 0;
}
} // namespace

uint32_t GetInstancingPerDrawLayout(const GpuConstantBuffer& buffer, int32_t& arraySize)
{
    arraySize = 0;
    if (!HasName(buffer.name, "QuarnInstancing_PerDraw0"))
        return 0;
    if (buffer.structs.size() != 1 || !buffer.values.empty())
        return kInstancingPerDrawUnknownLayout;
    const GpuStructParameter& perInstance = buffer.structs[0];
    arraySize = perInstance.arraySize;
    uint32_t bits = 0;
    for (const GpuStructMember& member : perInstance.members)
    {
        uint32_t bit = kInstancingPerDrawUnknownLayout;
        for (const PerDrawMember& known : kPerDrawMembers)
        {
            // Name and offset must both match: quarn_WorldToObjectArray at 64 gives bit 1, but at
            // 0 it gives the unknown bit, which is ORed in beside the bits of recognised members.
            if (member.index == known.offset && HasName(member.name, known.name))
                bit = known.bit;
        }
        bits |= bit;
    }
    return bits;
}
