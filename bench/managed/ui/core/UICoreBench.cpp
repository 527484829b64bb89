// The canvas update's two speed goals, each against its baseline in the same
// run:
// - VertexHelper.FillMesh of 4,000 vertices (1,000 quads, all nine streams),
//   against the engine mesh's own channel setters called from C++ with the
//   same data. Goal: at most 1.5 times the baseline's time.
// - CanvasUpdateRegistry.PerformUpdate with 1,000 UI behaviours queued for layout
//   and graphics (5,000 Rebuild calls), against a C++ loop making the same
//   5,000 managed Rebuild invocations. Goal: at most twice the baseline's time.
// - A frame of a held, moving finger over a drag handler through the
//   standalone input module and the engine's own input source, with one
//   element rebuilt: the managed bytes it allocates after warm-up. Goal: none.
// - The same finger dragging a scroll view with two scrollbars, the view's
//   late update included: the managed bytes a frame allocates after warm-up.
//   Goal: none.
#include <benchmark/benchmark.h>
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/core/CanvasUpdateRegistry.h"
#include "managed/ui/core/VertexHelper.h"
#include "managed/ui/events/BaseInput.h"
#include "managed/ui/events/StandaloneInputModule.h"
#include "bench/Support/UIBenchObjects.h"
#include "Platform/Shell/ShellTouch.h"
#include "Platform/Shell/ShellView.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace UICoreBench
{
namespace UI = QuarnEngine::UI;

// One quad adds four vertices and two triangles, so 1,000 quads make 4,000 vertices and 6,000
// indices.
constexpr int kQuadCount = 1000;
constexpr int kVertexCount = kQuadCount * 4;
constexpr int kElementCount = 1000;
// Rebuild calls one queued element gets from a single PerformUpdate. 1,000 elements times 5 gives
// the 5,000 calls that both the managed baseline and the update report as items.
constexpr int kRebuildPhases = 5;

// A queued UI behaviour, as the UI's graphics are, whose calls do next to
// nothing; it keeps the behaviour's own destroyed test.
struct BenchElement : UI::UIBehaviour
{
    int32_t m_Rebuilds;

    void Rebuild(UI::CanvasUpdate) { ++m_Rebuilds; }
    QuarnEngine::Transform* get_transform() { return nullptr; }
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
};

// Hits its target under every pointer.
struct HeldFingerRaycaster : UI::BaseRaycaster
{
    // A managed reference, so it is stored through the GC write barrier. MakeScrollDragWorld later
    // points it from the plain target to the scroll view.
    QuarnEngine::GameObject* m_Target;

    void Raycast(UI::PointerEventData* eventData, UI::RaycastResultList* results)
    {
        UI::RaycastResult hit{};
        hit.m_GameObject = m_Target;
        hit.module = this;
        // The number of hits already in the list, so the first hit gets 0 and a later one keeps
        // its place in order.
        hit.index = static_cast<float>(results->get_Count());
        hit.screenPosition = eventData->get_position();
        results->Add(hit);
    }
};

// Takes the press and the drag; counts the drag events.
struct HeldFingerDragHandler : QuarnEngine::KavexBehaviour
{
    // Proof that the events arrive: MakeHeldFingerWorld gives up if this is still 0 after the
    // warm-up.
    int32_t m_Drags;

    void OnPointerDown(UI::PointerEventData*) {}
    void OnBeginDrag(UI::PointerEventData*) {}
    void OnDrag(UI::PointerEventData*) { ++m_Drags; }
};

namespace
{
// One body serves both BeginSample and EndSample, which are bound to it by name with a single
// int32_t argument.
void EmptyProfilerSample(int32_t) {}

// The profiler's members are empty natively; their bodies stand in here.
void RegisterInternalCalls(void*)
{
    RegisterAllInternalCalls();
    Scripting::AddInternalCall("QuarnEngine.UISystemProfilerApi::BeginSample", reinterpret_cast<const void*>(&EmptyProfilerSample));
    Scripting::AddInternalCall("QuarnEngine.UISystemProfilerApi::EndSample", reinterpret_cast<const void*>(&EmptyProfilerSample));
}
StaticInitCleanupEntry gUICoreBenchStaticInit(&RegisterInternalCalls, nullptr, 10);

// What the mesh and rebuild benchmarks share. It is built once by MakeWorld, and the finger worlds
// take the manager and the first element from it as well.
struct CoreWorld
{
    KavexManager* manager = nullptr;
    UI::VertexHelper* helper = nullptr;
    QuarnEngine::Mesh* helperMesh = nullptr;
    QuarnEngine::Mesh* nativeMesh = nullptr;
    KavexArrayOf<KavexObject*>* elements = nullptr;
};

// Makes both the mesh FillMesh writes to and the one the native baseline writes to, so the two
// start alike. The baseline reaches the native mesh through the wrapper's m_CachedPtr.
QuarnEngine::Mesh* NewBenchMesh()
{
    return static_cast<QuarnEngine::Mesh*>(Scripting::NewObjectConstructedLogged(gKavexClassSlot<QuarnEngine::Mesh>));
}

// Builds the shared world, or returns null when the domain or the object model does not start. The
// order matters: the managed objects further down need the class slots and images that the
// start-up calls provide.
CoreWorld* MakeWorld()
{
    if (!EnsureKavexTestDomain())
        return nullptr;
    InitializeBaseObjectModule();
    if (!StartObjectModelClasses())
        return nullptr;
    static CoreWorld world;
    world.manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                               {"QuarnEngine.CoreModule.dll", 2},
                               {QuarnEngine::kInputLegacyModuleImage, 2},
                               {QuarnEngine::kUIModuleImage, 2},
                               {UI::kUIImage, 0},
                               {"UICoreBench.dll", 0}});
    world.helper = static_cast<UI::VertexHelper*>(KavexObjectNew(gKavexClassSlot<UI::VertexHelper>));
    for (int quad = 0; quad < kQuadCount; ++quad)
    {
        const float x = float(quad);
        // Read before the quad's vertices are added, so it is the index of the first one. For quad
        // 2 it is 8, and the triangles become 8, 9, 10 and 10, 11, 8.
        const int32_t start = world.helper->get_currentVertCount();
        for (int corner = 0; corner < 4; ++corner)
        {
            // The low bit of the corner gives u and the high bit gives v: corners 0 to 3 become
            // (0,0), (1,0), (0,1) and (1,1).
            const float u = float(corner & 1);
            const float v = float(corner >> 1);
            // Fills eight of the nine streams: position, colour, four UV sets, normal and tangent.
            // The ninth is the indices from AddTriangle.
            world.helper->AddVert(QuarnEngine::Vector3(x + u, v, 0.0f), QuarnEngine::Color32{255, 128, 64, 255},
                                  QuarnEngine::Vector2(u, v), QuarnEngine::Vector2(v, u), QuarnEngine::Vector2(u, u),
                                  QuarnEngine::Vector2(v, v), QuarnEngine::Vector3(0.0f, 0.0f, -1.0f),
                                  QuarnEngine::Vector4(1.0f, 0.0f, 0.0f, -1.0f));
        }
        world.helper->AddTriangle(start, start + 1, start + 2);
        world.helper->AddTriangle(start + 2, start + 3, start);
    }
    world.helperMesh = NewBenchMesh();
    world.nativeMesh = NewBenchMesh();
    world.elements = static_cast<KavexArrayOf<KavexObject*>*>(
        KavexArrayNew(System::Collections::Generic::ElementClassOf<KavexObject*>(), kElementCount));
    // Elements that count as present without native objects behind them.
    static char fakeNative[kElementCount];
    for (int i = 0; i < kElementCount; ++i)
    {
        auto* element = static_cast<BenchElement*>(KavexObjectNew(gKavexClassSlot<BenchElement>));
        // A distinct non-null address is enough for the destroyed test that BenchElement inherits.
        // The byte behind it is no native object, so these elements must not be given to code that
        // would use one.
        element->m_CachedPtr = &fakeNative[i];
        // A reference stored into a managed array from C++ has to go through the write barrier so
        // that the collector learns of it.
        KavexGCWriteBarrier(&(*world.elements)[i], element);
    }
    // Static copies of the references; DoNotOptimize makes the compiler treat the array as used.
    // The elements need no entry of their own, since they hang from the elements array.
    static void* roots[4] = {world.helper, world.helperMesh, world.nativeMesh, world.elements};
    benchmark::DoNotOptimize(roots);
    return &world;
}

