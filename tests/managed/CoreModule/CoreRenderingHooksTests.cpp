// The rendering hooks the engine calls by name: the global-illumination light
// records, the render-pipeline manager, the supported-features queries, the
// level-of-detail parameters and the reflection-system bridge.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "managed/CoreModule/CoreGlobalIllumination.h"
#include "managed/CoreModule/CoreBatchRendererGroup.h"
#include "managed/CoreModule/CoreRenderPipeline.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace CoreRenderingHooksTests
{
// Used to register the four test classes, to start the manager and to look the listeners up again,
// so all of them have to agree on it.
inline constexpr const char kHooksTestsImage[] = "CoreRenderingHooksTests.dll";
// Receives the kind of each probe event that reaches the listener; the test empties it before its
// first event.
std::vector<int32_t> gProbeEventKinds;

struct ProbeListener : KavexObject
{
    // The probe argument is ignored, which lets the test raise events with a null probe.
    static void Changed(KavexObject*, int32_t kind) { gProbeEventKinds.push_back(kind); }
};

// What the culling listener saw: plane count and pixel height.
std::vector<int32_t> gCullingRequestSeen;

struct CullingRequestListener : KavexObject
{
    // The context reaches this listener by value, but its arrays refer to the engine's buffers.
    // The writes below therefore land in the test's local arrays, where they are checked
    // afterwards.
    static Quarn::Jobs::JobHandle Cull(QuarnEngine::Rendering::BatchRendererGroup*, QuarnEngine::Rendering::BatchCullingContext context)
    {
        gCullingRequestSeen = {context.cullingPlanes.m_Length, context.lodParameters.m_CameraPixelHeight};
        context.visibleIndices.m_Buffer[0] = 5;
        context.batchVisibility.m_Buffer[0].visibleCount = 1;
        // No job is started. The address and the 3 are just recognisable values that the test
        // expects to find again in the output's fence.
        return Quarn::Jobs::JobHandle{&gCullingRequestSeen, 3};
    }
};

// What the test pipelines saw: creations, disposals and the render loops rendered into.
int32_t gPipelinesCreated = 0;
int32_t gPipelinesDisposed = 0;
// The pointers are stored and compared and are never followed, so the address of any variable can
// stand for a render loop.
std::vector<void*> gRenderedLoops;

struct CountingPipeline : QuarnEngine::Rendering::RenderPipeline
{
    void Render(QuarnEngine::Rendering::ScriptableRenderContext context, KavexArrayOf<QuarnEngine::Camera*>*)
    {
        gRenderedLoops.push_back(context.m_Ptr);
    }
    // This counts and nothing more. It doesn't set m_Disposed, so the flag the cleanup test reads
    // as true must have been set by the code that calls it.
    void Dispose() { ++gPipelinesDisposed; }
};

struct CountingPipelineAsset : QuarnEngine::Rendering::RenderPipelineAsset
{
    // Every call makes a new pipeline and counts it, so a manager that failed to reuse the current
    // one would show in gPipelinesCreated.
    QuarnEngine::Rendering::RenderPipeline* CreatePipeline()
    {
        ++gPipelinesCreated;
        return static_cast<QuarnEngine::Rendering::RenderPipeline*>(KavexObjectNew(gKavexClassSlot<CountingPipeline>));
    }
};
} // namespace CoreRenderingHooksTests

KX_CLASS(CoreRenderingHooksTests::kHooksTestsImage, "CoreRenderingHooksTests", "CullingRequestListener",
         CoreRenderingHooksTests::CullingRequestListener, KavexObject)
    kx.StaticMethod<&CoreRenderingHooksTests::CullingRequestListener::Cull>("Cull");
KX_END()

