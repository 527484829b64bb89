// The per-instance matrices an instancing constant buffer declares.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Graphics/InstancingPerDrawLayout.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

namespace
{
// Builds constant buffers by hand and checks the bit mask and array size that
// GetInstancingPerDrawLayout reads from them. Each case is a buffer name plus a list of these
// rows; MakePerDrawBuffer turns them into structures, and the test compares both results.
struct PerDrawMemberRow
{
    const char* name;
    int32_t offset;
};

// The rows go into every structure, so asking for two gives identical ones. Only name and offset
// vary between members, and the array size is fixed at 125, the value a usable layout must report.
GpuConstantBuffer MakePerDrawBuffer(const char* bufferName, const std::vector<PerDrawMemberRow>& members, int32_t structs, bool looseValue)
{
    GpuConstantBuffer buffer;
    buffer.name = PropertyNameFromString(bufferName);
    for (int32_t s = 0; s < structs; ++s)
    {
        GpuStructParameter perInstance;
        perInstance.name = PropertyNameFromString("quarn_Builtins0Array");
        perInstance.arraySize = 125;
        for (const PerDrawMemberRow& row : members)
            perInstance.members.push_back(GpuStructMember{PropertyNameFromString(row.name), row.offset, 0, 4, 4});
        buffer.structs.push_back(perInstance);
    }
    if (looseValue)
        buffer.values.push_back(GpuValueParameter{PropertyNameFromString("_Loose"), 0, 0, 0, 1, 4, 0});
    return buffer;
}
} // namespace

TEST(InstancingPerDrawLayout, EachKnownMatrixAtItsOffsetAddsItsBit)
{
    const struct
    {
        const char* what;
        const char* bufferName;
        std::vector<PerDrawMemberRow> members;
        int32_t structs;
        bool looseValue;
        // Bits 0 to 3 stand for the four matrices in the order of "all four", each 64 bytes after
        // the last, so all of them give 15. The top bit marks anything that doesn't fit: a known
        // matrix at 80 instead of 64 leaves 1 with the top bit set. A buffer of another name gives
        // 0.
        uint32_t bits;
        // Zero unless the buffer is exactly one structure with no loose value; an unknown member
        // doesn't change it.
        int32_t arraySize;
    } cases[] = {
        {"another buffer", "QuarnPerDraw", {{"quarn_ObjectToWorldArray", 0}}, 1, false, 0, 0},
        {"all four", "QuarnInstancing_PerDraw0",
         {{"quarn_ObjectToWorldArray", 0}, {"quarn_WorldToObjectArray", 64}, {"quarn_PreviousMatrixArray", 128}, {"quarn_PreviousMatrixIArray", 192}},
         1, false, 15, 125},
        {"object-to-world alone", "QuarnInstancing_PerDraw0", {{"quarn_ObjectToWorldArray", 0}}, 1, false, 1, 125},
        {"a known matrix at another offset", "QuarnInstancing_PerDraw0", {{"quarn_ObjectToWorldArray", 0}, {"quarn_WorldToObjectArray", 80}}, 1, false,
         0x80000001u, 125},
        {"an unknown member", "QuarnInstancing_PerDraw0", {{"_Color", 0}}, 1, false, 0x80000000u, 125},
        {"no structure", "QuarnInstancing_PerDraw0", {}, 0, false, 0x80000000u, 0},
        {"two structures", "QuarnInstancing_PerDraw0", {{"quarn_ObjectToWorldArray", 0}}, 2, false, 0x80000000u, 0},
        {"a loose value beside the structure", "QuarnInstancing_PerDraw0", {{"quarn_ObjectToWorldArray", 0}}, 1, true, 0x80000000u, 0},
    };
    for (const auto& c : cases)
    {
        const GpuConstantBuffer buffer = MakePerDrawBuffer(c.bufferName, c.members, c.structs, c.looseValue);
        // A value no case expects, so the call has to write the size even when it rejects the
        // buffer.
        int32_t arraySize = -7;
        EXPECT_EQ(GetInstancingPerDrawLayout(buffer, arraySize), c.bits) << c.what;
        EXPECT_EQ(arraySize, c.arraySize) << c.what;
    }
}