// The static local runs MakeWorld once, on the first call, and keeps a null result too, so a
// failed start is not tried again. Callers ask for it before their timed loop, which leaves the
// set-up out of the times.
CoreWorld* GetWorld()
{
    static CoreWorld* world = MakeWorld();
    return world;
}

constexpr int kHeldFingerScreenWidth = 1000;
constexpr int kHeldFingerScreenHeight = 800;
constexpr int kHeldFingerWarmUpFrames = 30;

// One simulated finger and the objects it acts on. MoveFinger with the began phase has to come
// first, since it creates the touch that Frame then moves.
struct HeldFingerWorld
{
    ShellView view;
    ShellTouch* finger = nullptr;
    // Touch time in seconds, advanced by a sixtieth for each touch event and independent of real
    // time.
    double clock = 0.0;
    float x = 100.0f;
    UI::StandaloneInputModule* module = nullptr;
    HeldFingerRaycaster* raycaster = nullptr;
    HeldFingerDragHandler* handler = nullptr;
    KavexObject* element = nullptr;

    // The finger's next place (3 pixels on, across the screen again and
    // again) through the touch table.
    void MoveFinger(int32_t phase)
    {
        // From 100 the steps reach 898 and then 901, and the next call goes back to 100, so the
        // finger stays inside the 1,000 pixel width.
        x = x >= 900.0f ? 100.0f : x + 3.0f;
        clock += 1.0 / 60.0;
        // The height is fixed at 800 - 300 = 500, so the drag is purely horizontal.
        const ShellPoint location{x, kHeldFingerScreenHeight - 300.0};
        // A began phase replaces the touch with a new one; other phases update the existing one
        // and would dereference null if no press had come before.
        if (phase == kShellTouchBegan)
            finger = ShellTouch::Create(&view, location, clock);
        else
            finger->Update(phase, location, clock);
        ShellTouchSet changed;
        // The finger goes into both sets: the touches that changed and all the touches of the
        // event.
        changed.Add(finger);
        ShellEvent event;
        event.GetAllTouches().Add(finger);
        HandleTouches(changed, event.GetAllTouches());
        // Comes after HandleTouches and before the module's Process, so that the module reads this
        // step's touch.
        PublishTouches();
    }
    void Frame()
    {
        // The input is handled before the canvas update, so what the drag handlers change can be
        // rebuilt in the same frame.
        MoveFinger(kShellTouchMoved);
        module->Process();
        // Queued again in each frame, so that PerformUpdate has an element to rebuild.
        UI::CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(static_cast<UI::ICanvasElement*>(element));
        UI::CanvasUpdateRegistry::get_instance()->PerformUpdate();
    }
};