KX_CLASS(CoreRenderingHooksTests::kHooksTestsImage, "CoreRenderingHooksTests", "CountingPipeline",
         CoreRenderingHooksTests::CountingPipeline, QuarnEngine::Rendering::RenderPipeline)
    kx.Method<&Self::Render>("Render", kKavexMethodPublic | kKavexMethodVirtual);
    // Registered as virtual under the base class's method names, so that calls made through a
    // RenderPipeline reach the counting versions.
    kx.Method<&Self::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(CoreRenderingHooksTests::kHooksTestsImage, "CoreRenderingHooksTests", "CountingPipelineAsset",
         CoreRenderingHooksTests::CountingPipelineAsset, QuarnEngine::Rendering::RenderPipelineAsset)
    kx.Method<&Self::CreatePipeline>("CreatePipeline", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(CoreRenderingHooksTests::kHooksTestsImage, "CoreRenderingHooksTests", "ProbeListener",
         CoreRenderingHooksTests::ProbeListener, KavexObject)
    kx.StaticMethod<&CoreRenderingHooksTests::ProbeListener::Changed>("Changed");
KX_END()

namespace CoreRenderingHooksTests
{
using QuarnEngine::Experimental::GlobalIllumination::LightDataGI;
using QuarnEngine::Experimental::GlobalIllumination::LinearColor;
using QuarnEngine::Experimental::GlobalIllumination::Lightmapping;
using QuarnEngine::Rendering::LODParameters;
using QuarnEngine::Rendering::SupportedRenderingFeatures;

// For values that go through floating-point arithmetic. Fields that are copied unchanged are
// compared exactly.
constexpr float kHooksTolerance = 1e-5f;

class RenderingHooksTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kHooksTestsImage, 0}});
        // Light colours are converted according to the linear-intensity setting, so the tests need
        // a settings object of their own that they can switch.
        m_Settings = NewRegisteredObject<GraphicsSettings>();
        SetManagerAtIndex(kManagerGraphicsSettings, m_Settings);
    }
    void TearDown() override
    {
        // The light delegate and the active features are static and would carry over into the next
        // test, so both go back to their defaults here.
        Lightmapping::ResetDelegate();
        SupportedRenderingFeatures::set_active(nullptr);
        // The manager table must stop pointing at the settings object before the base class tears
        // the test's objects down.
        SetManagerAtIndex(kManagerGraphicsSettings, nullptr);
        ObjectModelTest::TearDown();
    }

    // Builds a complete light: a game object with a transform first, then the light component. The
    // spot angle has a default because only the spot light test cares about it.
    Light* NewLight(int32_t type, ColorRGBAf color, float intensity, float spotAngle = 30.0f)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        Light* light = NewRegisteredObject<Light>();
        go->AddComponentInternal(light);
        light->SetLightType(type);
        light->SetIntensity(intensity);
        // Colour and spot angle are written straight into the light's shared data, which is
        // exposed as const, hence the cast. No setter runs for these two.
        SharedLightData& data = const_cast<SharedLightData&>(light->GetSharedData());
        data.color = color;
        data.spotAngle = spotAngle;
        return light;
    }
    // A null entry in the list becomes a null element in the script array, which the null-light
    // test depends on.
    static ScriptingArrayPtr LightArray(const std::vector<Light*>& lights)
    {
        ScriptingClassPtr lightClass = CommonScriptingClasses::GetClass("QuarnEngine.CoreModule.dll", "QuarnEngine", "Light");
        ScriptingArrayPtr array = Scripting::NewScriptingArray(lightClass, sizeof(ScriptingObjectPtr), uint32_t(lights.size()));
        auto* elements = static_cast<KavexArrayOf<QuarnEngine::Light*>*>(static_cast<void*>(array));
        for (size_t i = 0; i < lights.size(); ++i)
            (*elements)[i] = lights[i] ? static_cast<QuarnEngine::Light*>(Scripting::ScriptingWrapperFor(lights[i])) : nullptr;
        return array;
    }
    // The engine's by-name request: one 88-byte record per light, read back.
    static std::vector<LightDataGI> RequestLights(const std::vector<Light*>& lights, ScriptingExceptionPtr* exception = nullptr)
    {
        // The buffer is filled with 0xCD and not zero, so a field that the request leaves
        // unwritten comes back as an odd value instead of a believable 0.
        std::vector<unsigned char> buffer(lights.size() * 88, 0xCD);
        CoreScriptingInvokers::Lightmapping_RequestLights(LightArray(lights),
                                                         ScriptingPointerValue{reinterpret_cast<intptr_t>(buffer.data())},
                                                         int32_t(lights.size()), exception);
        std::vector<LightDataGI> records(lights.size());
        // Copies the raw bytes into typed records, so it relies on LightDataGI being 88 bytes too.
        // For four lights that is 352 bytes; with another size, every record after the first would
        // be read from the wrong place.
        memcpy(records.data(), buffer.data(), buffer.size());
        return records;
    }

    GraphicsSettings* m_Settings = nullptr;
};

