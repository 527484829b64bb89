// QuarnEngine.UI.CanvasUpdateRegistry: the per-frame layout, clipping and
// graphic passes over the queued UI elements.
#include "managed/ui/core/CanvasUpdateRegistry.h"
#include <string>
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
CanvasUpdateRegistry* gCanvasUpdateRegistry = nullptr;

// One operation of the element interface, found once.
struct ElementOperation
{
    const char* name;
    int32_t parameterCount;
};
constexpr ElementOperation kRebuild{"Rebuild", 1};
constexpr ElementOperation kElementTransform{"get_transform", 0};
constexpr ElementOperation kLayoutComplete{"LayoutComplete", 0};
constexpr ElementOperation kGraphicUpdateComplete{"GraphicUpdateComplete", 0};
constexpr ElementOperation kIsDestroyed{"IsDestroyed", 0};

KavexMethod* InterfaceMethod(const ElementOperation& operation)
{
    return CoreFindDeclaredMethod(gKavexClassSlot<ICanvasElement>, operation.name, operation.parameterCount);
}

// Calls the operation on the element; the result, and what it threw in exception.
KavexObject* CallElement(KavexObject* element, KavexMethod* operation, void** arguments, KavexObject*& exception)
{
    exception = nullptr;
    KavexMethod* body = KavexObjectGetVirtualMethod(element, operation);
    if (!body)
    {
        exception = KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "MissingMethodException", KavexMethodGetName(operation));
        return nullptr;
    }
    return KavexRuntimeInvoke(body, element, arguments, &exception);
}

Transform* ElementTransform(KavexObject* element)
{
    static KavexMethod* const operation = InterfaceMethod(kElementTransform);
    KavexObject* exception = nullptr;
    KavexObject* transform = CallElement(element, operation, nullptr, exception);
    return exception ? nullptr : static_cast<Transform*>(transform);
}

// What an element's call threw, logged with the element's transform as context.
void LogElementException(KavexObject* element, KavexObject* exception)
{
    DebugLogException(reinterpret_cast<KavexException*>(exception), ElementTransform(element));
}

// A completion or rebuild call whose exception is logged, never raised.
void CallElementLogged(KavexObject* element, KavexMethod* operation, void** arguments)
{
    KavexObject* exception = nullptr;
    CallElement(element, operation, arguments, exception);
    if (exception)
        LogElementException(element, exception);
}

bool ElementIsDestroyed(KavexObject* element)
{
    static KavexMethod* const operation = InterfaceMethod(kIsDestroyed);
    KavexObject* exception = nullptr;
    KavexObject* result = CallElement(element, operation, nullptr, exception);
    if (exception)
    {
        LogElementException(element, exception);
        return false;
    }
    return result && *static_cast<const bool*>(KavexObjectUnbox(result));
}

// A component is valid while its engine object exists; any other element always.
bool ValidForRebuild(KavexObject* element)
{
    if (!element)
        return false;
    if (KavexClassIsSubclassOf(KavexObjectGetClass(element), gKavexClassSlot<Object>, false))
        return IsPresentObject(static_cast<Object*>(element));
    return true;
}

int32_t ParentDepth(Transform* transform)
{
    int32_t depth = 0;
    for (Transform* parent = transform ? ParentOfTransform(transform) : nullptr; parent; parent = ParentOfTransform(parent))
        ++depth;
    return depth;
}

int32_t CompareElementDepth(KavexObject* lhs, KavexObject* rhs)
{
    return ParentDepth(ElementTransform(lhs)) - ParentDepth(ElementTransform(rhs));
}

// The error text followed by the element's own text.
void LogElementError(const char* what, KavexObject* element)
{
    DebugLogError(UIFormatText((std::string(what) + "{0}").c_str(), {element}));
}

// Drops null entries, and destroyed ones with their completion call, walking
// down so that the swap-with-last removal skips nothing.
void CleanQueue(IndexedSet* queue, const ElementOperation& completion)
{
    KavexMethod* const complete = InterfaceMethod(completion);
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
            queue->RemoveAt(i);
            CallElementLogged(element, complete, nullptr);
        }
    }
}

