// A camera's image filters: their order in the lists and the chain that
// runs them through pooled temporaries.
#include <algorithm>
#include <memory>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Kavex/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"

namespace ImageFiltersTesting
{
// Empty because the list tests never run a filter. Only the addresses matter: a record is
// identified by its component and callback together, so a second callback lets one component hold
// two records.
void FirstCallback(Behaviour*, Object*, Object*) {}
void SecondCallback(Behaviour*, Object*, Object*) {}

// Gives the list tests behaviours with known places on one game object, plus one that is on none.
// Tests name them by position in m_Components, and Filter and C both turn a negative position into
// the loose one.
class ImageFilterListTest : public ObjectModelTest
{
protected:
    // A game object holding a transform, then three behaviours (indices 1-3).
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        GameObject* go = NewRegisteredObject<GameObject>();
        // The transform goes in first and takes component index 0, so position 0 in m_Components
        // is component index 1. Only the relative order matters to the sorting.
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        for (Behaviour* behaviour : {static_cast<Behaviour*>(NewRegisteredObject<GUILayer>()),
                                     static_cast<Behaviour*>(NewRegisteredObject<FlareLayer>()),
                                     static_cast<Behaviour*>(NewRegisteredObject<GUILayer>())})
        {
            go->AddComponentInternal(behaviour);
            m_Components.push_back(behaviour);
        }
        m_Loose = NewRegisteredObject<GUILayer>();
    }
    // The default callback is the same for every call, so two filters built for one component
    // count as the same registration unless the test passes another callback.
    ImageFilter Filter(int32_t component, int32_t type, bool commandBuffer = false, ImageFilter::Callback callback = &FirstCallback)
    {
        ImageFilter filter;
        filter.component = component < 0 ? m_Loose : m_Components[size_t(component)];
        filter.callback = callback;
        filter.usesCommandBuffer = commandBuffer ? 1 : 0;
        filter.type = type;
        return filter;
    }
    // "component:type" of each record.
    static std::vector<std::pair<Behaviour*, int32_t>> Order(const dynamic_array<ImageFilter>& list)
    {
        std::vector<std::pair<Behaviour*, int32_t>> order;
        for (const ImageFilter& filter : list)
            order.emplace_back(filter.component, filter.type);
        return order;
    }
    // Uses the same mapping as Filter, so expected lists can be written with the same numbers as
    // the registrations.
    Behaviour* C(int32_t index) { return index < 0 ? m_Loose : m_Components[size_t(index)]; }

    std::vector<Behaviour*> m_Components;
    // On no game object: its index counts as -1.
    Behaviour* m_Loose = nullptr;
};

