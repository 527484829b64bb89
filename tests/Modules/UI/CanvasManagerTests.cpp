// The canvas manager's place in the frame: the hooks it fills and clears, and the update of
// every listed canvas before the canvases render.
#include <gtest/gtest.h>
#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/CanvasManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexTypes.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Shaders/Material.h"
#include "artifacts/iOS/codegenerator/UIScriptingClasses.h"
#include "tests/Modules/UI/CanvasTestSupport.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManagedCallTestSupport.h"

namespace CanvasManagerTests
{
using namespace CanvasTestSupport;
using UI::Canvas;

TEST(CanvasManagerFrameHooks, TheManagerFillsItsFrameHooksAndClearsThemWhenItGoes)
{
    // Starts from a manager made here, so the hooks and listeners checked below belong to this
    // creation and not to whatever an earlier test left behind.
    UI::DestroyCanvasManager();
    UI::CreateCanvasManager();
    // Held by reference, so the null checks after the destroy read the table's live hooks and not
    // a copy taken while they were filled.
    const PlayerLoopFrameHooks& hooks = GetPlayerLoopSystemTable().hooks;
    EXPECT_NE(hooks.willRenderCanvases, nullptr);
    EXPECT_NE(hooks.willRenderCanvasesLate, nullptr);
    EXPECT_NE(hooks.emitGeometryFirst, nullptr);
    EXPECT_NE(hooks.emitGeometry, nullptr);
    EXPECT_NE(hooks.perDisplay, nullptr);
    // Both counts are taken while the manager is alive and so include its own listener. Comparing
    // with the count minus one keeps the check independent of how many other listeners are
    // registered: 3 before must become 2 after.
    const uint32_t standaloneListeners = GlobalCallbacks::Get().standaloneCameraRender.GetCount();
    const uint32_t sceneListeners = GlobalCallbacks::Get().sceneLoadedAfterAwake.GetCount();
    EXPECT_NE(FindPlayerLoopSystem("EarlyUpdate/UpdateCanvasRectTransform"), nullptr);
    EXPECT_NE(FindPlayerLoopSystem("PostLateUpdate/UpdateCanvasRectTransform"), nullptr);

    UI::DestroyCanvasManager();
    EXPECT_EQ(hooks.willRenderCanvases, nullptr);
    EXPECT_EQ(hooks.willRenderCanvasesLate, nullptr);
    EXPECT_EQ(hooks.emitGeometryFirst, nullptr);
    EXPECT_EQ(hooks.emitGeometry, nullptr);
    EXPECT_EQ(hooks.perDisplay, nullptr);
    EXPECT_EQ(GlobalCallbacks::Get().standaloneCameraRender.GetCount(), standaloneListeners - 1);
    EXPECT_EQ(GlobalCallbacks::Get().sceneLoadedAfterAwake.GetCount(), sceneListeners - 1);
    EXPECT_EQ(FindPlayerLoopSystem("EarlyUpdate/UpdateCanvasRectTransform"), nullptr);
    EXPECT_EQ(FindPlayerLoopSystem("PostLateUpdate/UpdateCanvasRectTransform"), nullptr);
    // Puts a manager back, because the fixtures below call UI::GetCanvasManager() without creating
    // one first.
    UI::CreateCanvasManager();
}

class CanvasManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Device = new ScopedNullGfxDevice();
    }
    void TearDown() override
    {
        // Tear-down runs in the reverse order of SetUp: the batches of each canvas still listed
        // are released while the graphics device exists, then the device goes, then the base
        // fixture.
        for (Canvas* canvas : UI::GetCanvasManager().GetCanvases())
            UI::ReleaseCanvasBatches(canvas->GetBatchGenerator());
        delete m_Device;
        ObjectModelTest::TearDown();
    }
    // Owned by the fixture: made after the base set-up and deleted before the base tear-down.
    ScopedNullGfxDevice* m_Device = nullptr;
};

TEST_F(CanvasManagerTest, TheLateWillRenderHookUpdatesTheBatchesOfEveryListedCanvas)
{
    Material* material = NewRegisteredObject<Material>();
    Canvas* canvases[2];
    // The loop variable is a reference to the pointer, so each new canvas is stored in the array.
    // Each one is a root with a single quad on its own transform, which is why one element per
    // canvas is expected below.
    for (Canvas*& canvas : canvases)
    {
        canvas = NewLiveCanvas(nullptr, UI::kCanvasWorldSpace);
        UI::CanvasRenderer* renderer = NewLiveRenderer(TransformOf(canvas));
        renderer->SetMesh(NewQuadMesh(1));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
    }

    // Calls through the player loop table and not the manager, so the test also covers the wiring
    // of the hook.
    GetPlayerLoopSystemTable().hooks.willRenderCanvasesLate();

    for (Canvas* canvas : canvases)
    {
        // The mask joins both flags, so the result is 0 only when neither is still set.
        EXPECT_EQ(canvas->GetElementFlags() & (UI::kCanvasBatchesDirty | UI::kCanvasElementOrderDirty), 0);
        EXPECT_EQ(canvas->GetElementList().GetElementCount(), 1u);
        Vector3f min, max;
        canvas->GetBounds(min, max);
        EXPECT_EQ(max.x, 1.0f) << "the quad reached the canvas's batches";
    }
}

