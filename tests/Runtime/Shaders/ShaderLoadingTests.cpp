// A shader from its stored bytes to its runtime form: the default form of a
// shader that cannot draw, clones, the stored dependencies and baked flag,
// parsing on first reference, the re-check and the level-of-detail start.
#include <gtest/gtest.h>
#include <climits>
#include <string>
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderBuild.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ShaderLoadingTests
{
class ShaderLoadingTest : public ShaderObjectsTest
{
protected:
    // A shader as the persistent manager reads one: bytes in, then AfterDataRead.
    Shader* ReadBack(const dynamic_array<uint8_t>& bytes)
    {
        Shader* read = NewRegisteredObject<Shader>();
        EXPECT_TRUE(ReadObjectFromBytes(*read, bytes, 0));
        read->AfterDataRead();
        return read;
    }
    // The stored bytes of a shader that was never parsed.
    static dynamic_array<uint8_t> StoredBytesOf(const SerializedShader& form, const dynamic_array<PPtr<Shader>>* dependencies = nullptr)
    {
        Shader* stored = NewRegisteredObject<Shader>();
        stored->SetName(form.m_Name.c_str());
        stored->SetStoredForm(form);
        if (dependencies)
            stored->SetDependencies(*dependencies);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        EXPECT_TRUE(WriteObjectToBytes(*stored, bytes, 0));
        return bytes;
    }
};

TEST_F(ShaderLoadingTest, AShaderThatCannotDrawEndsOnTheErrorShadersForm)
{
    Shader* error = LoadErrorShader();
    ASSERT_NE(error, nullptr);
    const RuntimeShader* defaultForm = error->GetParsedForm();
    ASSERT_NE(defaultForm, nullptr);
    EXPECT_EQ(GetDefaultRuntimeShader(), defaultForm);
    EXPECT_FALSE(error->IsSupported()) << "the error shader draws with the default form itself";

    Shader* fresh = NewRegisteredObject<Shader>();
    EXPECT_EQ(fresh->GetParsedForm(), defaultForm) << "a new shader starts on the default form";

    SerializedShader empty;
    empty.m_Name = "Empty/Shader";
    Shader* read = ReadBack(StoredBytesOf(empty));
    EXPECT_TRUE(read->NeedsParse());
    EXPECT_EQ(read->GetParsedForm(), nullptr);
    ScopedConsoleCapture console;
    ScopedLogCapture log;
    read->AwakeFromLoad(0);
    EXPECT_EQ(console.Text(), "ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"
                              "WARNING: Shader Unsupported: 'Empty/Shader' - Setting to default shader.\n");
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_FALSE(read->IsSupported());
    EXPECT_EQ(read->GetParsedForm(), defaultForm);
    EXPECT_EQ(read->GetPassCount(), 1) << "it draws the error shader's pass";
    EXPECT_FALSE(read->NeedsParse());
}

TEST_F(ShaderLoadingTest, ACloneOfAParsedShaderCarriesNothingAndSaysSoOnce)
{
    LoadErrorShader();
    Shader* original = CreateRuntimeShader("Cloned/Shader", 2);
    ASSERT_TRUE(original->IsSupported());
    ScopedLogCapture log;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToBytes(*original, bytes, 0));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Trying to clone shader (Cloned/Shader) at runtime.\nAs we unload shader source data after loading "
                                    "it, we cannot create a copy, so error shader will be used instead.");
    EXPECT_EQ(log.Entry(0).instanceID, original->GetInstanceID());
    dynamic_array<uint8_t> again(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToBytes(*original, again, 0));
    EXPECT_EQ(log.Count(), 1u) << "the empty form written once stays";
    EXPECT_TRUE(original->IsSupported()) << "the original keeps drawing";

    ScopedConsoleCapture console;
    Shader* clone = ReadBack(bytes);
    clone->AwakeFromLoad(0);
    EXPECT_FALSE(clone->IsSupported());
    EXPECT_EQ(clone->GetParsedForm(), GetDefaultRuntimeShader());
    EXPECT_TRUE(clone->IsBaked()) << "a run-time write stores the shader as baked";
}

