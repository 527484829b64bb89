// QuarnEngine.UI.CanvasUpdateRegistry: the per-frame layout, clipping and
// graphic passes over the queued UI elements.
#include "managed/ui/core/CanvasUpdateRegistry.h"
#include <algorithm>
#include <string>
#include <vector>
#include "managed/corlib/CorlibDelegates.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/core/ClipperRegistry.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIEventText.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Queues UI elements for rebuilding and works the queues off once per frame. Registration puts an
// element in the layout or the graphic set of the single registry held here; PerformUpdate, hooked
// to the will-render event by the constructor, cleans both sets, runs the layout phases, the
// clippers and the graphic phases, and empties each set after its pass. Elements are script
// objects, so their operations go mostly through CallElement, which finds the body for the
// element's class and hands back what it threw. The two performing flags tell the other methods
// which set is being walked.
CanvasUpdateRegistry* gCanvasUpdateRegistry = nullptr;

// The element interface's operations, in declaration order.
enum ElementOperation : int32_t
{
    // These values index both the table in InterfaceMethod and the bodies array, so a new
    // operation needs its table entry at the same position.
    kElementRebuild,
    kElementTransform,
    kElementLayoutComplete,
    kElementGraphicUpdateComplete,
    kElementIsDestroyed,
    kElementOperationCount,
};

KavexMethod* InterfaceMethod(ElementOperation operation)
{
    // Filled on the first call and kept from then on. Names and parameter counts have to match the
    // ICanvasElement registration below.
    static KavexMethod* const methods[kElementOperationCount] = {
        CoreFindDeclaredMethod(gKavexClassSlot<ICanvasElement>, "Rebuild", 1),
        CoreFindDeclaredMethod(gKavexClassSlot<ICanvasElement>, "get_transform", 0),
        CoreFindDeclaredMethod(gKavexClassSlot<ICanvasElement>, "LayoutComplete", 0),
        CoreFindDeclaredMethod(gKavexClassSlot<ICanvasElement>, "GraphicUpdateComplete", 0),
        CoreFindDeclaredMethod(gKavexClassSlot<ICanvasElement>, "IsDestroyed", 0),
    };
    return methods[operation];
}

// The bodies of the class met last: the queues mostly hold one or two
// classes, so a frame's calls seldom search the class's methods.
struct ElementBodies
{
    KavexClass* klass = nullptr;
    bool isEngineObject = false;
    KavexMethod* bodies[kElementOperationCount] = {};
};

// The result refers to the one shared cache entry, which the next call with an element of another
// class overwrites; read what is needed from it before calling into another element.
const ElementBodies& BodiesOf(KavexObject* element)
{
    static ElementBodies cache;
    KavexClass* klass = KavexObjectGetClass(element);
    // One entry only: elements of classes A, A, B, A cause three fills, at the first A, at B and
    // at the last A.
    if (cache.klass != klass)
    {
        cache.klass = klass;
        cache.isEngineObject = KavexClassIsSubclassOf(klass, gKavexClassSlot<Object>, false);
        for (int32_t i = 0; i < kElementOperationCount; ++i)
            cache.bodies[i] = KavexObjectGetVirtualMethod(element, InterfaceMethod(ElementOperation(i)));
    }
    return cache;
}

KavexMethod* ElementBody(KavexObject* element, ElementOperation operation)
{
    return BodiesOf(element).bodies[operation];
}

// Calls the operation on the element; the result, and what it threw in exception.
KavexObject* CallElement(KavexObject* element, ElementOperation operation, void** arguments, KavexObject*& exception)
{
    // Cleared first, so that a null exception after the call reliably means success, whatever the
    // caller's variable held before.
    exception = nullptr;
    KavexMethod* body = ElementBody(element, operation);
    // A class without a body for the operation is reported like a throwing call, so callers have a
    // single failure path to handle.
    if (!body)
    {
        exception = KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "MissingMethodException",
                                                  KavexMethodGetName(InterfaceMethod(operation)));
        return nullptr;
    }
    return KavexRuntimeInvoke(body, element, arguments, &exception);
}

Transform* ElementTransform(KavexObject* element)
{
    KavexObject* exception = nullptr;
    KavexObject* transform = CallElement(element, kElementTransform, nullptr, exception);
    // A throwing getter just yields no transform. LogElementException calls this method for its
    // context, so logging the failure from here would lead straight back into it.
    return exception ? nullptr : static_cast<Transform*>(transform);
}

// What an element's call threw, logged with the element's transform as context.
void LogElementException(KavexObject* element, KavexObject* exception)
{
    DebugLogException(reinterpret_cast<KavexException*>(exception), ElementTransform(element));
}