// The text in what is printed with a failure, because all callers share these line numbers.
void ExpectLinearColor(const LinearColor& actual, float r, float g, float b, float intensity, const char* what)
{
    EXPECT_NEAR(actual.red, r, kHooksTolerance) << what;
    EXPECT_NEAR(actual.green, g, kHooksTolerance) << what;
    EXPECT_NEAR(actual.blue, b, kHooksTolerance) << what;
    EXPECT_NEAR(actual.intensity, intensity, kHooksTolerance) << what;
}

TEST_F(RenderingHooksTest, LinearColorsNormaliseToTheLargestChannel)
{
    m_Settings->SetLightsUseLinearIntensity(true);
    // The colour times the intensity gives (2, 0, 0). The largest channel, 2, becomes the
    // intensity and the channels are divided by it, leaving (1, 0, 0). The alpha of 0.3 plays no
    // part.
    ExpectLinearColor(LinearColor::Convert(QuarnEngine::Color(1.0f, 0.0f, 0.0f, 0.3f), 2.0f), 1, 0, 0, 2, "red, linear intensity");
    // Black has a largest channel of 0, so there is nothing to divide by. The result has to be all
    // zeros, even with an intensity of 5.
    ExpectLinearColor(LinearColor::Convert(QuarnEngine::Color(0.0f, 0.0f, 0.0f, 1.0f), 5.0f), 0, 0, 0, 0, "black");
    m_Settings->SetLightsUseLinearIntensity(false);
    // Scaled first, then linearised: 2 ^ 2.2 for the red channel.
    const LinearColor gamma = LinearColor::Convert(QuarnEngine::Color(1.0f, 0.0f, 0.0f, 1.0f), 2.0f);
    // 2 to the power 2.2 is about 4.59. The tolerance here is 0.01, wider than the one used for
    // the other colour checks.
    EXPECT_NEAR(gamma.intensity, std::pow(2.0f, 2.2f), 1e-2f);
    EXPECT_EQ(gamma.red, 1.0f);
}

TEST_F(RenderingHooksTest, RequestLightsWritesOneRecordPerLightAtItsIndex)
{
    m_Settings->SetLightsUseLinearIntensity(true);
    // The light's type numbers differ from those in the record: spot goes from 0 to 2, directional
    // from 1 to 0 and point from 2 to 1. The 9 below has no counterpart.
    Light* spot = NewLight(0, ColorRGBAf{1.0f, 0.0f, 0.0f, 1.0f}, 2.0f, 90.0f);
    spot->SetRange(7.0f);
    Light* directional = NewLight(1, ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
    Light* unknown = NewLight(9, ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f}, 3.0f);
    Light* point = NewLight(2, ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f}, 1.0f);

    // The unknown light follows the spot directly, so if one record were reused between lights,
    // the spot's range, cone and colour would show up in the unknown one.
    const std::vector<LightDataGI> records = RequestLights({spot, unknown, directional, point});
    const LightDataGI& s = records[0];
    EXPECT_EQ(s.instanceID, spot->GetInstanceID());
    EXPECT_EQ(s.type, 2);
    EXPECT_EQ(s.falloff, 3);
    EXPECT_EQ(s.range, 7.0f);
    ExpectLinearColor(s.color, 1, 0, 0, 2, "spot colour");
    // The record holds radians: the light's 90 degrees become half of pi.
    EXPECT_NEAR(s.coneAngle, 3.14159265f / 2.0f, kHooksTolerance);
    // The inner cone is narrowed by its tangent and not by its angle. Half of 90 degrees has
    // tangent 1, scaled by 0.71875, which gives an inner cone of about 71 degrees.
    EXPECT_NEAR(s.innerConeAngle, 2.0f * std::atan(0.71875f), kHooksTolerance);

    EXPECT_EQ(records[2].type, 0);
    EXPECT_EQ(records[2].falloff, 4);
    ExpectLinearColor(records[2].color, 0, 0, 0, 0, "black directional");
    ExpectLinearColor(records[2].indirectColor, 0, 0, 0, 0, "black directional, indirect");

    // An unknown type carries its id and mode 3 and nothing of the spot light before it.
    const LightDataGI& u = records[1];
    EXPECT_EQ(u.instanceID, unknown->GetInstanceID());
    EXPECT_EQ(u.mode, 3);
    // Type 0 is also what a directional light gets, so the type alone can't identify an unknown
    // light; the mode of 3 does.
    EXPECT_EQ(u.type, 0);
    EXPECT_EQ(u.range, 0.0f);
    EXPECT_EQ(u.coneAngle, 0.0f);
    EXPECT_EQ(u.color.intensity, 0.0f);
    EXPECT_EQ(u.falloff, 0);

    EXPECT_EQ(records[3].type, 1);
    // A light whose transform was never turned has an identity rotation, whose w is 1.
    EXPECT_EQ(records[3].orientation.w, 1.0f);
    EXPECT_EQ(records[3].mode, 0);
}

