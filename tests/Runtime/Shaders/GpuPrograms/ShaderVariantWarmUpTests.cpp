// Shader variant warm-up: once unless forced, the passes of the listed pass
// type within the LOD limit, draws only on a device that draws, a frame
// around it when none was open, and the matrices given back.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantWarmUp.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace ShaderWarmUpTesting
{
// The type the warm-up is expected to pick: two passes of each sub-shader get it in SetUp, and the
// variants under test ask for it.
constexpr int32_t kWarmUpForwardBase = 4;

// Builds a shader with matching passes on both sides of the LOD limit of 300: the sub-shader of
// LOD 200 is admitted, the one of LOD 400 is not. Warming type 4 therefore gives two draws; a
// warm-up that ignored the limit would give four.
class ShaderWarmUpTest : public ShaderObjectsTest
{
protected:
    void SetUp() override
    {
        ShaderObjectsTest::SetUp();
        CreateShaderPassContext();
        // Sub-shader 0 (LOD 200): forward base, forward base, always; sub-shader 1 (LOD 400): the same.
        m_Shader = CreateRuntimeShader("WarmUp/Lit", 3);
        RuntimeShader* form = m_Shader->GetParsedFormForChange();
        SubShader& first = form->GetSubShader(0);
        first.lod = 200;
        const int32_t types[3] = {kWarmUpForwardBase, kWarmUpForwardBase, 0};
        for (int32_t p = 0; p < 3; ++p)
            first.GetPass(p)->state.passType = types[p];
        // The copy is taken after the pass types are set, so it carries the same matching passes
        // and differs in its LOD alone.
        SubShader* beyondLimit = SubShader::CreateCopy(first);
        beyondLimit->lod = 400;
        form->AddSubShader(beyondLimit);
        SetGlobalMaximumShaderLOD(300);
    }
    void TearDown() override
    {
        // The limit is global and would leak into later tests, so it goes back to the largest
        // int32_t, which excludes no LOD.
        SetGlobalMaximumShaderLOD(2147483647);
        DestroyShaderPassContext();
        ShaderObjectsTest::TearDown();
    }
    ShaderVariantCollection::Variant MakeVariant(int32_t passType)
    {
        ShaderVariantCollection::Variant variant;
        variant.passType = passType;
        return variant;
    }
    // Counts the log lines that start with the prefix: rfind with position 0 can match only at the
    // beginning. It then clears the log, so a later call sees just what was logged since this one.
    static uint32_t CountLines(GfxDeviceNull& device, const char* prefix)
    {
        uint32_t count = 0;
        for (const GfxDeviceCall& call : device.GetLoggedCalls())
            count += std::string(call.line.c_str()).rfind(prefix, 0) == 0 ? 1u : 0u;
        device.ClearLog();
        return count;
    }

    // The device the fixture runs on. A test that installs a local device must make this one
    // current again before its own goes out of scope.
    ScopedNullGfxDevice m_Scope;
    Shader* m_Shader = nullptr;
};

TEST_F(ShaderWarmUpTest, ForwardBasePassesWithinTheLODLimitDrawOnceUnlessForced)
{
    // Built with 11, the null device counts as one that draws; the fixture's own device reports no
    // draws for the same shader.
    GfxDeviceNull drawing(11);
    SetGfxDevice(&drawing);
    drawing.SetLogging(true);
    ShaderVariantCollection collection;
    collection.Add(m_Shader, MakeVariant(kWarmUpForwardBase));
    // No pass of the shader has type 15, so this variant must add neither a pass change nor a
    // draw.
    collection.Add(m_Shader, MakeVariant(15));
    // The counter is read beforehand and compared as a difference, so pass changes made earlier do
    // not matter.
    const uint32_t setPasses = drawing.GetFrameStats().setPassCalls;
    collection.WarmUp(false);
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_EQ(drawing.GetFrameStats().setPassCalls - setPasses, 2u) << "two forward-base passes; type 15 skipped";
    EXPECT_EQ(CountLines(drawing, "DrawBuffers"), 2u);
    // The collection is already warmed up and the call is not forced, so the log, emptied by the
    // last count, stays without draws.
    collection.WarmUp(false);
    EXPECT_EQ(CountLines(drawing, "DrawBuffers"), 0u);
    collection.WarmUp(true);
    EXPECT_EQ(CountLines(drawing, "DrawBuffers"), 2u);
    // Its programs were made on this device: they go with it.
    DestroySingleObject(m_Shader);
    SetGfxDevice(&m_Scope.Device());
}

// A device of the OpenGL ES 3 kind that keeps the instance counts it draws.
class WarmUpRecordingDevice : public GfxDeviceNull
{
public:
    WarmUpRecordingDevice() : GfxDeviceNull(11) {}
    // Notes the instance count of each range in draw order, then forwards the call so that the
    // base device still does its own work.
    void DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* streams, const int32_t* strides, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        for (int32_t i = 0; i < rangeCount; ++i)
            instanceCounts.push_back(ranges[i].instanceCount);
        GfxDeviceNull::DrawBuffers(indices, indexSize, streams, strides, streamCount, ranges, rangeCount, declaration);
    }
    std::vector<uint32_t> instanceCounts;
};