// A completion or rebuild call whose exception is logged, never raised.
void CallElementLogged(KavexObject* element, ElementOperation operation, void** arguments)
{
    KavexObject* exception = nullptr;
    CallElement(element, operation, arguments, exception);
    if (exception)
        LogElementException(element, exception);
}

bool ElementIsDestroyed(KavexObject* element)
{
    // A UI behaviour's own answer needs no call and no box for its result.
    static KavexMethod* const behaviourAnswer = CoreFindDeclaredMethod(gKavexClassSlot<UIBehaviour>, "IsDestroyed", 0);
    // Only elements whose class resolves to UIBehaviour's own IsDestroyed take the short way; a
    // class that overrides it has a different body and goes through the full call below.
    if (ElementBody(element, kElementIsDestroyed) == behaviourAnswer)
        return static_cast<UIBehaviour*>(element)->IsDestroyed();
    KavexObject* exception = nullptr;
    KavexObject* result = CallElement(element, kElementIsDestroyed, nullptr, exception);
    if (exception)
    {
        LogElementException(element, exception);
        // An element that cannot answer counts as alive, so CleanQueue leaves it in its queue for
        // the coming pass.
        return false;
    }
    // The invoked method returns its bool boxed; no box at all reads as not destroyed.
    return result && *static_cast<const bool*>(KavexObjectUnbox(result));
}

// A component is valid while its engine object exists; any other element always.
bool ValidForRebuild(KavexObject* element)
{
    // Has to come first, because BodiesOf asks the element for its class.
    if (!element)
        return false;
    return !BodiesOf(element).isEngineObject || IsPresentObject(static_cast<Object*>(element));
}

int32_t ParentDepth(Transform* transform)
{
    int32_t depth = 0;
    // Counts the ancestors: a root or a missing transform gives 0, a root's grandchild gives 2.
    for (Transform* parent = transform ? ParentOfTransform(transform) : nullptr; parent; parent = ParentOfTransform(parent))
        ++depth;
    return depth;
}

// Shallow elements first, equal depths in queue order. Each
// element's depth is worked out once (a comparison asking the elements would
// call script code many times per element). Main thread only; the storage is
// reused from frame to frame.
void SortByDepth(IndexedSet* queue)
{
    struct ElementDepth
    {
        KavexObject* element;
        int32_t depth;
    };
    static std::vector<ElementDepth> depths;
    static std::vector<KavexObject*> order;
    depths.clear();
    for (int32_t i = 0; i < queue->get_Count(); ++i)
    {
        KavexObject* element = queue->get_Item(i);
        // Null entries and elements without a transform sort as depth 0, among the roots. Asking
        // for the transform may run script code, which is why it happens here and not inside the
        // comparison.
        depths.push_back({element, element ? ParentDepth(ElementTransform(element)) : 0});
    }
    const auto shallower = [](const ElementDepth& lhs, const ElementDepth& rhs) { return lhs.depth < rhs.depth; };
    // A queue already in order, the empty one included, is left untouched.
    if (std::is_sorted(depths.begin(), depths.end(), shallower))
        return;
    // Stability keeps the queue order among equals: A, B, C, D with depths 2, 0, 1, 0 become B, D,
    // C, A.
    std::stable_sort(depths.begin(), depths.end(), shallower);
    order.clear();
    for (const ElementDepth& entry : depths)
        order.push_back(entry.element);
    queue->Reorder(order.data(), int32_t(order.size()));
}

// The error text followed by the element's own text.
void LogElementError(const char* what, KavexObject* element)
{
    DebugLogError(UIFormatText((std::string(what) + "{0}").c_str(), {element}));
}

// Drops null entries, and destroyed ones with their completion call, walking
// down so that the swap-with-last removal skips nothing.
void CleanQueue(IndexedSet* queue, ElementOperation completion)
{
    // With A, B, C queued and B removed at index 1, C drops into slot 1. It was already examined
    // at index 2, so going on to index 0 misses nothing.
    for (int32_t i = queue->get_Count() - 1; i >= 0; --i)
    {
        KavexObject* element = queue->get_Item(i);
        if (!element)
        {
            queue->RemoveAt(i);
            continue;
        }
        if (ElementIsDestroyed(element))
        {
            // Removed before the completion call, so the element is already out of this queue when
            // its own code runs.
            queue->RemoveAt(i);
            CallElementLogged(element, completion, nullptr);
        }
    }
}