TEST_F(RenderingHooksTest, ANullLightRaisesAndSetDelegateNullRestoresTheDefault)
{
    ScriptingExceptionPtr exception = nullptr;
    // The null comes second, after a valid light, so the request has already handled one entry
    // when it raises.
    RequestLights({NewLight(2, ColorRGBAf{1, 1, 1, 1}, 1.0f), nullptr}, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(static_cast<KavexObject*>(exception))), "NullReferenceException");

    // Kept so that the last check can compare against the very same object and not just against
    // some default.
    auto* defaultDelegate = Lightmapping::GetDelegate();
    ASSERT_NE(defaultDelegate, nullptr);
    // A bare object of the delegate's class is enough, because this test compares identities and
    // does not request any lights while it is installed.
    auto* other = static_cast<QuarnEngine::Experimental::GlobalIllumination::RequestLightsDelegate*>(
        KavexObjectNew(KavexObjectGetClass(defaultDelegate)));
    Lightmapping::SetDelegate(other);
    EXPECT_EQ(Lightmapping::GetDelegate(), other);
    Lightmapping::SetDelegate(nullptr);
    EXPECT_EQ(Lightmapping::GetDelegate(), defaultDelegate);
}

TEST_F(RenderingHooksTest, SupportedFeatureQueries)
{
    // This is the live active object, so changes to its fields below affect the next query at
    // once. TearDown puts the defaults back.
    SupportedRenderingFeatures* features = SupportedRenderingFeatures::get_active();
    auto bakeType = [](int32_t type) { bool result = false; SupportedRenderingFeatures::IsLightmapBakeTypeSupportedByRef(type, &result); return result; };
    auto mixed = [](int32_t mode) { bool result = false; SupportedRenderingFeatures::IsMixedLightingModeSupportedByRef(mode, &result); return result; };
    auto lightmaps = [](int32_t mode) { bool result = false; SupportedRenderingFeatures::IsLightmapsModeSupportedByRef(mode, &result); return result; };
    // Starts at -1, which is not a mode, so a query that wrote no result would fail the checks
    // instead of passing as mode 0.
    auto fallback = [] { int32_t result = -1; SupportedRenderingFeatures::FallbackMixedLightingModeByRef(&result); return result; };

    EXPECT_TRUE(bakeType(1));
    EXPECT_TRUE(bakeType(4));
    EXPECT_TRUE(mixed(0) && mixed(1) && mixed(2));
    EXPECT_FALSE(mixed(3));
    EXPECT_TRUE(lightmaps(1));
    EXPECT_FALSE(lightmaps(2));
    // With modes 0, 1 and 2 all supported and no default chosen, the fallback is the highest one.
    EXPECT_EQ(fallback(), 2);

    // The fields hold flags while the queries use mode numbers: flag 2 is 1 shifted left by 1, so
    // it means mode 1.
    features->m_DefaultMixedLightingModes = 2;
    EXPECT_EQ(fallback(), 1) << "a supported default decides";
    // With the default cleared again, the answer has to come from the supported modes, where flag
    // 2 leaves mode 1 alone.
    features->m_DefaultMixedLightingModes = 0;
    features->m_MixedLightingModes = 2;
    EXPECT_EQ(fallback(), 1);

    // Flags 1 and 4 without 2. Type 1 is refused although its own flag is set, and mixed lighting
    // goes with it: mode 1 is still flagged from above yet reported as unsupported, and the
    // fallback drops to 0.
    features->m_LightmapBakeTypes = 1 | 4;
    EXPECT_FALSE(bakeType(1)) << "realtime needs baked";
    for (int32_t mode = 0; mode < 3; ++mode)
        EXPECT_FALSE(mixed(mode)) << mode;
    EXPECT_EQ(fallback(), 0);
}