::GameObject* NewHeldFingerObject(const char* name)
{
    ::GameObject* gameObject = NewRegisteredObject<::GameObject>();
    gameObject->SetName(name);
    // The transform is attached before the object is activated.
    gameObject->AddComponentInternal(NewRegisteredObject<::Transform>());
    gameObject->Activate();
    return gameObject;
}

// Sets up input, screen and scene on top of the core world, then presses and drags the finger.
// Returns null if the core world is missing or no drag event arrived.
HeldFingerWorld* MakeHeldFingerWorld()
{
    CoreWorld* core = GetWorld();
    if (!core)
        return nullptr;
    static HeldFingerWorld world;
    KavexManager& manager = *core->manager;
    ResetTimeManagerForTests();
    auto* input = NewRegisteredObject<InputManager>();
    SetManagerAtIndex(kManagerInputManager, input);
    // Otherwise the finger would also show up as a mouse, and the module would have a second
    // pointer to handle.
    input->SetSimulateMouseWithTouches(false);
    CreateScreenManager();
    // The same size as the touch view's bounds below, so that touch points and screen pixels cover
    // the same range.
    GetScreenManager().SetResolution(kHeldFingerScreenWidth, kHeldFingerScreenHeight);
    ResetTouchInputForTests(true);
    world.view.SetBounds(kHeldFingerScreenWidth, kHeldFingerScreenHeight);
    ShellSetTouchView(&world.view);

    ::GameObject* systemObject = NewHeldFingerObject("EventSystem");
    ::GameObject* target = NewHeldFingerObject("Target");
    AddUIBenchScript(manager, *systemObject, UI::kUIImage, "QuarnEngine.UI", "EventSystem");
    auto* source = static_cast<UI::BaseInput*>(AddUIBenchScript(manager, *systemObject, UI::kUIImage, "QuarnEngine.EventSystems", "BaseInput"));
    world.module = static_cast<UI::StandaloneInputModule*>(
        AddUIBenchScript(manager, *systemObject, UI::kUIImage, "QuarnEngine.EventSystems", "StandaloneInputModule"));
    // The module is told to read from this component, which makes the frames go through the
    // engine's own input source.
    world.module->set_inputOverride(source);
    auto* raycaster = static_cast<HeldFingerRaycaster*>(AddUIBenchScript(manager, *systemObject, "UICoreBench.dll", "UICoreBench", "HeldFingerRaycaster"));
    KavexGCWriteBarrier(&raycaster->m_Target, static_cast<QuarnEngine::GameObject*>(Scripting::ScriptingWrapperFor(target)));
    world.raycaster = raycaster;
    world.handler = static_cast<HeldFingerDragHandler*>(AddUIBenchScript(manager, *target, "UICoreBench.dll", "UICoreBench", "HeldFingerDragHandler"));
    world.element = (*core->elements)[0];

    // The press gets a Process of its own before any movement, so that the module sees pointer
    // down first and the drag afterwards.
    world.MoveFinger(kShellTouchBegan);
    world.module->Process();
    // 30 frames of 3 pixels move the finger 90 pixels, from 103 to 193. This starts the drag and
    // gets first-use allocations done before anything is counted.
    for (int i = 0; i < kHeldFingerWarmUpFrames; ++i)
        world.Frame();
    return world.handler->m_Drags > 0 ? &world : nullptr;
}

