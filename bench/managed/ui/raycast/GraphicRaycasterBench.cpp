// The graphic raycaster's speed goal against its baseline in the same run:
// GraphicRaycaster.Raycast over 200 overlapping images on one overlay canvas,
// every one under the pointer, against a C++ loop calling the same native
// rectangle test on the same rect transforms. Goal: at most three times the
// baseline's time, with the graphics at distinct depths as in a game (the
// row at depth 0 stays beside it).
#include <benchmark/benchmark.h>
#include <vector>
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/core/GraphicRaycaster.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Modules/UI/RectTransformUtility.h"
#include "bench/Support/UIBenchObjects.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace GraphicRaycasterBench
{
namespace MUI = QuarnEngine::UI;

constexpr int kGraphicCount = 200;
const Vector2f kPointer(667.0f, 375.0f);

namespace
{
// The benchmark runs no canvas batching: every graphic is at depth 0, or,
// while the distinct-depths row runs, at a depth of its own taken from its
// renderer's instance id (distinct, in no particular order), so the hits
// are sorted as in a canvas of overlapping graphics.
bool gDistinctDepths = false;

int32_t BenchDepth(ScriptingObjectPtr renderer)
{
    if (!gDistinctDepths)
        return 0;
    const uint32_t id = static_cast<uint32_t>(ScriptingObjectOfType<::UI::CanvasRenderer>(renderer).GetPtr()->GetInstanceID());
    return static_cast<int32_t>((id * 2654435761u) & 0x7FFFFFFFu);
}

void RegisterBenchInternalCalls(void*)
{
    RegisterAllInternalCalls();
    Scripting::AddInternalCall("QuarnEngine.CanvasRenderer::get_absoluteDepth", reinterpret_cast<const void*>(&BenchDepth));
}
StaticInitCleanupEntry gGraphicRaycasterBenchStaticInit(&RegisterBenchInternalCalls, nullptr, 10);

struct RaycastWorld
{
    MUI::GraphicRaycaster* raycaster = nullptr;
    MUI::PointerEventData* pointer = nullptr;
    MUI::RaycastResultList* results = nullptr;
    std::vector<::RectTransform*> rects;
};

RaycastWorld* MakeWorld()
{
    if (!EnsureKavexTestDomain())
        return nullptr;
    InitializeBaseObjectModule();
    if (!StartObjectModelClasses())
        return nullptr;
    KavexManager* manager = StartKavexManagerForTests(
        {{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {QuarnEngine::kUIModuleImage, 2}, {MUI::kUIImage, 0}});
    static RaycastWorld world;
    CreateScreenManager();
    GetScreenManager().SetResolution(1334, 750);
    ::GameObject* canvasObject = NewUIBenchRectObject(nullptr, 1334.0f, 1334.0f);
    canvasObject->GetTransformPtr()->SetPosition(Vector3f(kPointer.x, kPointer.y, 0.0f));
    auto* canvas = NewRegisteredObject<::UI::Canvas>();
    canvas->SetRenderMode(0);
    canvasObject->AddComponentInternal(canvas);
    world.raycaster = static_cast<MUI::GraphicRaycaster*>(AddUIBenchScript(*manager, *canvasObject, MUI::kUIImage, "QuarnEngine.UI", "GraphicRaycaster"));
    for (int i = 0; i < kGraphicCount; ++i)
    {
        ::GameObject* gameObject = NewUIBenchRectObject(canvasObject->GetTransformPtr(), 40.0f, 40.0f);
        gameObject->AddComponentInternal(NewRegisteredObject<::UI::CanvasRenderer>());
        AddUIBenchScript(*manager, *gameObject, MUI::kUIImage, "QuarnEngine.UI", "Image");
        world.rects.push_back(static_cast<::RectTransform*>(gameObject->GetTransformPtr()));
    }
    canvasObject->Activate();
    for (::RectTransform* rect : world.rects)
        rect->GetGameObject().Activate();
    world.pointer = static_cast<MUI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<MUI::PointerEventData>));
    world.pointer->set_position(QuarnEngine::Vector2(kPointer.x, kPointer.y));
    world.results = static_cast<MUI::RaycastResultList*>(KavexObjectNew(gKavexClassSlot<MUI::RaycastResultList>));
    KavexGCHandleNew(world.pointer, false);
    KavexGCHandleNew(world.results, false);
    return &world;
}

RaycastWorld* GetWorld()
{
    static RaycastWorld* world = MakeWorld();
    return world;
}
} // namespace

void BM_NativeRectangleTestLoop(benchmark::State& state)
{
    RaycastWorld* world = GetWorld();
    for (auto _ : state)
    {
        int hits = 0;
        for (::RectTransform* rect : world->rects)
            hits += ::UI::RectTransformUtility::RectangleContainsScreenPoint(rect, kPointer, nullptr) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kGraphicCount);
}
BENCHMARK(BM_NativeRectangleTestLoop);

void BM_GraphicRaycasterRaycast(benchmark::State& state)
{
    RaycastWorld* world = GetWorld();
    for (auto _ : state)
    {
        world->results->Clear();
        world->raycaster->Raycast(world->pointer, world->results);
        benchmark::DoNotOptimize(world->results->m_Size);
    }
    if (world->results->m_Size != kGraphicCount)
        state.SkipWithError("not every graphic was hit");
    state.SetItemsProcessed(state.iterations() * kGraphicCount);
}
BENCHMARK(BM_GraphicRaycasterRaycast);

void BM_GraphicRaycasterRaycastDistinctDepths(benchmark::State& state)
{
    RaycastWorld* world = GetWorld();
    gDistinctDepths = true;
    for (auto _ : state)
    {
        world->results->Clear();
        world->raycaster->Raycast(world->pointer, world->results);
        benchmark::DoNotOptimize(world->results->m_Size);
    }
    gDistinctDepths = false;
    if (world->results->m_Size != kGraphicCount)
        state.SkipWithError("not every graphic was hit");
    state.SetItemsProcessed(state.iterations() * kGraphicCount);
}
BENCHMARK(BM_GraphicRaycasterRaycastDistinctDepths);
} // namespace GraphicRaycasterBench
