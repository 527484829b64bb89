// Light probe proxy volumes through a test-only volume component: cell
// counts, boxes, support, textures and their double buffering, the sampling
// jobs' texels, the default record, the light-probes-changed hook and the
// lookups renderers and render nodes make.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/Graphics/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Runtime/Camera/LightProbeTestSupport.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"
#include "tests/Support/TestRenderer.h"

namespace LightProbeProxyVolumeTests
{
// Stands in for the volume component, which this build does not register:
// its record joins the manager while enabled.
class TestProxyVolumeComponent
{
public:
    // The record only points at the game object, which therefore has to outlive the component.
    explicit TestProxyVolumeComponent(GameObject& gameObject) { record.gameObject = &gameObject; }
    // Takes the record out of the manager before its memory goes away. A component that is already
    // disabled does nothing here.
    ~TestProxyVolumeComponent() { SetEnabled(false); }
    void SetEnabled(bool enabled)
    {
        // Repeated calls with the same value stop here, which keeps Add and Remove strictly
        // paired.
        if (enabled == m_Enabled)
            return;
        m_Enabled = enabled;
        if (enabled)
            GetLightProbeProxyVolumeManager()->Add(record);
        else
            GetLightProbeProxyVolumeManager()->Remove(record);
    }
    LightProbeProxyVolume record;

private:
    bool m_Enabled = false;
};

LightProbeProxyVolumeEnvironment EnabledEnvironment(bool realtimeGI = false)
{
    LightProbeProxyVolumeEnvironment environment;
    environment.lightProbesPresent = true;
    environment.supported = true;
    environment.tierEnabled = true;
    environment.realtimeGI = realtimeGI;
    // The ambient coefficients are 1, 2, 3 and so on, all different, so a swapped channel or
    // coefficient shows up in the texel comparison.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        environment.ambient.sh[i] = static_cast<float>(i + 1);
    return environment;
}

Texture3D* TextureOf(int32_t instanceID)
{
    // The cast also turns an object of another type into null, so callers check the pointer before
    // using it.
    return dynamic_cast<Texture3D*>(ResolvePPtrInstanceID(instanceID));
}

class LightProbeProxyVolumeTest : public TransformTest
{
protected:
    TestProxyVolumeComponent& MakeVolume(const Vector3f& position = Vector3f(0, 0, 0))
    {
        Transform* transform = Make("Volume");
        transform->SetPosition(position);
        // Held by pointer, so the returned reference and the record known to the manager stay
        // where they are when the vector grows.
        m_Components.emplace_back(new TestProxyVolumeComponent(transform->GetGameObject()));
        m_Components.back()->SetEnabled(true);
        return *m_Components.back();
    }
    void TearDown() override
    {
        // The components go first: their destructors call the manager, and their records still
        // point at game objects of the base fixture.
        m_Components.clear();
        TransformTest::TearDown();
    }
    LightProbeProxyVolumeManager& Manager() { return *GetLightProbeProxyVolumeManager(); }
    std::vector<std::unique_ptr<TestProxyVolumeComponent>> m_Components;
};

TEST_F(LightProbeProxyVolumeTest, CellCountsRoundToTheNearerPowerOfTwo)
{
    // The count is size times density, rounded to a power of two: 5 is nearer 4, while 6, midway
    // between 4 and 8, goes up. Products below one, zero and NaN give 1. The last two rows meet
    // limits: 64 * 5 = 320 still yields 64, and 300 * 0.001 = 0.3 still yields 4.
    const struct
    {
        float size, density;
        uint32_t count;
    } cases[] = {{3, 1, 4}, {5, 1, 4}, {6, 1, 8}, {12, 0.5f, 8}, {1, 1, 1}, {1.4f, 1, 1}, {0, 1, 1}, {NAN, 1, 1}, {64, 5, 64}, {300, 0.001f, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(ComputeProxyVolumeCellCount(c.size, c.density), c.count) << c.size << " " << c.density;

    TestProxyVolumeComponent& volume = MakeVolume();
    volume.record.boundingBoxMode = kProxyVolumeCustom;
    volume.record.customBoxSize = Vector3f(100, 3, 6);
    Manager().Update(EnabledEnvironment());
    // An extent of 100 would round to more cells than an axis may have, so it stops at 32. The
    // other axes follow the table: 3 gives 4 and 6 gives 8.
    EXPECT_EQ(volume.record.resolution[0], 32u) << "capped at 32";
    EXPECT_EQ(volume.record.resolution[1], 4u);
    EXPECT_EQ(volume.record.resolution[2], 8u);
}

TEST_F(LightProbeProxyVolumeTest, BoxesWithoutRenderersAndCustomBoxesWithoutSize)
{
    TestProxyVolumeComponent& local = MakeVolume(Vector3f(5, 0, 0));
    TestProxyVolumeComponent& world = MakeVolume(Vector3f(5, 0, 0));
    world.record.boundingBoxMode = kProxyVolumeAutomaticWorld;
    TestProxyVolumeComponent& custom = MakeVolume(Vector3f(5, 0, 0));
    custom.record.boundingBoxMode = kProxyVolumeCustom;
    Manager().Update(LightProbeProxyVolumeEnvironment());
    // The local box is given in the object's own space, so its centre is 0 although the object
    // stands at x = 5. The world box below has its centre at 5. Without renderers both fall back
    // to a unit cube, with half extents of 0.5.
    EXPECT_EQ(local.record.boxCenter, Vector3f(0, 0, 0));
    EXPECT_EQ(local.record.boxExtents, Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(world.record.boxCenter, Vector3f(5, 0, 0));
    EXPECT_EQ(world.record.boxExtents, Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(custom.record.customBoxSize, Vector3f(1, 1, 1)) << "the automatic local box, taken once";
    EXPECT_EQ(custom.record.customBoxOrigin, Vector3f(0, 0, 0));
    custom.record.customBoxSize = Vector3f(4, 4, 4);
    // A custom box that already has a size is no longer overwritten. Extents are half sizes, so a
    // size of 4 becomes 2.
    Manager().Update(LightProbeProxyVolumeEnvironment());
    EXPECT_EQ(custom.record.boxExtents, Vector3f(2, 2, 2));
    // Indices follow the order in which the volumes joined the manager, starting at 0.
    EXPECT_EQ(local.record.index, 0);
    EXPECT_EQ(custom.record.index, 2);
}

TEST_F(LightProbeProxyVolumeTest, UnsupportedDevicesAndDisabledTiersMakeNoTextures)
{
    // Support needs three things together: a listed device type, 3D textures, and sampling of the
    // volume's texture format. The caps here grant the last two, so the device type alone decides
    // until 3D textures are taken away.
    GraphicsCaps caps;
    caps.has3DTexture = true;
    caps.formatUsages[kProxyVolumeTextureFormat] = 1u << FormatUsage::kSample;
    EXPECT_TRUE(IsLightProbeProxyVolumeSupported(17, caps));
    EXPECT_FALSE(IsLightProbeProxyVolumeSupported(11, caps)) << "no OpenGL ES type is listed";
    EXPECT_FALSE(IsLightProbeProxyVolumeSupported(8, caps));
    caps.has3DTexture = false;
    EXPECT_FALSE(IsLightProbeProxyVolumeSupported(17, caps));

    TestProxyVolumeComponent& volume = MakeVolume();
    // Each round turns off exactly one condition: 0 the device support, 1 the tier, 2 the light
    // probes. Any one of them is enough to leave the volume without textures.
    for (int off = 0; off < 3; ++off)
    {
        LightProbeProxyVolumeEnvironment environment = EnabledEnvironment();
        environment.supported = off != 0;
        environment.tierEnabled = off != 1;
        environment.lightProbesPresent = off != 2;
        Manager().Update(environment);
        EXPECT_FALSE(Manager().IsEnabled()) << off;
        EXPECT_EQ(volume.record.textures[0], 0) << off;
        EXPECT_EQ(volume.record.textures[1], 0) << off;
        // The volume is still registered, but a lookup must not return it while the manager is
        // disabled.
        EXPECT_EQ(Manager().FindProxyVolumeIndex(volume.record.gameObject, nullptr), -1);
    }
}

TEST_F(LightProbeProxyVolumeTest, TexturesAreDoubleBufferedFloatVolumesFourCellsWide)
{
    TestProxyVolumeComponent& volume = MakeVolume();
    volume.record.boundingBoxMode = kProxyVolumeCustom;
    // The box gives 4, 2 and 1 cells. Four blocks of cells lie side by side along x, so the
    // texture is 4 * 4 = 16 wide, 2 high and 1 deep.
    volume.record.customBoxSize = Vector3f(3, 2, 1);
    Manager().Update(EnabledEnvironment(true));
    ASSERT_TRUE(Manager().IsEnabled());
    // Textures 0 and 1 are the combined pair, 2 and 3 the realtime pair. The second pair exists
    // only because the environment asks for realtime GI.
    for (int i = 0; i < 4; ++i)
    {
        Texture3D* texture = TextureOf(volume.record.textures[i]);
        ASSERT_NE(texture, nullptr) << i;
        EXPECT_STREQ(texture->GetName(), i < 2 ? "LPPV_CombinedSHCoefficients" : "LPPV_RealtimeSHCoefficients");
        EXPECT_EQ(texture->GetDataWidth(), 16);
        EXPECT_EQ(texture->GetDataHeight(), 2);
        EXPECT_EQ(texture->GetImageCount(), 1);
        EXPECT_EQ(texture->GetHideFlags(), 61u);
    }
    const uint32_t pair = volume.record.currentPair;
    const uint32_t first = Manager().GetRenderData(0).combinedTexture;
    // The render record carries the texture of the current half of the pair, so it has to be
    // refreshed whenever the pair switches.
    EXPECT_EQ(first, TextureOf(volume.record.textures[pair])->GetTextureID());
    // The texel size refers to the full width of 16 texels, not to the 4 cells of one block.
    EXPECT_FLOAT_EQ(Manager().GetRenderData(0).texelSize, 1.0f / 16.0f);
    EXPECT_EQ(Manager().FindProxyVolumeIndex(volume.record.gameObject, nullptr), 0);

    Manager().Update(EnabledEnvironment(true));
    EXPECT_EQ(volume.record.currentPair, pair) << "clean volumes are not refreshed";
    // The callback only marks the volume; textures change at the next update. That update fills
    // the other half of the pair and switches to it, so the texture shown until then is not the
    // one being written.
    GlobalCallbacks::Get().lightProbesChanged.Invoke();
    EXPECT_TRUE(volume.record.dirty) << "the light-probes-changed hook marks the volume";
    Manager().Update(EnabledEnvironment(true));
    EXPECT_NE(volume.record.currentPair, pair);
    EXPECT_NE(Manager().GetRenderData(0).combinedTexture, first);

    // The volume is clean at this point, so dropping the realtime pair must not depend on the
    // dirty mark.
    Manager().Update(EnabledEnvironment(false));
    EXPECT_EQ(volume.record.textures[2], 0) << "without realtime GI the realtime pair goes";
    EXPECT_EQ(volume.record.textures[3], 0);
}

TEST_F(LightProbeProxyVolumeTest, SamplingJobsWriteEveryCellsFourTexels)
{
    TestProxyVolumeComponent& volume = MakeVolume();
    // In this mode the custom resolution is taken as given: 5 and 3 stay as they are and are not
    // rounded to powers of two.
    volume.record.resolutionMode = 1;
    volume.record.customResolution[0] = 32;
    volume.record.customResolution[1] = 5;
    volume.record.customResolution[2] = 3;
    const LightProbeProxyVolumeEnvironment environment = EnabledEnvironment();
    Manager().Update(environment);
    Texture3D* texture = TextureOf(volume.record.textures[volume.record.currentPair]);
    ASSERT_NE(texture, nullptr);
    const float* texels = reinterpret_cast<const float*>(texture->GetPixelData());
    const SphericalHarmonicsL2& sh = environment.ambient;
    const uint32_t X = 32, Y = 5, Z = 3;
    for (uint32_t z = 0; z < Z; ++z)
        for (uint32_t y = 0; y < Y; ++y)
            for (uint32_t x = 0; x < X; ++x)
            {
                // A row is 4 * 32 = 128 texels, with the blocks for red, green, blue and occlusion
                // one after another. For x 2, y 1, z 1 and green, the row starts at (1 * 5 + 1) *
                // 128 = 768 and the texel is 768 + 32 + 2 = 802, or float 3208.
                const size_t row = (static_cast<size_t>(z) * Y + y) * 4 * X;
                for (int c = 0; c < 3; ++c)
                {
                    const float* t = texels + (row + c * X + x) * 4;
                    // A texel holds the three linear coefficients in the order 3, 1, 2, then the
                    // constant one less coefficient 6. The comparison is by bytes, so the jobs
                    // must do this same arithmetic without any rounding difference.
                    const float expected[4] = {sh.GetCoefficient(c, 3), sh.GetCoefficient(c, 1), sh.GetCoefficient(c, 2),
                                               sh.GetCoefficient(c, 0) - sh.GetCoefficient(c, 6)};
                    ASSERT_EQ(std::memcmp(t, expected, sizeof(expected)), 0) << x << " " << y << " " << z << " " << c;
                }
                // The fourth block holds occlusion. The cells are expected to be unoccluded, with
                // 1 in the first and last components checked here.
                const float* occlusion = texels + (row + 3 * X + x) * 4;
                ASSERT_EQ(occlusion[0], 1.0f);
                ASSERT_EQ(occlusion[3], 1.0f);
            }
}

TEST_F(LightProbeProxyVolumeTest, TheDefaultRecordCoversEverything)
{
    // Index -1 is what the lookups return for no volume, and it leads to this record. Its infinite
    // box contains any position, so users need no separate branch for having no volume.
    const LightProbeProxyVolumeRenderData& record = Manager().GetRenderData(-1);
    EXPECT_EQ(record.texelSize, 1.0f);
    EXPECT_EQ(record.boxCenter, Vector3f(0, 0, 0));
    EXPECT_TRUE(std::isinf(record.boxExtents.x));
    EXPECT_TRUE(record.localSpace);
    EXPECT_TRUE(record.perObjectSH);
    // An index past the end gives the very same record, not an error.
    EXPECT_EQ(&Manager().GetRenderData(7), &record);
}

// Renderers on their own game objects, with the usage and override given.
class ProxyVolumeLookupTest : public LightProbeProxyVolumeTest
{
protected:
    void RegisterTestClasses() override { TestRenderer::RegisterClass(); }
    TestRenderer& MakeRenderer(uint32_t usage, GameObject* overrideObject = nullptr)
    {
        TestRenderer* renderer = NewRegisteredObject<TestRenderer>();
        Make("Renderer")->GetGameObject().AddComponentInternal(renderer);
        RendererData& data = renderer->GetRendererData();
        // The old usage bits are cleared before the new ones are put in, which leaves the
        // renderer's other flags untouched.
        data.flags = (data.flags & ~kRendererLightProbeUsageMask) | (usage << kRendererLightProbeUsageShift);
        renderer->SetLightProbeVolumeOverride(PPtr<GameObject>(overrideObject));
        return *renderer;
    }
    // Puts a volume on an object that already exists, such as a renderer's own. It joins the
    // manager last and so gets the next free index.
    void AddVolume(GameObject& gameObject)
    {
        m_Components.emplace_back(new TestProxyVolumeComponent(gameObject));
        m_Components.back()->SetEnabled(true);
    }
};

TEST_F(ProxyVolumeLookupTest, RenderersFindTheirOwnVolumeElseTheOverridesOnlyForProxyVolumeUsage)
{
    GameObject& shared = *MakeVolume().record.gameObject;
    // An extra volume that no renderer refers to. The indices are thus 0 for the shared one, 1 for
    // this one, 2 for the first renderer's own and 3 for the one on the blending renderer.
    MakeVolume();
    TestRenderer& own = MakeRenderer(kLightProbeUsageProxyVolume, &shared);
    AddVolume(own.GetGameObject());
    TestRenderer& borrowing = MakeRenderer(kLightProbeUsageProxyVolume, &shared);
    TestRenderer& without = MakeRenderer(kLightProbeUsageProxyVolume);
    // This renderer has both a volume of its own and an override, so only its usage can make the
    // lookup return -1.
    TestRenderer& blending = MakeRenderer(kLightProbeUsageBlendProbes, &shared);
    AddVolume(blending.GetGameObject());
    Manager().Update(EnabledEnvironment());
    ASSERT_EQ(Manager().GetRenderRecords().size(), 4u);

    const struct
    {
        const TestRenderer* renderer;
        int32_t index;
        const char* why;
    } cases[] = {{&own, 2, "its own volume before the override's"},
                 {&borrowing, 0, "the override's volume"},
                 {&without, -1, "neither has one"},
                 {&blending, -1, "blending probes samples no volume"}};
    for (const auto& c : cases)
        EXPECT_EQ(Manager().FindProxyVolumeForRenderer(*c.renderer), c.index) << c.why;

    // The lookup by instance ID accepts a game object or a component on it. It ignores both the
    // override and the usage: the borrowing renderer gives -1 here, and the blending one gives its
    // own volume 3. Zero and unknown IDs give -1.
    const struct
    {
        int32_t instanceID;
        int32_t index;
    } objects[] = {{own.GetGameObject().GetInstanceID(), 2}, {own.GetInstanceID(), 2}, {shared.GetInstanceID(), 0},
                   {borrowing.GetInstanceID(), -1}, {blending.GetInstanceID(), 3}, {0, -1}, {987654, -1}};
    for (const auto& c : objects)
        EXPECT_EQ(Manager().FindProxyVolumeForObject(c.instanceID), c.index) << c.instanceID;

    // Unusable volumes answer -1 everywhere, and the records stay empty.
    LightProbeProxyVolumeEnvironment unsupported = EnabledEnvironment();
    unsupported.supported = false;
    // A refresh with an unsupported environment disables the manager and empties the records, so
    // indices from before must not be used any more.
    Manager().Refresh(unsupported);
    EXPECT_FALSE(Manager().IsEnabled());
    EXPECT_TRUE(Manager().GetRenderRecords().empty());
    EXPECT_EQ(Manager().FindProxyVolumeForRenderer(own), -1);
    EXPECT_EQ(Manager().FindProxyVolumeForObject(shared.GetInstanceID()), -1);
}

TEST_F(ProxyVolumeLookupTest, TheEnvironmentAsksTheScenesProbesAndTheScenesCopyFollowsTheManager)
{
    // Probes count as present only once they have positions: neither a missing object nor an empty
    // one is enough.
    EXPECT_FALSE(LightProbeProxyVolumeManager::GatherEnvironment().lightProbesPresent) << "no light probes";
    LightProbes* probes = NewRegisteredObject<LightProbes>();
    SetLightProbes(probes);
    EXPECT_FALSE(LightProbeProxyVolumeManager::GatherEnvironment().lightProbesPresent) << "probes without positions";
    // One set of coefficients for each of the five positions of the double pyramid.
    dynamic_array<SphericalHarmonicsL2> coefficients(5, SphericalHarmonicsL2{}, kMemTempAlloc);
    ASSERT_TRUE(probes->SetBakedData(LightProbeTesting::MakeDoublePyramid(), coefficients, dynamic_array<LightProbeOcclusion>(kMemTempAlloc)));
    EXPECT_TRUE(LightProbeProxyVolumeManager::GatherEnvironment().lightProbesPresent);
    // Clears the global settings, so the probes set above do not reach the rest of the test.
    SetCurrentLightmapSettingsData(nullptr);

    TestProxyVolumeComponent& volume = MakeVolume(Vector3f(3, 0, 0));
    volume.record.boundingBoxMode = kProxyVolumeAutomaticWorld;
    Manager().Update(EnabledEnvironment());
    // The copy starts with three elements while the manager has one record, so it must be resized
    // as well as filled.
    dynamic_array<LightProbeProxyVolumeRenderData> copy(3, kMemTempAlloc);
    CopyProxyVolumeRecords(copy, Manager());
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].combinedTexture, Manager().GetRenderData(0).combinedTexture);
    EXPECT_EQ(copy[0].boxCenter, Vector3f(3, 0, 0));
    // Refresh alone does not rebuild the records; that takes an update of the volumes. A copy made
    // in between is empty.
    Manager().Refresh(EnabledEnvironment());
    CopyProxyVolumeRecords(copy, Manager());
    EXPECT_TRUE(copy.empty()) << "a refresh empties the records until the volumes are updated";
}
} // namespace LightProbeProxyVolumeTests
