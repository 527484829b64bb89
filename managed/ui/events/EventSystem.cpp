// QuarnEngine.UI.EventSystem: the list of enabled event systems, whose first
// entry is the current one; the per-frame choice of the input module; the
// selection; and the raycast over all active raycasters, sorted front-most first.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui/events/EventExecution.h"
#include "managed/ui/events/StandaloneInputModule.h"
#include "managed/ui/events/TouchInputModule.h"
#include "managed/ui/events/UIEventTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIEventText.h"
#include "managed/ui/events/UIFormerName.h"
#include "managed/ui/events/UIObjectLists.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
UIObjectList* gEventSystems = nullptr;
constexpr char kEventSystemFormerFirstSelected[] = "m_Selected";

// A float as an unsigned key in the same order, NaN after every number and
// both zeros equal: the sort's order is total, whatever the values.
uint32_t AscendingKey(float value)
{
    if (std::isnan(value))
        return UINT32_MAX;
    if (value == 0.0f)
        value = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// Greater first, NaN still last.
uint32_t DescendingKey(float value)
{
    return std::isnan(value) ? UINT32_MAX : AscendingKey(-value);
}

// One result's keys, each ready to compare, and its place in the unsorted list.
struct RaycastSortKey
{
    const BaseRaycaster* module; // null for a missing or destroyed one
    const BaseRaycaster* root;
    bool hasCamera;
    uint32_t cameraOrder;
    int32_t sortOrderPriority;
    int32_t renderOrderPriority;
    int32_t sortingLayer;
    int32_t layerValue;
    int32_t sortingOrder;
    int32_t depth;
    uint32_t distanceOrder;
    uint32_t indexOrder;
    int32_t position;
};

// What the order asks of one raycaster: looked up once per raycaster and sort.
struct RaycasterSortValues
{
    const BaseRaycaster* module;
    const BaseRaycaster* root;
    bool hasCamera;
    uint32_t cameraOrder;
    int32_t sortOrderPriority;
    int32_t renderOrderPriority;
};

RaycasterSortValues ValuesOfRaycaster(BaseRaycaster* module)
{
    RaycasterSortValues values{};
    values.module = module;
    values.sortOrderPriority = values.renderOrderPriority = INT32_MIN;
    if (!module)
        return values;
    Camera* camera = module->EventCamera();
    values.hasCamera = IsPresentObject(camera);
    values.cameraOrder = values.hasCamera ? DescendingKey(camera->get_depth()) : 0;
    values.sortOrderPriority = module->SortOrderPriority();
    values.renderOrderPriority = module->RenderOrderPriority();
    BaseRaycaster* root = module->get_rootRaycaster();
    values.root = IsPresentObject(root) ? root : nullptr;
    return values;
}

// The values of the raycasters and sorting layers met in one sort: the first
// few of each are kept, any further ones asked again.
struct RaycastSortCache
{
    static constexpr int32_t kCapacity = 16;
    RaycasterSortValues raycasters[kCapacity];
    int32_t raycasterCount = 0;
    int32_t layerIds[kCapacity];
    int32_t layerValues[kCapacity];
    int32_t layerCount = 0;

    const RaycasterSortValues& Raycaster(BaseRaycaster* module)
    {
        module = IsPresentObject(module) ? module : nullptr;
        for (int32_t i = 0; i < raycasterCount; ++i)
        {
            if (raycasters[i].module == module)
                return raycasters[i];
        }
        const int32_t slot = raycasterCount < kCapacity ? raycasterCount++ : kCapacity - 1;
        raycasters[slot] = ValuesOfRaycaster(module);
        return raycasters[slot];
    }
    int32_t LayerValue(int32_t id)
    {
        for (int32_t i = 0; i < layerCount; ++i)
        {
            if (layerIds[i] == id)
                return layerValues[i];
        }
        const int32_t slot = layerCount < kCapacity ? layerCount++ : kCapacity - 1;
        layerIds[slot] = id;
        layerValues[slot] = SortingLayer::GetLayerValueFromID(id);
        return layerValues[slot];
    }
};

RaycastSortKey MakeSortKey(const RaycastResult& result, int32_t position, RaycastSortCache& cache)
{
    const RaycasterSortValues& values = cache.Raycaster(result.module);
    RaycastSortKey key;
    key.module = values.module;
    key.root = values.root;
    key.hasCamera = values.hasCamera;
    key.cameraOrder = values.cameraOrder;
    key.sortOrderPriority = values.sortOrderPriority;
    key.renderOrderPriority = values.renderOrderPriority;
    key.sortingLayer = result.sortingLayer;
    key.layerValue = cache.LayerValue(result.sortingLayer);
    key.sortingOrder = result.sortingOrder;
    key.depth = result.depth;
    key.distanceOrder = AscendingKey(result.distance);
    key.indexOrder = AscendingKey(result.index);
    key.position = position;
    return key;
}

// Whether lhs sorts before rhs: the first key that differs decides.
inline bool SortsBefore(const RaycastSortKey& lhs, const RaycastSortKey& rhs)
{
    if (lhs.module != rhs.module)
    {
        // Camera depth only when both raycasters have a camera.
        if (lhs.hasCamera && rhs.hasCamera && lhs.cameraOrder != rhs.cameraOrder)
            return lhs.cameraOrder < rhs.cameraOrder;
        if (lhs.sortOrderPriority != rhs.sortOrderPriority)
            return lhs.sortOrderPriority > rhs.sortOrderPriority;
        if (lhs.renderOrderPriority != rhs.renderOrderPriority)
            return lhs.renderOrderPriority > rhs.renderOrderPriority;
    }
    if (lhs.sortingLayer != rhs.sortingLayer && lhs.layerValue != rhs.layerValue)
        return lhs.layerValue > rhs.layerValue;
    if (lhs.sortingOrder != rhs.sortingOrder)
        return lhs.sortingOrder > rhs.sortingOrder;
    // Depths of hits under one root raycaster compare; others do not.
    if (lhs.depth != rhs.depth && lhs.root == rhs.root)
        return lhs.depth > rhs.depth;
    if (lhs.distanceOrder != rhs.distanceOrder)
        return lhs.distanceOrder < rhs.distanceOrder;
    return lhs.indexOrder < rhs.indexOrder;
}

// The sort's scratch: the keys, then a copy of the unsorted results. A
// managed array in a static field, so the collector sees the references the
// copy holds; it grows to the largest sort and is kept.
KavexArrayOf<KavexObject*>* gRaycastSortScratch = nullptr;
static_assert(sizeof(RaycastSortKey) % alignof(RaycastResult) == 0, "the copies follow the keys aligned");

void* RaycastSortScratch(int32_t count)
{
    const size_t bytes = size_t(count) * (sizeof(RaycastSortKey) + sizeof(RaycastResult));
    const uintptr_t words = (bytes + sizeof(KavexObject*) - 1) / sizeof(KavexObject*);
    if (!gRaycastSortScratch || gRaycastSortScratch->Length() < words)
    {
        const uintptr_t grown = std::max<uintptr_t>(words, gRaycastSortScratch ? gRaycastSortScratch->Length() * 2 : 0);
        KavexGCWriteBarrier(&gRaycastSortScratch, KavexArrayNew(System::Collections::Generic::ElementClassOf<KavexObject*>(), grown));
    }
    return gRaycastSortScratch->Data();
}

// Calls an input module's virtual step.
KavexObject* InvokeModuleStep(BaseInputModule* module, const char* name)
{
    static KavexClass* const base = gKavexClassSlot<BaseInputModule>;
    KavexMethod* declared = CoreFindDeclaredMethod(base, name, 0);
    return CoreInvokeOrRaise(KavexObjectGetVirtualMethod(module, declared), module, nullptr);
}

// A bool step of one of the UI's own modules, answered by a plain call of
// its body: an invoke would box each answer, and every frame asks twice.
struct DirectAnswer
{
    KavexInvoker binding;
    bool (*ask)(BaseInputModule* module);
};

template <class T, bool (T::*Body)()>
constexpr DirectAnswer Direct()
{
    return {&KavexBinding::InstanceInvoker<T, Body>::Invoke, [](BaseInputModule* module) { return (static_cast<T*>(module)->*Body)(); }};
}

const DirectAnswer kSupportedAnswers[] = {Direct<BaseInputModule, &BaseInputModule::IsModuleSupported>(),
                                          Direct<StandaloneInputModule, &StandaloneInputModule::IsModuleSupported>(),
                                          Direct<TouchInputModule, &TouchInputModule::IsModuleSupported>()};
const DirectAnswer kActivateAnswers[] = {Direct<BaseInputModule, &BaseInputModule::ShouldActivateModule>(),
                                         Direct<StandaloneInputModule, &StandaloneInputModule::ShouldActivateModule>(),
                                         Direct<TouchInputModule, &TouchInputModule::ShouldActivateModule>()};

// The module's answer to a bool step; what its body throws is raised in the caller.
template <size_t N>
bool AskModule(BaseInputModule* module, const char* name, const DirectAnswer (&answers)[N])
{
    KavexMethod* body = KavexObjectGetVirtualMethod(module, CoreFindDeclaredMethod(gKavexClassSlot<BaseInputModule>, name, 0));
    const KavexInvoker binding = body ? KavexMethodGetInvoker(body) : nullptr;
    for (const DirectAnswer& direct : answers)
    {
        if (binding == direct.binding)
            return direct.ask(module);
    }
    KavexObject* answer = CoreInvokeOrRaise(body, module, nullptr);
    return answer && *static_cast<bool*>(KavexObjectUnbox(answer));
}

bool IsModuleSupported(BaseInputModule* module)
{
    return AskModule(module, "IsModuleSupported", kSupportedAnswers);
}

bool ShouldActivateModule(BaseInputModule* module)
{
    return AskModule(module, "ShouldActivateModule", kActivateAnswers);
}

BaseInputModule* ModuleAt(const ObjectList* modules, int32_t index)
{
    return static_cast<BaseInputModule*>((*modules->m_Items)[index]);
}
} // namespace

