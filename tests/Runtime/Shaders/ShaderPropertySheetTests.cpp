#include <gtest/gtest.h>
#include <string>
#include "Runtime/Shaders/BuiltinShaderProperties.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

TEST(ShaderPropertySheet, SetReplacesAndFinds)
{
    ShaderPropertySheet sheet;
    const ShaderPropertyID a{3};
    const ShaderPropertyID b{40};
    EXPECT_EQ(sheet.FindVector(a), nullptr);
    sheet.SetVector(a, Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    sheet.SetVector(b, Vector4f(5.0f, 6.0f, 7.0f, 8.0f));
    sheet.SetVector(a, Vector4f(9.0f, 9.0f, 9.0f, 9.0f));
    ASSERT_EQ(sheet.GetVectorCount(), 2u);
    ASSERT_NE(sheet.FindVector(a), nullptr);
    EXPECT_EQ(*sheet.FindVector(a), Vector4f(9.0f, 9.0f, 9.0f, 9.0f));
    EXPECT_EQ(*sheet.FindVector(b), Vector4f(5.0f, 6.0f, 7.0f, 8.0f));

    sheet.SetVector(ShaderPropertyID{}, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(sheet.GetVectorCount(), 2u);
    EXPECT_EQ(sheet.FindVector(ShaderPropertyID{}), nullptr);

    sheet.Clear();
    EXPECT_EQ(sheet.GetVectorCount(), 0u);
    EXPECT_EQ(sheet.FindVector(a), nullptr);
}

TEST(BuiltinShaderProperties, SHNamesAreConsecutive)
{
    const char* names[] = {"quarn_SHAr", "quarn_SHAg", "quarn_SHAb", "quarn_SHBr", "quarn_SHBg", "quarn_SHBb", "quarn_SHC"};
    for (int i = 0; i < kSHShaderVectorCount; ++i)
    {
        const ShaderPropertyID id{kFirstSHShaderProperty.index + i};
        ASSERT_NE(GetBuiltinShaderPropertyName(id), nullptr);
        EXPECT_EQ(std::string(GetBuiltinShaderPropertyName(id)), names[i]);
        EXPECT_EQ(FindBuiltinShaderProperty(names[i]), id);
    }
    EXPECT_EQ(GetBuiltinShaderPropertyName(ShaderPropertyID{}), nullptr);
    EXPECT_EQ(GetBuiltinShaderPropertyName(ShaderPropertyID{kShaderVecBuiltinCount}), nullptr);
    EXPECT_FALSE(FindBuiltinShaderProperty("quarn_SHD").IsValid());
    EXPECT_FALSE(FindBuiltinShaderProperty(nullptr).IsValid());
}

TEST(ShaderPropertySheet, FloatsTexturesAndColoursLiveApart)
{
    ShaderPropertySheet sheet;
    const ShaderPropertyID id{5};
    sheet.SetFloat(id, 3.0f);
    EXPECT_EQ(sheet.FindVector(id), nullptr);
    ASSERT_NE(sheet.FindFloat(id), nullptr);
    EXPECT_EQ(*sheet.FindFloat(id), 3.0f);
    sheet.SetTexture(ShaderPropertyID{6}, 42);
    ASSERT_NE(sheet.FindTexture(ShaderPropertyID{6}), nullptr);
    EXPECT_EQ(*sheet.FindTexture(ShaderPropertyID{6}), 42);
    EXPECT_TRUE(sheet.HasProperty(ShaderPropertyID{6}));
    EXPECT_FALSE(sheet.HasProperty(ShaderPropertyID{7}));
    EXPECT_FALSE(sheet.HasProperty(ShaderPropertyID{}));

    sheet.SetVector(id, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    sheet.SetColorFlag(id, true);
    EXPECT_TRUE(sheet.IsColor(id));
    Vector4f color;
    ASSERT_TRUE(sheet.GetColor(id, color));
    EXPECT_EQ(color, Vector4f(0.5f, 0.5f, 0.5f, 0.5f)) << "no linear colour space without player settings";
}
