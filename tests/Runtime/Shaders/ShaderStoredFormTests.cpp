// The stored forms of shaders and materials through the binary transfers:
// a read shader is found by name, a read material keeps its saved values.
#include <gtest/gtest.h>
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"

TEST_F(ShaderObjectsTest, AStoredShaderReadsBackWithItsPassesAndIsFound)
{
    // The shader gets its name twice, once in the stored form and once through SetName. The check
    // on GetName after the read therefore relies on the name having travelled in the bytes, since
    // the second object is never given one here.
    Shader* stored = NewRegisteredObject<Shader>();
    SerializedShader form;
    MakePlaceholderStoredShader(form, "Planet/Surface", 2);
    stored->SetName("Planet/Surface");
    stored->SetStoredForm(form);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToBytes(*stored, bytes, 0));

    Shader* read = NewRegisteredObject<Shader>();
    ASSERT_TRUE(ReadObjectFromBytes(*read, bytes, 0));
    // Waking the shader is what makes it findable by name. The stored shader carries the same name
    // but is never awakened, so the lookup below can only return this one.
    read->AwakeFromLoad(0);
    EXPECT_STREQ(read->GetName(), "Planet/Surface");
    EXPECT_EQ(read->GetPassCount(), 2);
    EXPECT_TRUE(Shader::IsSupported(*read));
    EXPECT_EQ(m_Mapper->FindShader("Planet/Surface"), read) << "the stored one never woke";

    TypeTree tree(kMemTypeTree);
    EXPECT_TRUE(GenerateTypeTree(read, 0, tree));
}

TEST_F(ShaderObjectsTest, AStoredMaterialKeepsItsShaderAndSavedValuesByName)
{
    // The declared default 0.5 for _Glossiness differs from the 0.75 saved below, so a read that
    // fell back to defaults would fail.
    Shader* shader = CreateShaderDeclaring("Lit", {DeclaredProperty{"_Glossiness", 3, {0.5f, 0, 1, 0}},
                                                   DeclaredProperty{"_Color", 1, {1, 1, 1, 1}}, DeclaredProperty{"_MainTex", 4, {}}});
    Material* stored = Material::CreateMaterial(shader, 0);
    // A saved texture is only an instance ID, so any registered object can play the texture.
    // GetTexture has to resolve that ID back to this same pointer.
    Shader* textureStandIn = CreateRuntimeShader("NotATexture", 1);
    stored->AddSavedFloat(Id("_Glossiness"), 0.75f);
    stored->AddSavedColor(Id("_Color"), Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
    stored->AddSavedTexture(Id("_MainTex"), textureStandIn->GetInstanceID());
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToBytes(*stored, bytes, 0));

    Material* read = NewRegisteredObject<Material>();
    ASSERT_TRUE(ReadObjectFromBytes(*read, bytes, 0));
    EXPECT_EQ(read->GetShader(), shader);
    // This must be an ASSERT, because the next line dereferences the result of the same lookup.
    ASSERT_NE(read->FindSavedFloat(Id("_Glossiness")), nullptr);
    EXPECT_EQ(*read->FindSavedFloat(Id("_Glossiness")), 0.75f);
    EXPECT_EQ(read->GetColor(Id("_Color")), Vector4f(0.1f, 0.2f, 0.3f, 0.4f)) << "the live sheet is built from the saved values";
    EXPECT_EQ(read->GetTexture(Id("_MainTex")), textureStandIn);
    EXPECT_FLOAT_EQ(read->GetFloat(Id("_Glossiness")), 0.75f);
}