void EventSystem::ctor()
{
    UIBehaviour::ctor();
    KavexGCWriteBarrier(&m_SystemInputModules, KavexObjectNew(gKavexClassSlot<ObjectList>));
    m_CurrentInputModule = nullptr;
    m_SendNavigationEvents = true;
    m_DragThreshold = 10;
    m_CurrentSelected = nullptr;
    m_HasFocus = true;
    m_SelectionGuard = false;
    m_DummyData = nullptr;
}

void EventSystem::OnEnable()
{
    // The engine pairs every enable with a disable, so no duplicate check.
    UIObjectListIn(&gEventSystems)->Add(this);
}

void EventSystem::OnDisable()
{
    if (m_CurrentInputModule)
    {
        InvokeModuleStep(m_CurrentInputModule, "DeactivateModule");
        KavexGCWriteBarrier(&m_CurrentInputModule, nullptr);
    }
    UIObjectListRemove(UIObjectListIn(&gEventSystems), this);
}

EventSystem* EventSystem::get_current()
{
    const UIObjectList* list = UIObjectListIn(&gEventSystems);
    return list->m_Size > 0 ? static_cast<EventSystem*>((*list->m_Items)[0]) : nullptr;
}

void EventSystem::set_current(EventSystem* value)
{
    UIObjectList* list = UIObjectListIn(&gEventSystems);
    if (UIObjectListRemove(list, value))
        UIObjectListInsertFront(list, value);
}