// Type is the first sorting key and place on the game object the second. In "lower types first",
// component 2 leads despite being last on the object, because its type 1 is below the type 2 of
// the others. In the last case the third registration repeats component 1 with the same callback,
// so three calls leave two records.
TEST_F(ImageFilterListTest, RecordsGoByTypeThenComponentOrderWhateverTheRegistrationOrder)
{
    struct Added
    {
        int32_t component, type;
    };
    struct Case
    {
        const char* name;
        std::vector<Added> added;
        std::vector<Added> expected;
    } cases[] = {
        {"components out of order", {{2, 1}, {0, 1}, {1, 1}}, {{0, 1}, {1, 1}, {2, 1}}},
        {"lower types first", {{0, 2}, {2, 1}, {1, 2}}, {{2, 1}, {0, 2}, {1, 2}}},
        {"a component on no object goes first of its type", {{0, 1}, {2, 2}, {-1, 1}, {1, 2}}, {{-1, 1}, {0, 1}, {1, 2}, {2, 2}}},
        {"equal places keep registration order", {{1, 1}, {0, 1}, {1, 1}}, {{0, 1}, {1, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh list for each case, so no record carries over from the one before.
        ImageFilters filters;
        for (const Added& added : c.added)
            filters.AddImageFilter(Filter(added.component, added.type));
        std::vector<std::pair<Behaviour*, int32_t>> expected;
        for (const Added& e : c.expected)
            expected.emplace_back(C(e.component), e.type);
        EXPECT_EQ(Order(filters.GetFilters()), expected);
        // The cases use types 1 and 2 only. Type 0 is the opaque one and would land in the other
        // list.
        EXPECT_TRUE(filters.GetOpaqueFilters().empty());
    }
}

// Follows the command buffer count through adding, replacing and removing. The count spans both
// lists and has to match the records that are stored at that moment.
TEST_F(ImageFilterListTest, OpaqueFiltersAreKeptApartAndCommandBufferUsersCountedUnderReRegistration)
{
    ImageFilters filters;
    filters.AddImageFilter(Filter(2, kImageFilterOpaque, true));
    filters.AddImageFilter(Filter(0, kImageFilterOpaque));
    filters.AddImageFilter(Filter(1, kImageFilterNormal, true));
    filters.AddImageFilter(Filter(1, kImageFilterNormal, true, &SecondCallback));
    // Component 0 was registered after component 2 yet comes first, so the opaque list is sorted
    // by component order as well.
    EXPECT_EQ(Order(filters.GetOpaqueFilters()), (std::vector<std::pair<Behaviour*, int32_t>>{{C(0), 0}, {C(2), 0}}));
    EXPECT_EQ(filters.GetFilters().size(), 2u) << "one record per component and callback";
    // Three of the four records use command buffers: the opaque one of component 2 and both of
    // component 1.
    EXPECT_EQ(filters.GetCommandBufferFilterCount(), 3);

    // Registered again, now as a normal filter without command buffers: moved, counted once.
    filters.AddImageFilter(Filter(2, kImageFilterNormal, false));
    // The first of these two calls moves component 2 out of the opaque list and takes the count
    // from 3 to 2. The repeat must neither add a record nor lower the count again.
    filters.AddImageFilter(Filter(2, kImageFilterNormal, false));
    EXPECT_EQ(Order(filters.GetOpaqueFilters()), (std::vector<std::pair<Behaviour*, int32_t>>{{C(0), 0}}));
    EXPECT_EQ(filters.GetFilters().size(), 3u);
    EXPECT_EQ(filters.GetCommandBufferFilterCount(), 2);

    // This filter says it uses no command buffer, while the stored record does. The count still
    // has to fall from 2 to 1, so it must follow the stored record and not the argument.
    filters.RemoveImageFilter(Filter(1, kImageFilterNormal, false, &SecondCallback));
    filters.RemoveImageFilter(Filter(0, kImageFilterNormal)); // removal looks in both lists
    EXPECT_TRUE(filters.GetOpaqueFilters().empty());
    // What remains is component 1 with the first callback and component 2 as a normal filter.
    EXPECT_EQ(filters.GetFilters().size(), 2u);
    EXPECT_EQ(filters.GetCommandBufferFilterCount(), 1);
    filters.RemoveImageFilter(Filter(1, kImageFilterNormal, false, &SecondCallback));
    EXPECT_EQ(filters.GetCommandBufferFilterCount(), 1) << "removing what is not there changes nothing";
}

// ---- The chain ---------------------------------------------------------------------------

struct FilterRun
{
    // The component pointer as a number: a small id made by F, or the address of a real behaviour
    // in the last test.
    uintptr_t filter;
    RenderTexture* source;
    RenderTexture* destination;
    // Taken inside the callback, so it shows how many temporaries the chain holds while that
    // filter runs.
    uint32_t liveTemporaries;
    // Format of the destination, or -1 when the filter was given none.
    int32_t colorFormat;
    bool sRGB;
};
// Global because a filter callback is a plain function and carries no fixture pointer. SetUp
// clears it, and a test that reads the records of more than one chain must clear it in between.
std::vector<FilterRun> gRuns;

// Each filter is told apart by its component value (the chain never reads it).
void RecordRun(Behaviour* component, Object* source, Object* destination)
{
    RenderTexture* to = static_cast<RenderTexture*>(destination);
    gRuns.push_back({reinterpret_cast<uintptr_t>(component), static_cast<RenderTexture*>(source), to,
                     RenderBufferManager::Get()->GetInUseTextureCount(), to ? to->GetRenderTextureDesc().colorFormat : -1,
                     to && to->GetRenderTextureDesc().HasFlag(kRenderTextureSRGB)});
}

// SetUp installs these two as the default LDR and HDR formats, so the format of a temporary tells
// which of them the chain picked.
constexpr int32_t kLDR = kGraphicsFormatRGBA8UNorm;
constexpr int32_t kHDR = 48;

// Runs chains against a logging device with the pool, the built-in shaders and a current camera in
// place. RecordRun stands in for every filter, and tests compare its records with the device log.
class ImageFilterChainTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        ResetRenderManagerForTests();
        RenderBufferManager::InitializeClass();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.defaultFormats[kDefaultFormatLDR] = kLDR;
        caps.defaultFormats[kDefaultFormatHDR] = kHDR;
        // The mask holds one bit per usage, so the bit is added with OR to leave the other usages
        // of the format as they were.
        caps.formatUsages[kHDR] |= 1u << FormatUsage::kRender;
        gRuns.clear();
        m_Shaders = std::make_unique<ScopedBuiltinShaders>();
        // A failure here leaves SetUp early and skips the test body, but TearDown still runs. It
        // copes with m_Camera being null because it doesn't use it.
        ASSERT_TRUE(m_Shaders->IsReady()) << m_Shaders->Error();
        // The camera being rendered sizes the temporaries made without a descriptor.
        GameObject* go = NewRegisteredObject<GameObject>();
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        m_Camera = NewRegisteredObject<Camera>();
        go->AddComponentInternal(m_Camera);
        GetRenderManager().SetCurrentCamera(m_Camera);
    }
    void TearDown() override
    {
        // The render manager must let go of the camera before the base TearDown. The rest is
        // undone in roughly the reverse order of SetUp, with the base class last.
        GetRenderManager().SetCurrentCamera(nullptr);
        m_Shaders.reset();
        RenderBufferManager::CleanupClass();
        ResetRenderManagerForTests();
        RenderTextureTest::TearDown();
    }
    // The id becomes a pointer that must never be followed. That is fine for
    // RenderImageFilterChain, but ImageFilters sorts by place on the game object, so filters
    // registered there need a real component.
    static ImageFilter F(int32_t id, int32_t type = kImageFilterNormal, bool toLDR = false)
    {
        ImageFilter filter;
        filter.component = reinterpret_cast<Behaviour*>(uintptr_t(id));
        filter.callback = &RecordRun;
        filter.transformsToLDR = toLDR ? 1 : 0;
        filter.type = type;
        return filter;
    }
    RenderTexture* Target(int32_t format = kLDR, int32_t samples = 1)
    {
        RenderTextureDesc desc = Desc(16, 8, samples);
        desc.colorFormat = format;
        return Make(desc);
    }
    void Run(RenderTexture* source, RenderTexture* destination, std::initializer_list<ImageFilter> list)
    {
        dynamic_array<ImageFilter> filters(kMemTempAlloc);
        for (const ImageFilter& filter : list)
            filters.push_back(filter);
        // Cleared right before the chain, so that the log holds only its calls and not those from
        // creating the targets.
        Device().ClearLog();
        RenderImageFilterChain(m_Context, source, destination, filters);
    }
    // RecordRun draws nothing, so each draw counted here is a copy made by the chain itself.
    size_t Draws() { return Lines("DrawBuffers").size(); }

    std::unique_ptr<ScopedBuiltinShaders> m_Shaders;
    Camera* m_Camera = nullptr;
    ShaderPassContext m_Context;
};

// With no filters the chain is a plain copy from source to destination, one draw. When both are
// the same texture there is nothing to copy, and not even a target change may reach the device.
TEST_F(ImageFilterChainTest, WithoutFiltersDifferentEndsAreCopiedAndEqualEndsLeftAlone)
{
    RenderTexture* a = Target();
    RenderTexture* b = Target();
    Run(a, b, {});
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(RenderTexture::GetActiveTargetOwner(0), b);
    Run(a, a, {});
    EXPECT_EQ(Draws(), 0u);
    EXPECT_TRUE(Device().GetLoggedCalls().empty());
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u);
}