// Runs the world's frames, counting the managed bytes each allocates.
template <class World>
void CountManagedBytesPerFrame(benchmark::State& state, World& world)
{
    uint64_t allocated = 0;
    for (auto _ : state)
    {
        // The difference of a running total, taken around the frame alone, so the loop's own
        // bookkeeping is not counted.
        const uint64_t before = KavexGCGetTotalAllocatedBytes();
        world.Frame();
        allocated += KavexGCGetTotalAllocatedBytes() - before;
    }
    // An average over all iterations. A single 48-byte allocation in 1,000 frames still shows as
    // 0.048, so a rare allocation does not vanish.
    state.counters["managed_bytes_per_frame"] = double(allocated) / double(state.iterations());
}

HeldFingerWorld* GetHeldFingerWorld()
{
    static HeldFingerWorld* world = MakeHeldFingerWorld();
    return world;
}

void BM_HeldMovingFingerFrame(benchmark::State& state)
{
    HeldFingerWorld* world = GetHeldFingerWorld();
    if (!world)
    {
        state.SkipWithError("the held finger did not drag");
        return;
    }
    CountManagedBytesPerFrame(state, *world);
}
BENCHMARK(BM_HeldMovingFingerFrame);

// The held finger dragging a scroll view that covers the screen: its
// 3000 × 3000 content in a stretched viewport, a scrollbar along its bottom
// and one along its right edge. A frame is the finger's, then the view's
// late update.
struct ScrollDragWorld
{
    HeldFingerWorld* finger = nullptr;
    UI::ScrollRect* scroll = nullptr;

    void Frame()
    {
        // Time advances first, so that the drag and the late update both work with the new frame's
        // time.
        GetTimeManager().Update();
        finger->Frame();
        // Called by hand after the finger's frame, so the view reacts to the drag that has just
        // been processed.
        scroll->LateUpdate();
    }
};

// The size is added to the span between the anchors: size 0 with anchors (0,0) and (1,1) fills the
// parent. Activation is left to the caller, who can attach and configure scripts first.
GameObject* NewScrollPart(Transform* parent, Vector2f size, Vector2f anchorMin, Vector2f anchorMax)
{
    GameObject* part = NewUIBenchRectObject(parent, size.x, size.y);
    auto& rect = static_cast<RectTransform&>(*part->GetTransformPtr());
    rect.SetAnchorMin(anchorMin);
    rect.SetAnchorMax(anchorMax);
    return part;
}

template <class T>
T* WrapperOf(Object* object)
{
    return static_cast<T*>(Scripting::ScriptingWrapperFor(object));
}