void EventSystem::set_firstSelectedGameObject(GameObject* value)
{
    KavexGCWriteBarrier(&m_FirstSelected, value);
}

BaseEventData* EventSystem::get_baseEventDataCache()
{
    if (!m_DummyData)
    {
        auto* data = static_cast<BaseEventData*>(KavexObjectNew(gKavexClassSlot<BaseEventData>));
        data->ctor(this);
        KavexGCWriteBarrier(&m_DummyData, data);
    }
    return m_DummyData;
}

void EventSystem::UpdateModules()
{
    m_SystemInputModules->Clear();
    ComponentsOfGameObject(GameObjectOfComponent(this), gKavexClassSlot<BaseInputModule>, m_SystemInputModules);
    for (int32_t i = m_SystemInputModules->m_Size - 1; i >= 0; --i)
    {
        BaseInputModule* module = ModuleAt(m_SystemInputModules, i);
        if (!IsPresentObject(module) || !module->IsActive())
            m_SystemInputModules->RemoveAt(i);
    }
}

static void ChangeEventModule(EventSystem* system, BaseInputModule* module)
{
    if (system->m_CurrentInputModule == module)
        return;
    if (system->m_CurrentInputModule)
        InvokeModuleStep(system->m_CurrentInputModule, "DeactivateModule");
    if (module)
        InvokeModuleStep(module, "ActivateModule");
    KavexGCWriteBarrier(&system->m_CurrentInputModule, module);
}