TEST_F(RenderingHooksTest, CleanupWithoutAPipelineChangesNothing)
{
    SupportedRenderingFeatures* features = SupportedRenderingFeatures::get_active();
    // The engine finds this method by name at start-up, so a null here would mean that the name or
    // signature no longer matches.
    ASSERT_NE(GetCoreScriptingClasses()->RenderPipelineManager_CleanupRenderPipeline, nullptr);
    ScriptingInvocation(GetCoreScriptingClasses()->RenderPipelineManager_CleanupRenderPipeline).Invoke();
    // The same object must still be active. After a cleanup that does have a pipeline, a different
    // one is, as the next test shows.
    EXPECT_EQ(SupportedRenderingFeatures::get_active(), features);
    EXPECT_EQ(QuarnEngine::Rendering::RenderPipelineManager::get_currentAsset(), nullptr);

    // A disposed pipeline refuses to render.
    KavexClass* pipelineClass = KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine.Rendering", "RenderPipeline");
    auto* pipeline = static_cast<QuarnEngine::Rendering::RenderPipeline*>(KavexObjectNew(pipelineClass));
    // Set by hand, since this pipeline was never given to the manager and no cleanup will reach
    // it.
    pipeline->m_Disposed = true;
    QuarnEngine::Rendering::ScriptableRenderContext context{nullptr};
    // The context and the camera list are both null, so the expected exception also shows that the
    // disposed flag is checked before either is used.
    EXPECT_EQ(CallManaged(ManagedMethod(pipelineClass, "InternalRender", 2), pipeline, {&context, nullptr}).exception,
              "ObjectDisposedException");
}

TEST_F(RenderingHooksTest, APipelineIsMadeOncePerAssetAndDisposedOnCleanup)
{
    using QuarnEngine::Rendering::RenderPipelineManager;
    // The counters are global and have no reset in the fixture, so the test starts them from zero
    // itself.
    gPipelinesCreated = gPipelinesDisposed = 0;
    gRenderedLoops.clear();
    auto* first = static_cast<QuarnEngine::Rendering::RenderPipelineAsset*>(KavexObjectNew(gKavexClassSlot<CountingPipelineAsset>));
    auto* second = static_cast<QuarnEngine::Rendering::RenderPipelineAsset*>(KavexObjectNew(gKavexClassSlot<CountingPipelineAsset>));
    // Only the addresses are used, to tell one loop from the other.
    int loopA = 0, loopB = 0;

    RenderPipelineManager::DoRenderLoop_Internal(first, &loopA, nullptr);
    RenderPipelineManager::DoRenderLoop_Internal(first, &loopB, nullptr);
    // Two loops with the same asset share one pipeline, and both loops are rendered into in order.
    EXPECT_EQ(gPipelinesCreated, 1);
    EXPECT_EQ(gRenderedLoops, (std::vector<void*>{&loopA, &loopB}));
    EXPECT_EQ(RenderPipelineManager::get_currentAsset(), first);

    RenderPipelineManager::DoRenderLoop_Internal(second, &loopA, nullptr);
    EXPECT_EQ(gPipelinesDisposed, 1) << "another asset replaces the pipeline";
    EXPECT_EQ(gPipelinesCreated, 2);
    // Fetched before the cleanup, because the manager returns null afterwards and the disposed
    // flag could no longer be reached.
    QuarnEngine::Rendering::RenderPipeline* pipeline = RenderPipelineManager::get_currentPipeline();

    SupportedRenderingFeatures* before = SupportedRenderingFeatures::get_active();
    RenderPipelineManager::CleanupRenderPipeline();
    EXPECT_EQ(gPipelinesDisposed, 2);
    EXPECT_TRUE(pipeline->m_Disposed);
    EXPECT_EQ(RenderPipelineManager::get_currentAsset(), nullptr);
    EXPECT_EQ(RenderPipelineManager::get_currentPipeline(), nullptr);
    EXPECT_NE(SupportedRenderingFeatures::get_active(), before) << "default features again";
    // A second cleanup finds no pipeline, so the disposal count stays at 2 and nothing is disposed
    // twice.
    RenderPipelineManager::CleanupRenderPipeline();
    EXPECT_EQ(gPipelinesDisposed, 2);
}

