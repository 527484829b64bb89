// QuarnEngine.UI.EventSystem: the list of enabled event systems, whose first
// entry is the current one; the per-frame choice of the input module; the
// selection; and the raycast over all active raycasters, sorted front-most first.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui/events/EventExecution.h"
#include "managed/ui/events/UIEventTypes.h"
#include "managed/ui/events/UIFormerName.h"
#include "managed/ui/events/UIObjectLists.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
UIObjectList* gEventSystems = nullptr;
constexpr char kEventSystemFormerFirstSelected[] = "m_Selected";

bool IsPresentObject(const Object* object)
{
    return object && object->m_CachedPtr;
}

// Engine-object equality: a destroyed object equals none.
bool SameEngineObject(const Object* lhs, const Object* rhs)
{
    return (IsPresentObject(lhs) ? lhs : nullptr) == (IsPresentObject(rhs) ? rhs : nullptr);
}

// Greater first: negative when lhs is the greater.
int32_t GreaterFirst(int32_t lhs, int32_t rhs)
{
    return lhs > rhs ? -1 : (lhs < rhs ? 1 : 0);
}

// A total order over floats, NaN after every number: the sort stays consistent.
int32_t SmallerFirst(float lhs, float rhs)
{
    const bool lhsNaN = std::isnan(lhs);
    const bool rhsNaN = std::isnan(rhs);
    if (lhsNaN || rhsNaN)
        return lhsNaN == rhsNaN ? 0 : (lhsNaN ? 1 : -1);
    return lhs < rhs ? -1 : (lhs > rhs ? 1 : 0);
}

int32_t GreaterFirst(float lhs, float rhs)
{
    const bool lhsNaN = std::isnan(lhs);
    const bool rhsNaN = std::isnan(rhs);
    if (lhsNaN || rhsNaN)
        return lhsNaN == rhsNaN ? 0 : (lhsNaN ? 1 : -1);
    return lhs > rhs ? -1 : (lhs < rhs ? 1 : 0);
}

// What the order asks of one result's raycaster, looked up once per result.
struct RaycastSortKey
{
    const RaycastResult* result;
    const BaseRaycaster* module; // null for a missing or destroyed one
    const BaseRaycaster* root;
    bool hasCamera;
    float cameraDepth;
    int32_t sortOrderPriority;
    int32_t renderOrderPriority;
    int32_t layerValue;
};

RaycastSortKey MakeSortKey(const RaycastResult& result)
{
    RaycastSortKey key{};
    key.result = &result;
    BaseRaycaster* module = IsPresentObject(result.module) ? result.module : nullptr;
    key.module = module;
    if (module)
    {
        Camera* camera = module->EventCamera();
        key.hasCamera = IsPresentObject(camera);
        key.cameraDepth = key.hasCamera ? camera->get_depth() : 0.0f;
        key.sortOrderPriority = module->SortOrderPriority();
        key.renderOrderPriority = module->RenderOrderPriority();
        BaseRaycaster* root = module->get_rootRaycaster();
        key.root = IsPresentObject(root) ? root : nullptr;
    }
    else
    {
        key.sortOrderPriority = key.renderOrderPriority = INT32_MIN;
    }
    key.layerValue = SortingLayer::GetLayerValueFromID(result.sortingLayer);
    return key;
}

int32_t CompareSortKeys(const RaycastSortKey& lhs, const RaycastSortKey& rhs)
{
    const RaycastResult& a = *lhs.result;
    const RaycastResult& b = *rhs.result;
    if (lhs.module != rhs.module)
    {
        if (lhs.hasCamera && rhs.hasCamera && lhs.cameraDepth != rhs.cameraDepth)
        {
            if (const int32_t order = GreaterFirst(lhs.cameraDepth, rhs.cameraDepth))
                return order;
        }
        if (lhs.sortOrderPriority != rhs.sortOrderPriority)
            return GreaterFirst(lhs.sortOrderPriority, rhs.sortOrderPriority);
        if (lhs.renderOrderPriority != rhs.renderOrderPriority)
            return GreaterFirst(lhs.renderOrderPriority, rhs.renderOrderPriority);
    }
    if (a.sortingLayer != b.sortingLayer && lhs.layerValue != rhs.layerValue)
        return GreaterFirst(lhs.layerValue, rhs.layerValue);
    if (a.sortingOrder != b.sortingOrder)
        return GreaterFirst(a.sortingOrder, b.sortingOrder);
    // Depths of hits under one root raycaster compare; others do not.
    if (a.depth != b.depth && lhs.root == rhs.root)
        return GreaterFirst(a.depth, b.depth);
    if (const int32_t order = SmallerFirst(a.distance, b.distance))
        return order;
    return SmallerFirst(a.index, b.index);
}