void EventSystem::Update()
{
    if (get_current() != this)
        return;
    ObjectList* modules = m_SystemInputModules;
    for (int32_t i = 0; i < modules->m_Size; ++i)
    {
        if (IsPresentObject(ModuleAt(modules, i)))
            InvokeModuleStep(ModuleAt(modules, i), "UpdateModule");
    }
    bool changed = false;
    // Only the first module that is supported and wants to activate is considered.
    for (int32_t i = 0; i < modules->m_Size; ++i)
    {
        BaseInputModule* module = ModuleAt(modules, i);
        if (!IsPresentObject(module) || !IsModuleSupported(module) || !ShouldActivateModule(module))
            continue;
        if (m_CurrentInputModule != module)
        {
            ChangeEventModule(this, module);
            changed = true;
        }
        break;
    }
    if (!m_CurrentInputModule)
    {
        for (int32_t i = 0; i < modules->m_Size; ++i)
        {
            BaseInputModule* module = ModuleAt(modules, i);
            if (IsPresentObject(module) && IsModuleSupported(module))
            {
                ChangeEventModule(this, module);
                changed = true;
                break;
            }
        }
    }
    // The frame of a change processes nothing: the new module starts next frame.
    if (!changed && m_CurrentInputModule)
        InvokeModuleStep(m_CurrentInputModule, "Process");
}

void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData* pointer)
{
    if (m_SelectionGuard)
    {
        std::string message = "Attempting to select ";
        if (IsPresentObject(selected))
        {
            static const KavexInternalCallSite<KavexString*(Object*)> nameOf(&gKavexClassSlot<Object>, "GetName", 1);
            // The name for the log; characters past ASCII show as '?'.
            const KavexString* name = nameOf(selected);
            const char16_t* chars = name ? KavexStringGetChars(name) : nullptr;
            for (int32_t i = 0; chars && i < KavexStringGetLength(name); ++i)
                message += chars[i] < 0x80 ? static_cast<char>(chars[i]) : '?';
        }
        else
        {
            message += "nothing";
        }
        message += " while already selecting an object.";
        DebugLogError(KavexStringNew(message.c_str()));
        return;
    }
    m_SelectionGuard = true;
    if (SameEngineObject(selected, m_CurrentSelected))
    {
        m_SelectionGuard = false;
        return;
    }
    // Handler errors are logged inside Execute, so the guard is always cleared.
    EventExecution::Execute(m_CurrentSelected, pointer, EventExecution::deselectHandler);
    KavexGCWriteBarrier(&m_CurrentSelected, selected);
    EventExecution::Execute(m_CurrentSelected, pointer, EventExecution::selectHandler);
    m_SelectionGuard = false;
}

void EventSystem::SetSelectedGameObject(GameObject* selected)
{
    SetSelectedGameObject(selected, get_baseEventDataCache());
}

KavexString* EventSystem::ToString()
{
    KavexObject* module = m_CurrentInputModule ? static_cast<KavexObject*>(m_CurrentInputModule) : KavexStringNew("No module");
    return UIFormatText("Selected: {0}\n\n\n{1}", {m_CurrentSelected, module});
}

bool EventSystem::IsPointerOverGameObject(int32_t pointerId)
{
    if (!m_CurrentInputModule)
        return false;
    static KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<BaseInputModule>, "IsPointerOverGameObject", 1);
    void* arguments[] = {&pointerId};
    KavexObject* answer = CoreInvokeOrRaise(KavexObjectGetVirtualMethod(m_CurrentInputModule, declared), m_CurrentInputModule, arguments);
    return answer && *static_cast<bool*>(KavexObjectUnbox(answer));
}

void EventSystem::RaycastAll(PointerEventData* eventData, RaycastResultList* results)
{
    results->Clear();
    const UIObjectList* raycasters = RaycasterRegistry::GetRaycasters();
    // The count is read on each pass: a raycaster may enable or disable others.
    for (int32_t i = 0; i < raycasters->m_Size; ++i)
    {
        auto* raycaster = static_cast<BaseRaycaster*>((*raycasters->m_Items)[i]);
        if (!IsPresentObject(raycaster) || !raycaster->IsActive())
            continue;
        raycaster->Raycast(eventData, results);
    }
    SortRaycastResults(results);
}