UI::Scrollbar* NewScrollDragBar(KavexManager& manager, Transform* view, bool vertical)
{
    // The vertical bar has both x anchors at 1 and is 20 wide, with y stretched over the view's
    // 800. The horizontal one is 20 high along the bottom and stretched over the 1,000.
    GameObject* bar = vertical ? NewScrollPart(view, Vector2f(20.0f, 0.0f), Vector2f(1.0f, 0.0f), Vector2f(1.0f, 1.0f))
                               : NewScrollPart(view, Vector2f(0.0f, 20.0f), Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f));
    GameObject* handle = NewScrollPart(bar->GetTransformPtr(), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    handle->Activate();
    auto* scrollbar = static_cast<UI::Scrollbar*>(AddUIBenchScript(manager, *bar, UI::kUIImage, "QuarnEngine.UI", "Scrollbar"));
    // The direction and the handle are set while the bar is still inactive, so the scrollbar
    // already has them when it is enabled.
    scrollbar->m_Direction = int32_t(vertical ? UI::ScrollbarDirection::kBottomToTop : UI::ScrollbarDirection::kLeftToRight);
    KavexGCWriteBarrier(&scrollbar->m_HandleRect, WrapperOf<QuarnEngine::RectTransform>(handle->GetTransformPtr()));
    bar->Activate();
    return scrollbar;
}

// Builds the scroll view and moves the existing finger onto it. The raycaster is shared and stays
// on the view, so BM_HeldMovingFingerFrame has to run before this to measure its plain drag
// handler; the registration order does that.
ScrollDragWorld* MakeScrollDragWorld()
{
    HeldFingerWorld* finger = GetHeldFingerWorld();
    CoreWorld* core = GetWorld();
    if (!finger || !core)
        return nullptr;
    static ScrollDragWorld world;
    world.finger = finger;
    KavexManager& manager = *core->manager;
    GameObject* view = NewUIBenchRectObject(nullptr, float(kHeldFingerScreenWidth), float(kHeldFingerScreenHeight));
    // Puts the view's centre at (500, 400), so with a centred pivot it covers the screen from (0,
    // 0) to (1000, 800).
    view->GetTransformPtr()->SetLocalPosition(Vector3f(kHeldFingerScreenWidth * 0.5f, kHeldFingerScreenHeight * 0.5f, 0.0f));
    GameObject* viewport = NewScrollPart(view->GetTransformPtr(), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    // Anchored to the middle of the viewport, the content can travel 3000 - 1000 = 2000
    // horizontally and 3000 - 800 = 2200 vertically, and starts halfway along both.
    GameObject* content = NewScrollPart(viewport->GetTransformPtr(), Vector2f(3000.0f, 3000.0f), Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f));
    viewport->Activate();
    content->Activate();
    UI::Scrollbar* horizontal = NewScrollDragBar(manager, view->GetTransformPtr(), false);
    UI::Scrollbar* vertical = NewScrollDragBar(manager, view->GetTransformPtr(), true);
    world.scroll = static_cast<UI::ScrollRect*>(AddUIBenchScript(manager, *view, UI::kUIImage, "QuarnEngine.UI", "ScrollRect"));
    // All four references are in place before the view is activated below, so the scroll view is
    // enabled with its parts connected.
    KavexGCWriteBarrier(&world.scroll->m_Content, WrapperOf<QuarnEngine::RectTransform>(content->GetTransformPtr()));
    KavexGCWriteBarrier(&world.scroll->m_Viewport, WrapperOf<QuarnEngine::RectTransform>(viewport->GetTransformPtr()));
    KavexGCWriteBarrier(&world.scroll->m_HorizontalScrollbar, horizontal);
    KavexGCWriteBarrier(&world.scroll->m_VerticalScrollbar, vertical);
    view->Activate();

    // The finger lifts and presses again, now on the view.
    KavexGCWriteBarrier(&finger->raycaster->m_Target, WrapperOf<QuarnEngine::GameObject>(view));
    // The lift and the new press are each followed by a Process, so that the module ends the old
    // drag before it hands the new press to the view.
    finger->MoveFinger(kShellTouchEnded);
    finger->module->Process();
    finger->MoveFinger(kShellTouchBegan);
    finger->module->Process();
    const QuarnEngine::Vector2 start = QuarnEngine::Api(world.scroll->m_Content)->get_anchoredPosition();
    for (int i = 0; i < kHeldFingerWarmUpFrames; ++i)
        world.Frame();
    const QuarnEngine::Vector2 moved = QuarnEngine::Api(world.scroll->m_Content)->get_anchoredPosition();
    // Both links are tested: the content must have shifted in x, and the horizontal bar must not
    // stand at 0.5, the value for centred content (1000 of 2000).
    return moved.x != start.x && horizontal->get_value() != 0.5f ? &world : nullptr;
}