// Each case lists what every filter should read and write, and how many copies the chain adds. For
// the LDR case, filter 1 writes an HDR temporary, filter 2 converts and writes an LDR one, filter
// 3 stays LDR and filter 4 writes the destination, so no copy is needed.
TEST_F(ImageFilterChainTest, FiltersRunInOrderThroughTemporariesWithTheirFormats)
{
    struct Step
    {
        uintptr_t filter;
        bool fromSource, intoDestination;
        // Checked only for steps that write a temporary; the format of the destination is chosen
        // by the test.
        int32_t format;
        bool sRGB;
    };
    struct Case
    {
        const char* name;
        int32_t sourceFormat;
        // The destination is then the source itself. A lone filter cannot read and write one
        // texture, so it writes an extra temporary that one draw copies back.
        bool sameEnds;
        bool linear;
        std::vector<ImageFilter> filters;
        std::vector<Step> steps;
        size_t draws;
    } cases[] = {
        {"one filter between different ends", kLDR, false, false, {F(1)}, {{1, true, true, kLDR, false}}, 0},
        {"one after-scale filter on equal ends writes a temporary that is copied",
         kLDR, true, false, {F(1, kImageFilterAfterScale)}, {{1, true, false, kLDR, false}}, 1},
        {"an after-scale filter first reads an unscaled copy", kLDR, false, false, {F(1, kImageFilterAfterScale), F(2)},
         {{1, false, false, kLDR, false}, {2, false, true, kLDR, false}}, 1},
        {"after an LDR filter every temporary is LDR", kHDR, false, false, {F(1), F(2, kImageFilterNormal, true), F(3), F(4)},
         {{1, true, false, kHDR, false}, {2, false, false, kLDR, false}, {3, false, false, kLDR, false}, {4, false, true, kLDR, false}}, 0},
        {"the extra temporary of a lone filter on equal ends keeps the source's HDR", kHDR, true, false,
         {F(1, kImageFilterNormal, true)}, {{1, true, false, kHDR, false}}, 1},
        {"linear colour space: intermediate temporaries sRGB", kLDR, true, true, {F(1), F(2)},
         {{1, true, false, kGraphicsFormatRGBA8SRGB, true}, {2, false, true, kLDR, false}}, 0},
        {"linear colour space: the extra temporary not", kLDR, true, true, {F(1)}, {{1, true, false, kLDR, false}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set for every case, so a linear case does not affect those after it.
        SetColorSpace(c.linear ? 1 : 0);
        RenderTexture* source = Target(c.sourceFormat);
        RenderTexture* destination = c.sameEnds ? source : Target(c.sourceFormat);
        gRuns.clear();
        // Repeats the steps of Run, which takes an initializer list and cannot accept the vector
        // of a case.
        dynamic_array<ImageFilter> filters(kMemTempAlloc);
        for (const ImageFilter& filter : c.filters)
            filters.push_back(filter);
        Device().ClearLog();
        RenderImageFilterChain(m_Context, source, destination, filters);
        // Fatal on purpose: the loop indexes gRuns by step and would read past its end if a filter
        // had not run.
        ASSERT_EQ(gRuns.size(), c.steps.size());
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            const FilterRun& run = gRuns[i];
            EXPECT_EQ(run.filter, step.filter);
            EXPECT_EQ(run.source == source, step.fromSource);
            EXPECT_EQ(run.destination == destination, step.intoDestination);
            // The first filter has no predecessor. It reads the source, or a copy of it when it is
            // an after-scale filter between different ends.
            if (i > 0)
            {
                EXPECT_EQ(run.source, gRuns[i - 1].destination) << "each filter reads the previous result";
            }
            if (!step.intoDestination)
            {
                EXPECT_EQ(run.colorFormat, step.format);
                EXPECT_EQ(run.sRGB, step.sRGB);
                // The temporary is already back in the pool here, so reading its name relies on
                // the pool keeping released textures alive.
                EXPECT_STREQ(run.destination->GetName(), "ImageEffects Temp");
            }
        }
        EXPECT_EQ(Draws(), c.draws);
        EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u) << "every temporary went back";
    }
}