void EventSystem::SortRaycastResults(RaycastResultList* results)
{
    const int32_t count = results->m_Size;
    if (count < 2)
        return;
    // Each raycaster is asked once per sort, not once per comparison; the
    // records are then put back into the caller's list in order.
    RaycastResult* items = &(*results->m_Items)[0];
    RaycastSortCache cache;
    auto* keys = static_cast<RaycastSortKey*>(RaycastSortScratch(count));
    auto* unsorted = reinterpret_cast<RaycastResult*>(keys + count);
    for (int32_t i = 0; i < count; ++i)
    {
        keys[i] = MakeSortKey(items[i], i, cache);
        unsorted[i] = items[i];
    }
    std::sort(keys, keys + count, [](const RaycastSortKey& lhs, const RaycastSortKey& rhs) { return SortsBefore(lhs, rhs); });
    // Records holding references: the plain store is the collector's whole barrier.
    for (int32_t i = 0; i < count; ++i)
        items[i] = unsorted[keys[i].position];
    // The engine's reachability walk reads the scratch as the object array it
    // is: the keys' numbers and the copies must not outlive the sort.
    std::memset(static_cast<void*>(keys), 0, size_t(count) * (sizeof(RaycastSortKey) + sizeof(RaycastResult)));
    ++results->m_Version;
}

int32_t EventSystem::RaycastComparer(RaycastResult lhs, RaycastResult rhs)
{
    RaycastSortCache cache;
    const RaycastSortKey lhsKey = MakeSortKey(lhs, 0, cache);
    const RaycastSortKey rhsKey = MakeSortKey(rhs, 1, cache);
    return SortsBefore(lhsKey, rhsKey) ? -1 : (SortsBefore(rhsKey, lhsKey) ? 1 : 0);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "EventSystem", EventSystem, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.StaticField("s_EventSystems", &gEventSystems, kKavexFieldPrivate);
    kx.StaticField("s_RaycastSortScratch", &gRaycastSortScratch, kKavexFieldPrivate);
    kx.Field("m_SystemInputModules", &Self::m_SystemInputModules, kKavexFieldPrivate);
    kx.Field("m_CurrentInputModule", &Self::m_CurrentInputModule, kKavexFieldPrivate);
    kx.Field("m_FirstSelected", &Self::m_FirstSelected, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kEventSystemFormerFirstSelected>);
    kx.Field("m_SendNavigationEvents", &Self::m_SendNavigationEvents, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_DragThreshold", &Self::m_DragThreshold, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_CurrentSelected", &Self::m_CurrentSelected, kKavexFieldPrivate);
    kx.Field("m_HasFocus", &Self::m_HasFocus, kKavexFieldPrivate);
    kx.Field("m_SelectionGuard", &Self::m_SelectionGuard, kKavexFieldPrivate);
    kx.Field("m_DummyData", &Self::m_DummyData, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnApplicationFocus>("OnApplicationFocus", kVirtual);
    kx.Method<&Self::Update>("Update", kVirtual);
    KX_STATIC(get_current)
    KX_STATIC(set_current)
    KX_METHOD(get_sendNavigationEvents)
    KX_METHOD(set_sendNavigationEvents)
    KX_METHOD(get_pixelDragThreshold)
    KX_METHOD(set_pixelDragThreshold)
    KX_METHOD(get_currentInputModule)
    KX_METHOD(get_firstSelectedGameObject)
    KX_METHOD(set_firstSelectedGameObject)
    KX_METHOD(get_currentSelectedGameObject)
    KX_METHOD(get_lastSelectedGameObject)
    KX_METHOD(get_isFocused)
    KX_METHOD(get_alreadySelecting)
    KX_METHOD(get_baseEventDataCache)
    KX_METHOD(UpdateModules)
    kx.Method<static_cast<void (Self::*)(QuarnEngine::GameObject*, BaseEventData*)>(&Self::SetSelectedGameObject)>("SetSelectedGameObject");
    kx.Method<static_cast<void (Self::*)(QuarnEngine::GameObject*)>(&Self::SetSelectedGameObject)>("SetSelectedGameObject");
    KX_METHOD(RaycastAll)
    KX_METHOD(IsPointerOverGameObject)
    KX_STATIC(RaycastComparer)
    kx.Method<&Self::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