// A managed "SendWillRenderCanvases" standing in the UI table's slot for one test: it counts its
// calls and the element count that a canvas had at each, or raises.
struct WillRenderProbe
{
    int calls = 0;
    // Starts at a value no real count reaches, so a probe that never ran cannot pass for one that
    // saw 0 elements.
    uint32_t elementsSeen = ~0u;
    bool raises = false;
    // Borrowed from the test; while it is null the probe leaves elementsSeen alone.
    Canvas* watched = nullptr;
};
// Global because the probe is a plain function whose parameters carry no test state. It outlives a
// single test, so SetUp resets it.
WillRenderProbe gWillRenderProbe;

KavexObject* ProbeWillRenderCanvases(const KavexMethod*, void*, void**)
{
    ++gWillRenderProbe.calls;
    if (gWillRenderProbe.watched)
        gWillRenderProbe.elementsSeen = gWillRenderProbe.watched->GetElementList().GetElementCount();
    // Raising comes last, so the call and the element count are already recorded in the raising
    // case too.
    if (gWillRenderProbe.raises)
        Scripting::RaiseNullReferenceException();
    return nullptr;
}

class CanvasWillRenderScriptsTest : public CanvasManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        CanvasManagerTest::SetUp();
        gWillRenderProbe = WillRenderProbe{};
        // An array needs at least one entry, so this one holds a null; the parameter count of 0
        // passed below is what says there are none.
        const KavexType* const noParameters[] = {nullptr};
        m_Class = RegisterProbeClass("CanvasWillRenderProbe.dll", "WillRenderProbe", "SendWillRenderCanvases",
                                     &ProbeWillRenderCanvases, noParameters, 0);
        ASSERT_NE(m_Class, nullptr);
        KavexMethod* method = ManagedMethod(m_Class, "SendWillRenderCanvases", 0);
        // The slot's address is kept, so that a test can change the method and TearDown can put
        // the saved one back.
        m_Slot = &GetUIScriptingClasses()->Canvas_SendWillRenderCanvases;
        m_Saved = *m_Slot;
        *m_Slot = method;
    }
    void TearDown() override
    {
        // GoogleTest still runs TearDown when an ASSERT stops SetUp, so either pointer may be null
        // here. The slot is restored before the class is unregistered, so the table never holds a
        // method of a class that has gone.
        if (m_Slot)
            *m_Slot = m_Saved;
        if (m_Class)
            KavexUnregisterClass(m_Class);
        CanvasManagerTest::TearDown();
    }

    // The canvas comes back before any update, so its element count goes from 0 to 1 when the hook
    // runs.
    Canvas* NewCanvasWithOneQuad()
    {
        Canvas* canvas = NewLiveCanvas(nullptr, UI::kCanvasWorldSpace);
        UI::CanvasRenderer* renderer = NewLiveRenderer(TransformOf(canvas));
        renderer->SetMesh(NewQuadMesh(1));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(NewRegisteredObject<Material>(), 0);
        return canvas;
    }

    KavexClass* m_Class = nullptr;
    ScriptingMethodPtr* m_Slot = nullptr;
    ScriptingMethodPtr m_Saved = nullptr;
};

TEST_F(CanvasWillRenderScriptsTest, TheScriptsHearOnceBeforeTheCanvasesUpdateAndAnExceptionIsLoggedWithoutStoppingTheStep)
{
    // The first pass's canvas stays alive during the second, so a call count of 1 there, with two
    // canvases present, shows that the scripts are called once per step and not once per canvas.
    for (const bool raises : {false, true})
    {
        SCOPED_TRACE(raises ? "raising" : "returning");
        gWillRenderProbe = WillRenderProbe{};
        gWillRenderProbe.raises = raises;
        gWillRenderProbe.watched = NewCanvasWithOneQuad();
        // Made anew in each pass, so the raising pass counts only its own messages.
        ScopedLogCapture capture;

        GetPlayerLoopSystemTable().hooks.willRenderCanvasesLate();

        EXPECT_EQ(gWillRenderProbe.calls, 1);
        EXPECT_EQ(gWillRenderProbe.elementsSeen, 0u) << "the scripts run before the batches update";
        EXPECT_EQ(gWillRenderProbe.watched->GetElementList().GetElementCount(), 1u);
        EXPECT_EQ(capture.CountContaining("NullReferenceException"), raises ? 1u : 0u);
    }
}

TEST_F(CanvasWillRenderScriptsTest, WithoutTheManagedMethodTheCanvasesStillUpdateQuietly)
{
    *m_Slot = nullptr;
    Canvas* canvas = NewCanvasWithOneQuad();
    // Capturing starts once the canvas is built, so the count of 0 speaks for the hook call alone.
    ScopedLogCapture capture;

    GetPlayerLoopSystemTable().hooks.willRenderCanvasesLate();

    EXPECT_EQ(canvas->GetElementList().GetElementCount(), 1u);
    EXPECT_EQ(capture.Count(), 0u);
}
} // namespace CanvasManagerTests