// Scratch of the sort, reused: native memory, nothing for the collector.
std::vector<RaycastSortKey>& SortKeysScratch()
{
    static std::vector<RaycastSortKey> keys;
    return keys;
}
std::vector<RaycastResult>& SortedScratch()
{
    static std::vector<RaycastResult> sorted;
    return sorted;
}

// Calls an input module's virtual step; a bool step answers through its box.
KavexObject* InvokeModuleStep(BaseInputModule* module, const char* name)
{
    static KavexClass* const base = gKavexClassSlot<BaseInputModule>;
    KavexMethod* declared = CoreFindDeclaredMethod(base, name, 0);
    return CoreInvokeOrRaise(KavexObjectGetVirtualMethod(module, declared), module, nullptr);
}

bool AskModule(BaseInputModule* module, const char* name)
{
    KavexObject* answer = InvokeModuleStep(module, name);
    return answer && *static_cast<bool*>(KavexObjectUnbox(answer));
}

BaseInputModule* ModuleAt(const ObjectList* modules, int32_t index)
{
    return static_cast<BaseInputModule*>((*modules->m_Items)[index]);
}
} // namespace

void BaseInputModule::ctor()
{
    UIBehaviour::ctor();
}

bool BaseInputModule::ShouldActivateModule()
{
    return IsActive();
}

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
    static const KavexInternalCallSite<void(Component*, KavexTypeObject*, KavexObject*)> componentsOf(
        &gKavexClassSlot<Component>, "GetComponentsForListInternal", 2);
    static KavexTypeObject* const moduleType =
        reinterpret_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<BaseInputModule>));
    m_SystemInputModules->Clear();
    componentsOf(this, moduleType, m_SystemInputModules);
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
        if (!IsPresentObject(module) || !AskModule(module, "IsModuleSupported") || !AskModule(module, "ShouldActivateModule"))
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
            if (IsPresentObject(module) && AskModule(module, "IsModuleSupported"))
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
    const int32_t count = results->m_Size;
    if (count < 2)
        return;
    // Each raycaster is asked once per result, not once per comparison; the
    // records are then put back into the caller's list in order.
    RaycastResult* items = &(*results->m_Items)[0];
    std::vector<RaycastSortKey>& keys = SortKeysScratch();
    keys.clear();
    for (int32_t i = 0; i < count; ++i)
        keys.push_back(MakeSortKey(items[i]));
    std::sort(keys.begin(), keys.end(),
              [](const RaycastSortKey& lhs, const RaycastSortKey& rhs) { return CompareSortKeys(lhs, rhs) < 0; });
    std::vector<RaycastResult>& sorted = SortedScratch();
    sorted.clear();
    for (const RaycastSortKey& key : keys)
        sorted.push_back(*key.result);
    for (int32_t i = 0; i < count; ++i)
        results->set_Item(i, sorted[i]);
}

int32_t EventSystem::RaycastComparer(RaycastResult lhs, RaycastResult rhs)
{
    return CompareSortKeys(MakeSortKey(lhs), MakeSortKey(rhs));
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "BaseInputModule", BaseInputModule, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::Process>("Process", kVirtual);
    kx.Method<&Self::IsModuleSupported>("IsModuleSupported", kVirtual);
    kx.Method<&Self::ShouldActivateModule>("ShouldActivateModule", kVirtual);
    kx.Method<&Self::DeactivateModule>("DeactivateModule", kVirtual);
    kx.Method<&Self::ActivateModule>("ActivateModule", kVirtual);
    kx.Method<&Self::UpdateModule>("UpdateModule", kVirtual);
    kx.Method<&Self::IsPointerOverGameObject>("IsPointerOverGameObject", kVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "EventSystem", EventSystem, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.StaticField("s_EventSystems", &gEventSystems, kKavexFieldPrivate);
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
KX_END()
