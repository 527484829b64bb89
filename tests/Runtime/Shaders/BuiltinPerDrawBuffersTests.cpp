// The per-draw buffer's layout check over the program variants of one
// sub-shader, and the stereo buffer table.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/BuiltinPerDrawBuffers.h"

namespace BuiltinPerDrawBuffersTesting
{
// One shader value in short form. Because columns defaults to 4, a row such as {"quarn_LODFade",
// 0, 0} means four columns, and a row has to write a fourth number only to depart from that.
struct PerDrawValue
{
    const char* name;
    int32_t offset;
    int32_t type; // 0 full, 3 half
    int32_t columns = 4;
};

// Turns a table row into the parameter AddValue takes. The name travels as the index
// FastPropertyName gives it, and the byte offset goes into the field called index.
GpuValueParameter MakePerDrawValue(const PerDrawValue& value)
{
    // The empty braces zero the whole parameter, so a field that is not set below is 0 and not
    // garbage.
    GpuValueParameter parameter{};
    FastPropertyName name;
    name.Init(value.name);
    parameter.name = name.index;
    parameter.index = value.offset;
    parameter.type = value.type;
    parameter.rows = 1;
    parameter.columns = static_cast<uint8_t>(value.columns);
    return parameter;
}

// Every row gets a new builder, so an error from one row cannot reach the next. The sizes go in
// first, then the values, then Finish, and only after that are the layout and the error read.
TEST(PerDrawLayoutBuilder, LayoutsOfTheBufferAsOneTable)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> bufferSizes; // one per program variant
        std::vector<PerDrawValue> values;
        int32_t error;
        const char* errorProperty;
        int32_t group; // checked when no error
        int32_t groupOffset;
        int32_t groupSize;
    };
    // Offset 8 shows how the value type matters: a half quarn_SHAr is accepted there with group 3
    // covering bytes 8 to 63 (8 + 56 = 64), while a full one gives error 4. Each row that expects
    // an error has group -1, as there is no group to look at.
    const Case cases[] = {
        {"transforms fill group 0",
         {160},
         {{"quarn_ObjectToWorld", 0, 0}, {"quarn_WorldToObject", 64, 0}, {"quarn_LODFade", 128, 0}, {"quarn_WorldTransformParams", 144, 0}},
         0, "", 0, 0, 160},
        {"names match in capitals",
         {160},
         {{"quarn_ObjectToWorld", 0, 0}, {"quarn_WorldToObject", 64, 0}, {"QUARN_LODFADE", 128, 0}, {"quarn_worldtransformparams", 144, 0}},
         0, "", 0, 0, 160},
        {"half SHAr at 8", {64}, {{"quarn_SHAr", 8, 3}}, 0, "", 3, 8, 56},
        {"full SHAr at 8", {64}, {{"quarn_SHAr", 8, 0}}, 4, "quarn_SHAr", -1, 0, 0},
        {"half and full SH mixed", {128}, {{"quarn_SHAr", 0, 3}, {"quarn_SHAg", 16, 0}}, 18, "QuarnPerDraw", -1, 0, 0},
        {"variants disagree on the size", {160, 176}, {}, 8, "", -1, 0, 0},
        {"light indices full", {48}, {{"quarn_LightData", 0, 0}, {"quarn_LightIndices", 16, 0}}, 0, "", 9, 0, 48},
        {"light indices half", {24}, {{"quarn_LightData", 0, 3}, {"quarn_LightIndices", 8, 3}}, 0, "", 9, 0, 24},
        {"unknown names are ignored", {32}, {{"_MyColor", 0, 0}, {"quarn_RenderingLayer", 16, 0}}, 0, "", 1, 16, 16},
        {"half where not allowed", {64}, {{"quarn_LODFade", 0, 3}}, 17, "quarn_LODFade", -1, 0, 0},
        {"past the end", {32}, {{"quarn_ObjectToWorld", 0, 0}}, 6, "quarn_ObjectToWorld", -1, 0, 0},
        {"two groups on one byte", {64}, {{"quarn_LightmapST", 0, 0}, {"quarn_ProbesOcclusion", 0, 0}}, 7, "quarn_ProbesOcclusion", -1, 0, 0},
        {"too few columns", {64}, {{"quarn_LODFade", 0, 0, 2}}, 3, "quarn_LODFade", -1, 0, 0},
        {"not a float", {64}, {{"quarn_LODFade", 0, 1}}, 13, "quarn_LODFade", -1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PerDrawLayoutBuilder builder;
        for (int32_t size : c.bufferSizes)
            builder.SetBufferSize(size);
        for (const PerDrawValue& value : c.values)
            builder.AddValue(MakePerDrawValue(value));
        // Some errors appear only in this call, as the next test shows, so the error code is read
        // after it.
        builder.Finish();
        PerDrawLayout layout;
        builder.CopyTo(layout);
        EXPECT_EQ(builder.GetErrorCode(), c.error);
        // Both sides are compared as text. An empty expected string means the error names no
        // property.
        EXPECT_EQ(std::string(builder.GetErrorProperty().c_str()), c.errorProperty);
        // This must come before the checks below, since a group of -1 would index the layout
        // arrays out of range.
        if (c.error != 0 || c.group < 0)
            continue;
        // Equality with a single bit also proves that no other group was found. For group 9 the
        // mask must be exactly 0x200.
        EXPECT_EQ(layout.groupMask, 1u << c.group);
        EXPECT_EQ(layout.groupOffset[c.group], c.groupOffset);
        EXPECT_EQ(layout.groupSize[c.group], c.groupSize);
        // The first size is enough here, because the one row with two sizes expects an error and
        // has already been skipped.
        EXPECT_EQ(layout.bufferSize, c.bufferSizes[0]);
    }
}