// Each phase over the queue as it grows; one element's failure stops nothing.
void RebuildPhases(IndexedSet* queue, CanvasUpdate first, CanvasUpdate last)
{
    static KavexMethod* const rebuild = InterfaceMethod(kRebuild);
    for (int32_t phase = first; phase <= last; ++phase)
    {
        for (int32_t i = 0; i < queue->get_Count(); ++i)
        {
            KavexObject* element = queue->get_Item(i);
            if (!ValidForRebuild(element))
                continue;
            int32_t value = phase;
            void* arguments[] = {&value};
            CallElementLogged(element, rebuild, arguments);
        }
    }
}

void CompleteQueue(IndexedSet* queue, const ElementOperation& completion)
{
    KavexMethod* const complete = InterfaceMethod(completion);
    for (int32_t i = 0; i < queue->get_Count(); ++i)
    {
        if (KavexObject* element = queue->get_Item(i))
            CallElementLogged(element, complete, nullptr);
    }
}
} // namespace

void CanvasUpdateRegistry::ctor()
{
    KavexGCWriteBarrier(&m_LayoutRebuildQueue, KavexObjectNew(gKavexClassSlot<IndexedSet>));
    m_LayoutRebuildQueue->ctor();
    KavexGCWriteBarrier(&m_GraphicRebuildQueue, KavexObjectNew(gKavexClassSlot<IndexedSet>));
    m_GraphicRebuildQueue->ctor();
    auto* handler = static_cast<WillRenderCanvases*>(CorlibDelegateCreate(
        gKavexClassSlot<WillRenderCanvases>, this, CoreFindDeclaredMethod(gKavexClassSlot<CanvasUpdateRegistry>, "PerformUpdate", 0)));
    Canvas::add_willRenderCanvases(handler);
}

CanvasUpdateRegistry* CanvasUpdateRegistry::get_instance()
{
    if (!gCanvasUpdateRegistry)
    {
        auto* registry = static_cast<CanvasUpdateRegistry*>(KavexObjectNew(gKavexClassSlot<CanvasUpdateRegistry>));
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
    return get_instance()->m_LayoutRebuildQueue->AddUnique(element);
}

void CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(ICanvasElement* element)
{
    TryRegisterCanvasElementForGraphicRebuild(element);
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(ICanvasElement* element)
{
    CanvasUpdateRegistry* registry = get_instance();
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
    CanvasUpdateRegistry* registry = get_instance();
    if (registry->m_PerformingLayoutUpdate)
        LogElementError("Trying to remove from rebuild list while we are already inside a rebuild loop. This is not supported: ", element);
    else
    {
        CoreInvokeOrRaise(KavexObjectGetVirtualMethod(element, InterfaceMethod(kLayoutComplete)), element, nullptr);
        registry->m_LayoutRebuildQueue->Remove(element);
    }
    if (registry->m_PerformingGraphicUpdate)
        LogElementError("Trying to remove from rebuild list while we are already inside a rebuild loop. This is not supported: ", element);
    else
    {
        CoreInvokeOrRaise(KavexObjectGetVirtualMethod(element, InterfaceMethod(kGraphicUpdateComplete)), element, nullptr);
        registry->m_GraphicRebuildQueue->Remove(element);
    }
}

bool CanvasUpdateRegistry::IsRebuildingLayout()
{
    return get_instance()->m_PerformingLayoutUpdate;
}

bool CanvasUpdateRegistry::IsRebuildingGraphics()
{
    return get_instance()->m_PerformingGraphicUpdate;
}

void CanvasUpdateRegistry::PerformUpdate()
{
    UISystemProfilerApi::BeginSample(UISystemProfilerApi::kSampleLayout);
    CleanQueue(m_LayoutRebuildQueue, kLayoutComplete);
    CleanQueue(m_GraphicRebuildQueue, kGraphicUpdateComplete);

    m_PerformingLayoutUpdate = true;
    m_LayoutRebuildQueue->Sort(&CompareElementDepth);
    RebuildPhases(m_LayoutRebuildQueue, kCanvasUpdatePreLayout, kCanvasUpdatePostLayout);
    CompleteQueue(m_LayoutRebuildQueue, kLayoutComplete);
    m_LayoutRebuildQueue->Clear();
    m_PerformingLayoutUpdate = false;

    ClipperRegistry::get_instance()->Cull();

    m_PerformingGraphicUpdate = true;
    RebuildPhases(m_GraphicRebuildQueue, kCanvasUpdatePreRender, kCanvasUpdateLatePreRender);
    CompleteQueue(m_GraphicRebuildQueue, kGraphicUpdateComplete);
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
