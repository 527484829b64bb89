// The layout's speed goal against its baseline in the same run: a layout
// rebuild of a vertical group with 100 children (each with a layout element
// giving its height), against a C++ loop setting the same anchors, sizes and
// positions on the same children through the rect-transform setters. Goal: at
// most five times the baseline's time.
//
// Both alternate between two layouts (the group's spacing 0 and 1), so every
// pass moves every child and the setters do their full work.
#include <benchmark/benchmark.h>
#include <vector>
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/layout/LayoutRebuilder.h"
#include "managed/ui/layout/UILayoutTypes.h"
#include "bench/Support/UIBenchObjects.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace LayoutRebuildBench
{
namespace MUI = QuarnEngine::UI;

constexpr int kChildCount = 100;

namespace
{
void RegisterInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gLayoutRebuildBenchStaticInit(&RegisterInternalCalls, nullptr, 10);

// What the layout leaves on one child.
struct PlacedChild
{
    QuarnEngine::Vector2 anchorMin;
    QuarnEngine::Vector2 anchorMax;
    QuarnEngine::Vector2 sizeDelta;
    QuarnEngine::Vector2 anchoredPosition;
    // The position along each axis the layout gave the child, before the pivot.
    QuarnEngine::Vector2 layoutPosition;
};

struct LayoutWorld
{
    KavexManager* manager = nullptr;
    MUI::VerticalLayoutGroup* group = nullptr;
    QuarnEngine::RectTransform* root = nullptr;
    KavexArrayOf<KavexObject*>* children = nullptr;
    // The two layouts, by spacing.
    std::vector<PlacedChild> placed[2];
};

::GameObject* NewActiveRect(::GameObject* parent, float width, float height)
{
    ::GameObject* gameObject = NewUIBenchRectObject(parent ? parent->GetTransformPtr() : nullptr, width, height);
    gameObject->Activate();
    return gameObject;
}

QuarnEngine::RectTransformApi* ChildRect(LayoutWorld& world, int index)
{
    return QuarnEngine::Api(static_cast<QuarnEngine::RectTransform*>((*world.children)[index]));
}

void Relayout(LayoutWorld& world, int layout)
{
    world.group->m_Spacing = float(layout);
    MUI::LayoutRebuilder::ForceRebuildLayoutImmediate(world.root);
}

LayoutWorld* MakeWorld()
{
    if (!EnsureKavexTestDomain())
        return nullptr;
    InitializeBaseObjectModule();
    if (!StartObjectModelClasses())
        return nullptr;
    static LayoutWorld world;
    world.manager = StartKavexManagerForTests(
        {{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {QuarnEngine::kUIModuleImage, 2}, {MUI::kUIImage, 0}});
    ::GameObject* column = NewActiveRect(nullptr, 400.0f, 3000.0f);
    world.group = static_cast<MUI::VerticalLayoutGroup*>(
        AddUIBenchScript(*world.manager, *column, MUI::kUIImage, "QuarnEngine.UI", "VerticalLayoutGroup"));
    world.group->set_childForceExpandHeight(false);
    world.root = static_cast<QuarnEngine::RectTransform*>(Scripting::ScriptingWrapperFor(column->GetTransformPtr()));
    world.children = static_cast<KavexArrayOf<KavexObject*>*>(
        KavexArrayNew(System::Collections::Generic::ElementClassOf<KavexObject*>(), kChildCount));
    for (int i = 0; i < kChildCount; ++i)
    {
        ::GameObject* child = NewActiveRect(column, 10.0f, 10.0f);
        auto* element = static_cast<MUI::LayoutElement*>(AddUIBenchScript(*world.manager, *child, MUI::kUIImage, "QuarnEngine.UI", "LayoutElement"));
        element->set_minHeight(10.0f);
        element->set_preferredHeight(20.0f);
        KavexGCWriteBarrier(&(*world.children)[i], static_cast<KavexObject*>(Scripting::ScriptingWrapperFor(child->GetTransformPtr())));
    }
    static void* roots[2] = {world.root, world.children};
    benchmark::DoNotOptimize(roots);
    for (int layout = 0; layout < 2; ++layout)
    {
        Relayout(world, layout);
        for (int i = 0; i < kChildCount; ++i)
        {
            QuarnEngine::RectTransformApi* rect = ChildRect(world, i);
            const QuarnEngine::Vector2 size = rect->get_sizeDelta();
            const QuarnEngine::Vector2 anchored = rect->get_anchoredPosition();
            const QuarnEngine::Vector2 pivot = rect->get_pivot();
            const QuarnEngine::Vector2 layoutPosition(anchored.x - size.x * pivot.x, -anchored.y - size.y * (1.0f - pivot.y));
            world.placed[layout].push_back({rect->get_anchorMin(), rect->get_anchorMax(), size, anchored, layoutPosition});
        }
    }
    return &world;
}

LayoutWorld* GetWorld()
{
    static LayoutWorld* world = MakeWorld();
    return world;
}

// The last child sits below all the others: a layout that placed nothing would leave it at 0.
bool LaidOut(LayoutWorld& world)
{
    return ChildRect(world, kChildCount - 1)->get_anchoredPosition().y < -float(kChildCount - 1) * 20.0f;
}

// Runs the pass once per iteration, alternating the two layouts.
template <class Pass>
void RunAlternating(benchmark::State& state, Pass pass)
{
    LayoutWorld* world = GetWorld();
    if (!world)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    int layout = 0;
    for (auto _ : state)
    {
        layout ^= 1;
        pass(*world, layout);
    }
    if (!LaidOut(*world))
        state.SkipWithError("the children were not placed");
    state.SetItemsProcessed(state.iterations() * kChildCount);
}
} // namespace

void BM_RectTransformSettersSameValues(benchmark::State& state)
{
    RunAlternating(state, [](LayoutWorld& world, int layout) {
        for (int i = 0; i < kChildCount; ++i)
        {
            const PlacedChild& placed = world.placed[layout][size_t(i)];
            QuarnEngine::RectTransformApi* rect = ChildRect(world, i);
            rect->set_anchorMin(placed.anchorMin);
            rect->set_anchorMax(placed.anchorMax);
            rect->set_sizeDelta(placed.sizeDelta);
            rect->set_anchoredPosition(placed.anchoredPosition);
        }
    });
}
BENCHMARK(BM_RectTransformSettersSameValues);

// Runs the placing of every child on one axis, then on the other, as a layout does.
template <class Place>
void PlaceEachChildPerAxis(LayoutWorld& world, int layout, Place place)
{
    for (int axis = 0; axis < 2; ++axis)
    {
        for (int i = 0; i < kChildCount; ++i)
            place(ChildRect(world, i), world.placed[layout][size_t(i)], axis);
    }
}

// Beside the baseline, for the record: the same children placed one axis
// after the other (anchors, size delta, then the position from the pivot)
// through separate setter and getter calls, as the layout placed them before
// it made one call per child and axis (the next benchmark).
void BM_RectTransformCallsOfTheLayoutsPlacing(benchmark::State& state)
{
    RunAlternating(state, [](LayoutWorld& world, int layout) {
        PlaceEachChildPerAxis(world, layout, [](QuarnEngine::RectTransformApi* rect, const PlacedChild& placed, int axis) {
            rect->set_anchorMin(placed.anchorMin);
            rect->set_anchorMax(placed.anchorMax);
            QuarnEngine::Vector2 sizeDelta = rect->get_sizeDelta();
            sizeDelta[axis] = placed.sizeDelta[axis];
            rect->set_sizeDelta(sizeDelta);
            QuarnEngine::Vector2 position = rect->get_anchoredPosition();
            benchmark::DoNotOptimize(rect->get_pivot());
            position[axis] = placed.anchoredPosition[axis];
            rect->set_anchoredPosition(position);
        });
    });
}
BENCHMARK(BM_RectTransformCallsOfTheLayoutsPlacing);

// The same placing through the one engine call per child and axis the layout makes.
void BM_RectTransformPlacingInOneCallPerAxis(benchmark::State& state)
{
    RunAlternating(state, [](LayoutWorld& world, int layout) {
        PlaceEachChildPerAxis(world, layout, [](QuarnEngine::RectTransformApi* rect, const PlacedChild& placed, int axis) {
            rect->PlaceInLayoutAlongAxis(axis, placed.layoutPosition[axis], placed.sizeDelta[axis], 1.0f);
        });
    });
}
BENCHMARK(BM_RectTransformPlacingInOneCallPerAxis);

void BM_LayoutRebuildOfVerticalGroup(benchmark::State& state)
{
    RunAlternating(state, &Relayout);
}
BENCHMARK(BM_LayoutRebuildOfVerticalGroup);
} // namespace LayoutRebuildBench