TEST(PerDrawLayoutBuilder, AGroupThatCannotStartInsideTheBufferIsAnOverlap)
{
    // quarn_LODFade is 128 bytes into group 0: alone at offset 0 the group would start before the buffer.
    PerDrawLayoutBuilder builder;
    builder.SetBufferSize(16);
    // The value itself fits in the 16 bytes, so adding it raises no error. The group start would
    // be 0 - 128 = -128, which is refused only in Finish, and then under the buffer's name and not
    // the property's.
    builder.AddValue(MakePerDrawValue({"quarn_LODFade", 0, 0}));
    EXPECT_EQ(builder.GetErrorCode(), 0);
    builder.Finish();
    EXPECT_EQ(builder.GetErrorCode(), kPerDrawOverlap);
    EXPECT_STREQ(builder.GetErrorProperty().c_str(), "QuarnPerDraw");

    // A layout no builder has filled marks its size and offsets with -1, because 0 is a valid
    // offset. Group sizes start at 0.
    PerDrawLayout reset;
    EXPECT_EQ(reset.bufferSize, -1);
    EXPECT_EQ(reset.groupOffset[9], -1);
    EXPECT_EQ(reset.groupSize[0], 0);
    EXPECT_TRUE(IsBuiltinPerDrawPropertyName("QUARN_shc"));
    EXPECT_FALSE(IsBuiltinPerDrawPropertyName("_MainTex"));
}

TEST(StereoConstantBuffers, TheEightNamesAreInternedAtStartUpWithTheirSizes)
{
    // Names and sizes are compared position by position, so the order of the table is part of what
    // is tested.
    const StereoConstantBufferName* names = GetStereoConstantBufferNames();
    struct Expected
    {
        const char* name;
        int32_t size;
    };
    // The shared count fixes the length. If the count grows and no row is added here, the extra
    // rows have a null name and the string comparison fails.
    const Expected expected[kStereoConstantBufferCount] = {
        {"QuarnStereoGlobals", 1088}, {"QuarnStereoGlobals_LeftRight", 1088}, {"QuarnStereoEyeIndex", 16},
        {"QuarnEyeIndex_Left", 16},   {"QuarnEyeIndex_Right", 16},            {"QuarnStereoEyeIndices", 32},
        {"QuarnStereoEyeIndices_LeftRight", 32}, {"QuarnDrawCallInfo", 16},
    };
    for (int i = 0; i < kStereoConstantBufferCount; ++i)
    {
        EXPECT_STREQ(names[i].name.GetName(), expected[i].name);
        EXPECT_EQ(names[i].size, expected[i].size);
    }
}
} // namespace BuiltinPerDrawBuffersTesting