// One matching pass with an instanced vertex program is drawn several times with growing counts:
// 32, 64, 96, and then 100 instead of 128, because the last step is cut to the limit.
TEST_F(ShaderWarmUpTest, AnInstancedVariantDrawsInStepsOf32UpToTheBatchLimit)
{
    InstancingGlobals limited;
    limited.maxConstantBufferSize = 65536;
    limited.maxInstanceCountLimit = 100;
    // Kept so that the limits can be put back at the end; they are global and outlive the test.
    const InstancingGlobals previousGlobals = GetInstancingGlobals();
    SetInstancingGlobals(limited);
    GetGraphicsCaps().shaderCaps |= kShaderCapsInstancing;
    WarmUpRecordingDevice drawing;
    SetGfxDevice(&drawing);

    Pass* pass = m_Shader->GetParsedFormForChange()->GetSubShader(0).GetPass(2);
    // SetUp gave this pass type 0. With type 1 it is the one match in the admitted sub-shader, so
    // the recorded counts form a single series.
    pass->state.passType = 1;
    pass->hasInstancingVariant = true;
    GpuProgramParameters params;
    GpuConstantBuffer instanced;
    instanced.name = PropertyIDFromName("QuarnInstancing_PerDraw0").index;
    // One 4 by 4 float matrix takes 64 bytes, the struct size below, and 100 of them fill the 6400
    // bytes of the buffer.
    instanced.size = 64 * 100;
    instanced.kind = GpuProgramParameters::kConstantBufferInstancing;
    GpuStructParameter perInstance;
    perInstance.name = PropertyIDFromName("PerDrawArray").index;
    perInstance.arraySize = 100;
    perInstance.structSize = 64;
    perInstance.members.push_back({PropertyIDFromName("quarn_ObjectToWorldArray").index, 0, GpuProgramParameters::kValueFloat, 4, 4});
    instanced.structs.push_back(perInstance);
    params.GetConstantBuffers().push_back(instanced);
    params.MakeReady();
    pass->state.programs[kShaderStageVertex]->GetVariant(0)->SetParameters(params);

    ShaderVariantCollection collection;
    ShaderVariantCollection::Variant variant = MakeVariant(1);
    variant.keywords = "INSTANCING_ON";
    // The variant carries its keyword twice, as text and as a bit in the set; the bit's index
    // comes from the global keyword map.
    variant.keywordSet.Enable(GetShaderGlobalKeywordMap()->Create("INSTANCING_ON"));
    collection.Add(m_Shader, variant);
    collection.WarmUp(false);
    EXPECT_EQ(drawing.instanceCounts, (std::vector<uint32_t>{32, 64, 96, 100}));

    DestroySingleObject(m_Shader);
    SetGfxDevice(&m_Scope.Device());
    SetInstancingGlobals(previousGlobals);
}

// Runs the same warm-up in two settings: first with no frame open, through the preloaded list,
// then inside a frame the test opened itself. The device is the fixture's, which must end up
// warmed without having drawn.
TEST_F(ShaderWarmUpTest, AFrameAndTheMatricesAreGivenBackAndTheNullDeviceDrawsNothing)
{
    GfxDeviceNull& device = m_Scope.Device();
    device.SetLogging(true);
    ASSERT_FALSE(device.IsInsideFrame());
    ShaderVariantCollection collection;
    collection.Add(m_Shader, MakeVariant(kWarmUpForwardBase));
    GraphicsSettings* settings = NewRegisteredObject<GraphicsSettings>();
    // The null entry comes first on purpose: the collection behind it is warmed only if the walk
    // skips the null and goes on.
    settings->GetPreloadedShaders().push_back(nullptr);
    settings->GetPreloadedShaders().push_back(&collection);
    WarmUpPreloadedShaders(*settings);
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_FALSE(device.IsInsideFrame()) << "the frame it began is ended";
    EXPECT_EQ(CountLines(device, "DrawBuffers"), 0u);

    device.BeginFrame();
    Matrix4x4f world;
    world.SetIdentity();
    // An identity matrix has 0 here, so the 5 shows whether the world matrix was restored or left
    // as identity.
    world.m_Data[12] = 5.0f;
    device.SetWorldMatrix(world);
    // Forced, since the preloaded pass above has already warmed this collection and a plain call
    // would do nothing.
    collection.WarmUp(true);
    EXPECT_TRUE(device.IsInsideFrame()) << "a frame it did not begin stays open";
    EXPECT_EQ(device.GetWorldMatrix().m_Data[12], 5.0f);
    device.EndFrame();

    // With no shader to visit, the collection must still be marked, or its owner would see it as
    // pending.
    ShaderVariantCollection empty;
    empty.WarmUp(false);
    EXPECT_TRUE(empty.IsWarmedUp());
}
} // namespace ShaderWarmUpTesting