TEST_F(ShaderLoadingTest, StoredDependenciesAreReadAndABakedShaderFindsItsFallbackThere)
{
    SerializedShader base;
    MakePlaceholderStoredShader(base, "Dep/Base", 1);
    Shader* fallback = CreateShaderFromStoredForm(base);
    SerializedShader stored;
    MakePlaceholderStoredShader(stored, "Dep/User", 1);
    stored.m_FallbackName = "Dep/Base";
    dynamic_array<PPtr<Shader>> dependencies(kMemTempAlloc);
    dependencies.push_back(PPtr<Shader>::FromInstanceID(fallback->GetInstanceID()));
    Shader* read = ReadBack(StoredBytesOf(stored, &dependencies));
    ASSERT_EQ(read->GetDependencies().size(), 1u);
    EXPECT_EQ(read->GetDependencies()[0].GetInstanceID(), fallback->GetInstanceID());
    EXPECT_TRUE(read->IsBaked());
    read->AwakeFromLoad(0);
    ASSERT_TRUE(read->IsSupported());
    ASSERT_EQ(read->GetParsedForm()->GetSubShaderCount(), 2);
    EXPECT_TRUE(read->GetParsedForm()->GetSubShader(1).fromFallback);
    EXPECT_EQ(read->GetDependencies().size(), 1u) << "a baked shader's list is only read";
}

TEST_F(ShaderLoadingTest, AShaderReferencedBeforeItsAwakeIsParsedByTheReference)
{
    SerializedShader form;
    MakePlaceholderStoredShader(form, "Early/Parsed", 2);
    Shader* read = ReadBack(StoredBytesOf(form));
    m_Mapper->AddShader(*read);
    ASSERT_TRUE(read->NeedsParse());
    ShaderDependencyList dependencies(kMemTempAlloc);
    EXPECT_EQ(FindShaderForReference(core::string("Early/Parsed"), dependencies, false), read);
    EXPECT_FALSE(read->NeedsParse());
    EXPECT_TRUE(read->IsSupported());
    EXPECT_EQ(read->GetPassCount(), 2);
    const RuntimeShader* parsed = read->GetParsedForm();
    read->AwakeFromLoad(0);
    EXPECT_EQ(read->GetParsedForm(), parsed) << "not parsed twice";
}

TEST_F(ShaderLoadingTest, ARecheckedShaderWithNothingLeftFallsBackToTheDefaultForm)
{
    LoadErrorShader();
    Shader* kept = CreateRuntimeShader("Recheck/Kept", 2);
    Shader* lost = CreateRuntimeShader("Recheck/Lost", 1);
    for (Pass* pass : lost->GetParsedFormForChange()->GetSubShader(0).passes)
        pass->state.hasUnsupportedProgram = true;
    QueueShaderRecheck(kept->GetInstanceID());
    QueueShaderRecheck(lost->GetInstanceID());
    ScopedConsoleCapture console;
    ProcessShaderRechecks();
    EXPECT_TRUE(GetQueuedShaderRechecks().empty());
    EXPECT_TRUE(kept->IsSupported());
    EXPECT_EQ(kept->GetPassCount(), 2);
    EXPECT_FALSE(lost->IsSupported());
    EXPECT_EQ(lost->GetParsedForm(), GetDefaultRuntimeShader());
    int32_t index = -1;
    EXPECT_EQ(lost->GetShadowCasterPassToUse(0, index), nullptr);
}

TEST_F(ShaderLoadingTest, TheLevelOfDetailLimitStartsOnceBeforeTheFirstShader)
{
    CleanupShaderDefaults();
    SetGlobalMaximumShaderLOD(100);
    NewRegisteredObject<Shader>();
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), INT_MAX) << "the first shader without a default form starts the limit";
    SetGlobalMaximumShaderLOD(150);
    NewRegisteredObject<Shader>();
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), 150) << "started once";
    CleanupShaderDefaults();
    NewRegisteredObject<Shader>();
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), INT_MAX) << "graphics shutdown lets the next start set it again";
}
} // namespace ShaderLoadingTests