TEST_F(RenderingHooksTest, CullingRequestsReachTheGroupsDelegateOverTheEnginesBuffers)
{
    using namespace QuarnEngine::Rendering;
    KavexClass* listener = KavexClassFromName(KavexFindImage(kHooksTestsImage), "CoreRenderingHooksTests", "CullingRequestListener");
    auto* callback = static_cast<OnPerformCulling*>(CorlibDelegateCreate(gKavexClassSlot<OnPerformCulling>, nullptr, FindKavexMethod(listener, "Cull")));
    auto* group = static_cast<BatchRendererGroup*>(KavexObjectNew(gKavexClassSlot<BatchRendererGroup>));
    // Making the object doesn't run its constructor, so it is called here to store the callback in
    // the group.
    group->ctor(callback);

    QuarnEngine::Plane planes[6] = {};
    BatchVisibility visibility[1] = {{0, 4, 0}};
    // Filled with -1 so that the 5 written by the listener stands out from an untouched entry.
    int32_t visible[4] = {-1, -1, -1, -1};
    // The request holds pointers and counts for the local arrays above, so those have to stay
    // alive until the call has returned.
    BatchCullingRequest request{planes, 6, visibility, 1, visible, 4, LODParameters{0, QuarnEngine::Vector3(0, 0, 0), 60.0f, 5.0f, 720}};
    BatchRendererCullingOutput output{};
    ScriptingExceptionPtr exception = nullptr;
    CoreScriptingInvokers::BatchRendererGroup_InvokeOnPerformCulling(reinterpret_cast<ScriptingObjectPtr>(group), &request, &output,
                                                                     &exception);
    ASSERT_EQ(exception, nullptr) << KavexClassGetName(KavexObjectGetClass(static_cast<KavexObject*>(exception)));
    // The plane count and the pixel height travel by different routes, one as an array's length
    // and the other inside the level-of-detail parameters, and both must arrive.
    EXPECT_EQ(gCullingRequestSeen, (std::vector<int32_t>{6, 720}));
    EXPECT_EQ(visible[0], 5) << "written into the engine's buffer";
    EXPECT_EQ(visibility[0].visibleCount, 1);
    // The job handle returned by the listener ends up in the output's fence, field by field.
    EXPECT_EQ(output.cullingJobsFence.jobGroup, &gCullingRequestSeen);
    EXPECT_EQ(output.cullingJobsFence.version, 3);
}

TEST_F(RenderingHooksTest, LevelOfDetailEqualityTreatsNaNAsEqual)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const LODParameters base{1, QuarnEngine::Vector3(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 0};
    // The first field contributes 1 and the rest 0, and the hash is multiplied by 397 four times
    // on the way. 397^4 is 24840596881, which wraps to -929206895 as a signed 32-bit number.
    EXPECT_EQ(base.GetHashCode(), -929206895) << "397^4 in 32 bits";
    // A NaN compared with == is unequal even to itself, so an Equals written that way would call
    // this value different from its own copy. Equal values must also give equal hashes.
    LODParameters a{0, QuarnEngine::Vector3(1.0f, 2.0f, 3.0f), nan, 5.0f, 720};
    LODParameters b = a;
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    b.m_CameraPixelHeight = 721;
    EXPECT_FALSE(a.Equals(b));
    b = a;
    // The value is copied afresh first, so the size is the only difference and a comparison that
    // skipped it would fail here.
    b.m_OrthoSize = 5.5f;
    EXPECT_FALSE(a.Equals(b));
}

TEST_F(RenderingHooksTest, ShaderTagIdsEqualOnlyTagIdsWithTheirId)
{
    using QuarnEngine::Rendering::ShaderTagId;
    const ShaderTagId forward{12};
    ShaderTagId same{12};
    int32_t sameBits = 12;
    EXPECT_TRUE(forward.EqualsObject(KavexValueBox(gKavexClassSlot<ShaderTagId>, &same)));
    // The number inside is the same 12, so the boxed type has to be checked before the value.
    EXPECT_FALSE(forward.EqualsObject(KavexValueBox(gKavexClassSlot<int32_t>, &sameBits))) << "an int of the same bits";
    EXPECT_FALSE(forward.EqualsObject(nullptr));
    EXPECT_FALSE(forward.Equals(ShaderTagId{13}));
}