// Six filters on equal ends need five intermediate results, but a filter in the middle needs only
// two textures, the one it reads and the one it writes. Releasing each source after use lets two
// textures serve the whole chain.
TEST_F(ImageFilterChainTest, ALongChainHoldsTwoTemporariesAtMostAndDiscardsEveryTargetBeforeDrawing)
{
    RenderTexture* target = Target();
    Run(target, target, {F(1), F(2), F(3), F(4), F(5), F(6)});
    ASSERT_EQ(gRuns.size(), 6u);
    for (const FilterRun& run : gRuns)
        EXPECT_LE(run.liveTemporaries, 2u) << run.filter;
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u);
    EXPECT_LE(RenderBufferManager::Get()->GetCreatedCount(), 2u) << "released temporaries are taken again";
    // Five temporaries and the destination the last filter writes.
    EXPECT_EQ(Lines("DiscardContents").size(), 6u);
}

TEST_F(ImageFilterChainTest, AMultisampledDestinationKeepsAndResolvesWhatIsDrawnLast)
{
    LimitSamples(kLDR, 4);
    RenderTexture* source = Target();
    RenderTexture* destination = Target(kLDR, 4);
    // Created up front so that its colour surface exists and can be inspected before the chain
    // runs.
    ASSERT_TRUE(destination->Create());
    // Guards the test: if the target came out with a single sample, the resolve expected below
    // would have no meaning.
    ASSERT_GT(destination->GetColorSurface()->samples, 1);
    Run(source, destination, {F(1)});
    // The samples must be stored for later drawing into this target and also resolved so that it
    // can be read as a texture.
    EXPECT_EQ(destination->GetColorSurface()->storeAction, kStoreActionStoreAndResolve);
    RenderTexture* plain = Target();
    ASSERT_TRUE(plain->Create());
    Run(source, plain, {F(1)});
    // With one sample there is nothing to resolve, so a plain store is enough.
    EXPECT_EQ(plain->GetColorSurface()->storeAction, kStoreActionStore);
}