void BM_ScrollViewDragFrame(benchmark::State& state)
{
    static ScrollDragWorld* world = MakeScrollDragWorld();
    if (!world)
    {
        state.SkipWithError("the finger did not drag the scroll view and its scrollbars");
        return;
    }
    CountManagedBytesPerFrame(state, *world);
}
BENCHMARK(BM_ScrollViewDragFrame);

// Points at the list's backing array, with no copy. The list must not be empty, the pointer holds
// until the list grows, and the array can be longer than the list, so callers pass the count
// themselves.
template <class T>
const T* StreamData(System::Collections::Generic::List<T>* list)
{
    return &(*list->m_Items)[0];
}

// The baseline for FillMesh: the same streams, read straight from the helper's lists and handed to
// the native mesh without managed calls.
void BM_NativeMeshSettersSameStreams(benchmark::State& state)
{
    CoreWorld* world = GetWorld();
    if (!world)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    UI::VertexHelper* helper = world->helper;
    ::Mesh* mesh = static_cast<::Mesh*>(world->nativeMesh->m_CachedPtr);
    const uint32_t count = uint32_t(kVertexCount);
    for (auto _ : state)
    {
        // Clearing is part of the timed work, so an iteration fills an empty mesh and does not
        // overwrite the previous one in place.
        mesh->Clear(true);
        // The casts here and below need the managed and native element types to have the same
        // memory layout.
        mesh->SetVertices(reinterpret_cast<const Vector3f*>(StreamData(helper->m_Positions)), count);
        mesh->SetColors32(reinterpret_cast<const ColorRGBA*>(StreamData(helper->m_Colors)), count);
        QuarnEngine::UI::VertexHelper::List<QuarnEngine::Vector2>* uvs[] = {helper->m_Uv0S, helper->m_Uv1S, helper->m_Uv2S,
                                                                          helper->m_Uv3S};
        // The 2 is the number of floats per vertex, as each UV list holds two-component vectors.
        for (int set = 0; set < 4; ++set)
            mesh->SetUVs(set, reinterpret_cast<const float*>(StreamData(uvs[set])), 2, count);
        mesh->SetNormals(reinterpret_cast<const Vector3f*>(StreamData(helper->m_Normals)), count);
        mesh->SetTangents(reinterpret_cast<const Vector4f*>(StreamData(helper->m_Tangents)), count);
        mesh->SetIndices(StreamData(helper->m_Indices), uint32_t(helper->m_Indices->m_Size), 0, 0, true, 0);
        mesh->RecalculateBounds();
        // Makes the compiler assume memory is read here, so the writes to the mesh cannot be
        // optimised away.
        benchmark::ClobberMemory();
    }
    // Counted in vertices, as in BM_VertexHelperFillMesh, so the two rates can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_NativeMeshSettersSameStreams);

void BM_VertexHelperFillMesh(benchmark::State& state)
{
    CoreWorld* world = GetWorld();
    if (!world)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    for (auto _ : state)
    {
        // The helper keeps its vertices between iterations; clearing it anywhere would leave the
        // baseline, which reads the same lists, without data.
        world->helper->FillMesh(world->helperMesh);
        benchmark::ClobberMemory();
    }
    // Checked once after the loop, so that fetching the vertices adds nothing to the measured
    // time.
    if (QuarnEngine::Api(world->helperMesh)->get_vertices()->Length() != uintptr_t(kVertexCount))
        state.SkipWithError("the mesh did not take the vertices");
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_VertexHelperFillMesh);

void BM_ManagedRebuildInvocations(benchmark::State& state)
{
    CoreWorld* world = GetWorld();
    if (!world)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    // Looked up once outside the loop. This is the interface's method, which the loop resolves to
    // the element's own Rebuild for each call, as part of the timed work.
    KavexMethod* rebuild = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<UI::ICanvasElement>, "Rebuild", 1);
    for (auto _ : state)
    {
        // The phase is the outer loop: all elements get phase 0, then all get phase 1, and so on
        // up to 4.
        for (int32_t phase = 0; phase < kRebuildPhases; ++phase)
        {
            for (int i = 0; i < kElementCount; ++i)
            {
                KavexObject* element = (*world->elements)[i];
                // The invocation takes a pointer to the argument's value, and a copy keeps the
                // loop counter out of the callee's reach.
                int32_t value = phase;
                void* arguments[] = {&value};
                KavexObject* exception = nullptr;
                KavexRuntimeInvoke(KavexObjectGetVirtualMethod(element, rebuild), element, arguments, &exception);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kElementCount * kRebuildPhases);
}
BENCHMARK(BM_ManagedRebuildInvocations);

void BM_PerformUpdateOfQueuedElements(benchmark::State& state)
{
    CoreWorld* world = GetWorld();
    if (!world)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    UI::CanvasUpdateRegistry* registry = UI::CanvasUpdateRegistry::get_instance();
    uint64_t allocated = 0;
    for (auto _ : state)
    {
        // Queueing is kept out of the time. It is repeated per iteration so that each update has
        // the full 1,000 elements in both the layout and the graphics queue.
        state.PauseTiming();
        for (int i = 0; i < kElementCount; ++i)
        {
            auto* element = static_cast<UI::ICanvasElement*>((*world->elements)[i]);
            UI::CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(element);
            UI::CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(element);
        }
        state.ResumeTiming();
        // Read after the queueing, so the bytes counted are those of PerformUpdate alone.
        const uint64_t before = KavexGCGetTotalAllocatedBytes();
        registry->PerformUpdate();
        allocated += KavexGCGetTotalAllocatedBytes() - before;
    }
    state.counters["managed_bytes_per_update"] = double(allocated) / double(state.iterations());
    if (static_cast<BenchElement*>((*world->elements)[0])->m_Rebuilds == 0)
        state.SkipWithError("nothing was rebuilt");
    // The same 5,000 items per iteration as the baseline, which makes the rates comparable.
    state.SetItemsProcessed(state.iterations() * kElementCount * kRebuildPhases);
}
BENCHMARK(BM_PerformUpdateOfQueuedElements);
} // namespace
} // namespace UICoreBench