TEST_F(RenderingHooksTest, TheReflectionBridgeTicksTheBuiltinUpdateInsideItsMarker)
{
    // The profiler may already exist when this test runs. It is created only if missing, and
    // destroyed at the end only in that case.
    const bool ownProfiler = !GetProfilerManager();
    if (ownProfiler)
        CreateProfilerManager();
    ProfilerManager& profiler = *GetProfilerManager();
    ProfilerMarker* marker = profiler.FindMarker("ReflectionProbes.Update");
    ASSERT_NE(marker, nullptr);
    // Static, because the callback is a lambda without captures and can't reach an ordinary local.
    // It is set to zero on the next line in case the test runs more than once in the same process.
    static int32_t sMarkerEvents = 0;
    sMarkerEvents = 0;
    // The node is a local that the profiler is told about, so it is removed again before the
    // function ends.
    ProfilerEventCallbackNode node;
    node.callback = [](const ProfilerMarker*, uint16_t, uint16_t, const void*, void*) { ++sMarkerEvents; };
    profiler.AddEventCallback(*marker, node);

    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    // Removes any system that is installed, so the first tick must return false and must not open
    // the marker.
    CoreScriptingInvokers::ScriptableRuntimeReflectionSystemSettings_set_Internal_ScriptableRuntimeReflectionSystemSettings_system(nullptr);
    EXPECT_FALSE(TickRuntimeReflectionSystem()) << "no system installed";
    EXPECT_EQ(sMarkerEvents, 0);

    ASSERT_NE(core->BuiltinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New, nullptr);
    ASSERT_TRUE(InstallBuiltinRuntimeReflectionSystem());
    // The tick returns false here as well, so the return value can't show that the built-in system
    // ran. The two marker events do.
    EXPECT_FALSE(TickRuntimeReflectionSystem()) << "no probes, nothing finished";
    EXPECT_EQ(sMarkerEvents, 2) << "one begin and one end";

    // Cleared first, so that the set_system call is what turns the flag on. Setting null counts as
    // a change too.
    ClearReflectionSystemInstanceDirty();
    KavexClass* settings = KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine.Experimental.Rendering",
                                              "ScriptableRuntimeReflectionSystemSettings");
    EXPECT_EQ(CallManaged(ManagedMethod(settings, "set_system", 1), nullptr, {nullptr}).exception, "");
    EXPECT_TRUE(IsReflectionSystemInstanceDirty());
    ClearReflectionSystemInstanceDirty();

    profiler.RemoveEventCallback(*marker, node);
    if (ownProfiler)
        DestroyProfilerManager();
}
TEST_F(RenderingHooksTest, ReflectionProbeEventsReachTheirListenersOnly)
{
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    ASSERT_NE(core->ReflectionProbe_CallReflectionProbeEvent, nullptr);
    auto raise = [core](int32_t kind) {
        // A new invocation for each event, so the arguments of an earlier one are not still in the
        // list. They go in the order the method declares them: the probe, then the kind.
        ScriptingInvocation invocation(core->ReflectionProbe_CallReflectionProbeEvent);
        invocation.Arguments().AddObject(nullptr);
        invocation.Arguments().AddInt(kind);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        return exception == nullptr;
    };
    gProbeEventKinds.clear();
    // Raised before any listener is added. The kind 1 must not appear later, when the list is
    // expected to hold 2 alone.
    EXPECT_TRUE(raise(1)) << "no listener, no call";
    KavexClass* probe = KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", "ReflectionProbe");
    KavexClass* handlerClass = nullptr;
    void* iterator = nullptr;
    // The iterator keeps the position between calls, and a null result ends the loop. The handler
    // type is nested in ReflectionProbe, so it is picked out by its short name.
    while (KavexClass* nested = KavexClassGetNestedTypes(probe, &iterator))
    {
        if (strcmp(KavexClassGetName(nested), "ProbeEventHandler") == 0)
            handlerClass = nested;
    }
    ASSERT_NE(handlerClass, nullptr);
    KavexClass* listener = KavexClassFromName(KavexFindImage(kHooksTestsImage), "CoreRenderingHooksTests", "ProbeListener");
    System::Delegate* handler = CorlibDelegateCreate(handlerClass, nullptr, FindKavexMethod(listener, "Changed"));
    EXPECT_EQ(CallManaged(ManagedMethod(probe, "add_reflectionProbeChanged", 1), nullptr, {handler}).exception, "");
    EXPECT_TRUE(raise(2));
    EXPECT_EQ(gProbeEventKinds, std::vector<int32_t>{2});
    // The event is static and would keep the handler after the test, so the same delegate object
    // is taken off again.
    EXPECT_EQ(CallManaged(ManagedMethod(probe, "remove_reflectionProbeChanged", 1), nullptr, {handler}).exception, "");
}
} // namespace CoreRenderingHooksTests