// One opaque and one normal filter share a list object. Each of the two entry points must run its
// own kind only and return the camera's target texture.
TEST_F(ImageFilterChainTest, TheCamerasFinalChainNeverRunsItsOpaqueFilters)
{
    RenderTexture* target = Target();
    m_Camera->SetTargetTexture(target);
    // Filters on behaviours of the camera's game object.
    GUILayer* opaque = NewRegisteredObject<GUILayer>();
    GUILayer* normal = NewRegisteredObject<GUILayer>();
    m_Camera->GetGameObjectPtr()->AddComponentInternal(opaque);
    m_Camera->GetGameObjectPtr()->AddComponentInternal(normal);
    // F(0) yields a null component, which is replaced at once with a real behaviour because
    // AddImageFilter needs its place on the game object.
    ImageFilter first = F(0, kImageFilterOpaque);
    first.component = opaque;
    ImageFilter second = F(0);
    second.component = normal;
    ImageFilters filters;
    filters.AddImageFilter(first);
    filters.AddImageFilter(second);
    EXPECT_EQ(RenderImageFiltersOpaque(filters, m_Context), target);
    // Exactly one record shows that the normal filter stayed out of the opaque chain.
    ASSERT_EQ(gRuns.size(), 1u);
    EXPECT_EQ(gRuns[0].filter, reinterpret_cast<uintptr_t>(opaque));
    // Without this the opaque run would still be counted in the check of the final chain.
    gRuns.clear();
    EXPECT_EQ(RenderImageFiltersFinal(filters, m_Context), target);
    ASSERT_EQ(gRuns.size(), 1u);
    EXPECT_EQ(gRuns[0].filter, reinterpret_cast<uintptr_t>(normal));
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u);
}
} // namespace ImageFiltersTesting