// The image, namespace and class names must match the strings given to AddUIBenchScript, which
// finds the script by them.
KX_CLASS("UICoreBench.dll", "UICoreBench", "HeldFingerRaycaster", UICoreBench::HeldFingerRaycaster, QuarnEngine::UI::BaseRaycaster)
    kx.Flags(kKavexClassPublic);
    // Declares the reference to the runtime as a field of the managed class.
    KX_FIELD(m_Target)
    kx.Method<&Self::Raycast>("Raycast", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS("UICoreBench.dll", "UICoreBench", "HeldFingerDragHandler", UICoreBench::HeldFingerDragHandler, QuarnEngine::KavexBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    // The module's events reach a component through these interfaces. Without the drag one,
    // m_Drags would stay 0 and the held finger's set-up would fail.
    kx.Implements<QuarnEngine::UI::IPointerDownHandler>();
    kx.Implements<QuarnEngine::UI::IBeginDragHandler>();
    kx.Implements<QuarnEngine::UI::IDragHandler>();
    KX_FIELD(m_Drags)
    kx.Method<&Self::OnPointerDown>("OnPointerDown", kVirtual);
    kx.Method<&Self::OnBeginDrag>("OnBeginDrag", kVirtual);
    kx.Method<&Self::OnDrag>("OnDrag", kVirtual);
KX_END()

KX_CLASS("UICoreBench.dll", "UICoreBench", "BenchElement", UICoreBench::BenchElement, QuarnEngine::UI::UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    // Lets the registry queue the element, and gives the baseline an implementation to find when
    // it resolves the interface's one-argument Rebuild.
    kx.Implements<QuarnEngine::UI::ICanvasElement>();
    KX_FIELD(m_Rebuilds)
    kx.Method<&Self::Rebuild>("Rebuild", kVirtual);
    kx.Method<&Self::get_transform>("get_transform", kVirtual);
    kx.Method<&Self::LayoutComplete>("LayoutComplete", kVirtual);
    kx.Method<&Self::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
KX_END()