// Each phase over the queue as it grows; one element's failure stops nothing.
void RebuildPhases(IndexedSet* queue, CanvasUpdate first, CanvasUpdate last)
{
    // The phase is the outer loop: every element present gets one phase before the next phase
    // begins, so a later phase can build on what the whole queue did in the earlier one.
    for (int32_t phase = first; phase <= last; ++phase)
    {
        // The count is read again on each step. An element queued during phase 1 is reached at the
        // end of phase 1 and again in phase 2, but it has missed phase 0.
        for (int32_t i = 0; i < queue->get_Count(); ++i)
        {
            KavexObject* element = queue->get_Item(i);
            // Checked in every phase, since an earlier rebuild may have destroyed the element's
            // engine object.
            if (!ValidForRebuild(element))
                continue;
            // The call takes the address of its argument; a separate copy keeps the loop counter
            // out of the callee's reach.
            int32_t value = phase;
            void* arguments[] = {&value};
            CallElementLogged(element, kElementRebuild, arguments);
        }
    }
}

void CompleteQueue(IndexedSet* queue, ElementOperation completion)
{
    for (int32_t i = 0; i < queue->get_Count(); ++i)
    {
        // Unlike the rebuild, completion does not ask ValidForRebuild: an element destroyed during
        // the pass is still told that the pass is over.
        if (KavexObject* element = queue->get_Item(i))
            CallElementLogged(element, completion, nullptr);
    }
}
} // namespace

void CanvasUpdateRegistry::ctor()
{
    KavexGCWriteBarrier(&m_LayoutRebuildQueue, KavexObjectNew(gKavexClassSlot<IndexedSet>));
    m_LayoutRebuildQueue->ctor();
    KavexGCWriteBarrier(&m_GraphicRebuildQueue, KavexObjectNew(gKavexClassSlot<IndexedSet>));
    m_GraphicRebuildQueue->ctor();
    // The handler is found by name, so the PerformUpdate registration below must keep that name
    // and take no parameters. Subscribing comes last, when both queues exist for the handler to
    // use.
    auto* handler = static_cast<WillRenderCanvases*>(CorlibDelegateCreate(
        gKavexClassSlot<WillRenderCanvases>, this, CoreFindDeclaredMethod(gKavexClassSlot<CanvasUpdateRegistry>, "PerformUpdate", 0)));
    Canvas::add_willRenderCanvases(handler);
}

CanvasUpdateRegistry* CanvasUpdateRegistry::get_instance()
{
    if (!gCanvasUpdateRegistry)
    {
        auto* registry = static_cast<CanvasUpdateRegistry*>(KavexObjectNew(gKavexClassSlot<CanvasUpdateRegistry>));
        // Stored before the constructor runs, so a get_instance call made during construction
        // returns this object and does not make a second registry.
        KavexGCWriteBarrier(&gCanvasUpdateRegistry, registry);
        registry->ctor();
    }
    return gCanvasUpdateRegistry;
}

void CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(ICanvasElement* element)
{
    TryRegisterCanvasElementForLayoutRebuild(element);
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(ICanvasElement* element)
{
    // No flag is tested here. An element added while the layout phases run joins them; one added
    // during the graphic pass waits for the next update.
    return get_instance()->m_LayoutRebuildQueue->AddUnique(element);
}

void CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(ICanvasElement* element)
{
    TryRegisterCanvasElementForGraphicRebuild(element);
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(ICanvasElement* element)
{
    CanvasUpdateRegistry* registry = get_instance();
    // Only the graphic pass refuses. A request made during the layout pass or the clipping is
    // served by the graphic pass of the same update.
    if (registry->m_PerformingGraphicUpdate)
    {
        LogElementError("Trying to add for graphic rebuild while we are already inside a graphic rebuild loop. This is not supported: ",
                        element);
        return false;
    }
    return registry->m_GraphicRebuildQueue->AddUnique(element);
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement* element)
{
    // The completion calls need an element to call.
    if (!element)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    CanvasUpdateRegistry* registry = get_instance();
    // The two sides are judged separately: during the layout pass the layout side is refused,
    // while the graphic side is still completed and dequeued.
    if (registry->m_PerformingLayoutUpdate)
        LogElementError("Trying to remove from rebuild list while we are already inside a rebuild loop. This is not supported: ", element);
    else
    {
        // The completion call is made whether or not the element was queued, and before the
        // removal. Its exception is raised to the caller, unlike those in the frame update, which
        // are logged.
        CoreInvokeOrRaise(KavexObjectGetVirtualMethod(element, InterfaceMethod(kElementLayoutComplete)), element, nullptr);
        registry->m_LayoutRebuildQueue->Remove(element);
    }
    if (registry->m_PerformingGraphicUpdate)
        LogElementError("Trying to remove from rebuild list while we are already inside a rebuild loop. This is not supported: ", element);
    else
    {
        CoreInvokeOrRaise(KavexObjectGetVirtualMethod(element, InterfaceMethod(kElementGraphicUpdateComplete)), element, nullptr);
        registry->m_GraphicRebuildQueue->Remove(element);
    }
}

bool CanvasUpdateRegistry::IsRebuildingLayout()
{
    // Asking makes the registry when there is none yet.
    return get_instance()->m_PerformingLayoutUpdate;
}

bool CanvasUpdateRegistry::IsRebuildingGraphics()
{
    return get_instance()->m_PerformingGraphicUpdate;
}

void CanvasUpdateRegistry::PerformUpdate()
{
    UISystemProfilerApi::BeginSample(UISystemProfilerApi::kSampleLayout);
    // Both queues are cleaned before either flag is set, so completion calls made here may still
    // unregister elements.
    CleanQueue(m_LayoutRebuildQueue, kElementLayoutComplete);
    CleanQueue(m_GraphicRebuildQueue, kElementGraphicUpdateComplete);

    m_PerformingLayoutUpdate = true;
    // Sorted once, before the phases; elements that join during the pass stay at the end, whatever
    // their depth. The graphic queue is never sorted.
    SortByDepth(m_LayoutRebuildQueue);
    RebuildPhases(m_LayoutRebuildQueue, kCanvasUpdatePreLayout, kCanvasUpdatePostLayout);
    // Runs with the flag still set, so a LayoutComplete that tries to unregister an element cannot
    // shrink the queue under this walk.
    CompleteQueue(m_LayoutRebuildQueue, kElementLayoutComplete);
    m_LayoutRebuildQueue->Clear();
    m_PerformingLayoutUpdate = false;

    // Clipping sits between the passes so that clippers see finished layout and the graphic phases
    // see the new clipping.
    ClipperRegistry::get_instance()->Cull();

    m_PerformingGraphicUpdate = true;
    // Covers phases 3 and 4; the enum's last value, 5, is only a bound and is never passed to
    // Rebuild.
    RebuildPhases(m_GraphicRebuildQueue, kCanvasUpdatePreRender, kCanvasUpdateLatePreRender);
    CompleteQueue(m_GraphicRebuildQueue, kElementGraphicUpdateComplete);
    m_GraphicRebuildQueue->Clear();
    m_PerformingGraphicUpdate = false;
    UISystemProfilerApi::EndSample(UISystemProfilerApi::kSampleLayout);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "CanvasUpdate", CanvasUpdate, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ICanvasElement", ICanvasElement, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    // The names and parameter counts from here to IsDestroyed are what InterfaceMethod searches
    // for; change both places together.
    kx.Abstract<void(CanvasUpdate)>("Rebuild");
    kx.Abstract<QuarnEngine::Transform*()>("get_transform");
    kx.Abstract<void()>("LayoutComplete");
    kx.Abstract<void()>("GraphicUpdateComplete");
    kx.Abstract<bool()>("IsDestroyed");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "CanvasUpdateRegistry", CanvasUpdateRegistry, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.StaticField("s_Instance", &gCanvasUpdateRegistry, kKavexFieldPrivate);
    kx.Field("m_PerformingLayoutUpdate", &Self::m_PerformingLayoutUpdate, kKavexFieldPrivate);
    kx.Field("m_PerformingGraphicUpdate", &Self::m_PerformingGraphicUpdate, kKavexFieldPrivate);
    kx.Field("m_LayoutRebuildQueue", &Self::m_LayoutRebuildQueue, kKavexFieldPrivate);
    kx.Field("m_GraphicRebuildQueue", &Self::m_GraphicRebuildQueue, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor", 0);
    // The constructor looks this entry up by name to build the will-render handler.
    kx.Method<&Self::PerformUpdate>("PerformUpdate", 0);
    kx.StaticMethod<&Self::get_instance>("get_instance");
    kx.StaticMethod<&Self::RegisterCanvasElementForLayoutRebuild>("RegisterCanvasElementForLayoutRebuild");
    kx.StaticMethod<&Self::TryRegisterCanvasElementForLayoutRebuild>("TryRegisterCanvasElementForLayoutRebuild");
    kx.StaticMethod<&Self::RegisterCanvasElementForGraphicRebuild>("RegisterCanvasElementForGraphicRebuild");
    kx.StaticMethod<&Self::TryRegisterCanvasElementForGraphicRebuild>("TryRegisterCanvasElementForGraphicRebuild");
    kx.StaticMethod<&Self::UnRegisterCanvasElementForRebuild>("UnRegisterCanvasElementForRebuild");
    kx.StaticMethod<&Self::IsRebuildingLayout>("IsRebuildingLayout");
    kx.StaticMethod<&Self::IsRebuildingGraphics>("IsRebuildingGraphics");
KX_END()
