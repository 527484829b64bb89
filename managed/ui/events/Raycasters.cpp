// QuarnEngine.EventSystems.BaseRaycaster and the registry of the enabled ones.
#include "managed/ui/events/UIEventTypes.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/ui/events/UIObjectLists.h"
#include "managed/ui/events/UIPools.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIEventText.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Keeps the list of enabled raycasters and lets native code call the virtual members that managed
// subclasses override. A raycaster joins the list in OnEnable and leaves it in OnDisable, and
// GetRaycasters hands that list to its users. Calls such as Raycast and EventCamera look up the
// declared method once, then find the body for the actual object on each call. The top-most
// raycaster among an object's parents is cached in m_RootRaycaster until the hierarchy changes.
UIObjectList* gRaycasters = nullptr;

// The subclass's body of a virtual of BaseRaycaster; null when it has none
// (an abstract declaration not implemented).
KavexMethod* RaycasterOverride(BaseRaycaster* self, KavexMethod* declared)
{
    KavexMethod* body = declared ? KavexObjectGetVirtualMethod(self, declared) : nullptr;
    // An abstract body cannot be invoked, so it is treated like a missing one and the callers fall
    // back to a default.
    return body && (KavexMethodGetFlags(body) & kKavexMethodAbstract) == 0 ? body : nullptr;
}

KavexMethod* DeclaredRaycasterGetter(const char* name)
{
    return CoreFindDeclaredMethod(gKavexClassSlot<BaseRaycaster>, name, 0);
}

// An i32 virtual: the base's answer without a call when not overridden.
int32_t PriorityOf(BaseRaycaster* self, KavexMethod* declared)
{
    KavexMethod* body = RaycasterOverride(self, declared);
    // A body that still belongs to BaseRaycaster means no override; the lowest possible priority
    // is then returned directly.
    if (!body || KavexMethodGetClass(body) == gKavexClassSlot<BaseRaycaster>)
        return INT32_MIN;
    // The invoked method returns its integer as a boxed object, hence the unboxing.
    return *static_cast<int32_t*>(KavexObjectUnbox(CoreInvokeOrRaise(body, self, nullptr)));
}
} // namespace

void BaseRaycaster::ctor()
{
    UIBehaviour::ctor();
}

void BaseRaycaster::OnEnable()
{
    RaycasterRegistry::AddRaycaster(this);
}

void BaseRaycaster::OnDisable()
{
    RaycasterRegistry::RemoveRaycasters(this);
}

void BaseRaycaster::OnCanvasHierarchyChanged()
{
    // A new hierarchy can have a different top-most raycaster. Clearing the cache is enough, as
    // get_rootRaycaster searches again when next asked.
    KavexGCWriteBarrier(&m_RootRaycaster, nullptr);
}

void BaseRaycaster::OnTransformParentChanged()
{
    KavexGCWriteBarrier(&m_RootRaycaster, nullptr);
}

void BaseRaycaster::Raycast(PointerEventData* eventData, RaycastResultList* results)
{
    // The lookup result is a static shared by all raycasters; which body runs is decided per
    // object below.
    static KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<BaseRaycaster>, "Raycast", 2);
    void* arguments[] = {eventData, results};
    CoreInvokeOrRaise(KavexObjectGetVirtualMethod(this, declared), this, arguments);
}

Camera* BaseRaycaster::EventCamera()
{
    static KavexMethod* const declared = DeclaredRaycasterGetter("get_eventCamera");
    KavexMethod* body = RaycasterOverride(this, declared);
    // A subclass without a camera getter gives null instead of an attempt to invoke an abstract
    // method.
    return body ? reinterpret_cast<Camera*>(CoreInvokeOrRaise(body, this, nullptr)) : nullptr;
}

int32_t BaseRaycaster::SortOrderPriority()
{
    static KavexMethod* const declared = DeclaredRaycasterGetter("get_sortOrderPriority");
    return PriorityOf(this, declared);
}

int32_t BaseRaycaster::RenderOrderPriority()
{
    static KavexMethod* const declared = DeclaredRaycasterGetter("get_renderOrderPriority");
    return PriorityOf(this, declared);
}

// Returns the cached root while its m_CachedPtr is set, and otherwise searches the parents again.
BaseRaycaster* BaseRaycaster::get_rootRaycaster()
{
    if (m_RootRaycaster && m_RootRaycaster->m_CachedPtr)
        return m_RootRaycaster;
    // The raycasters of this object and its active ancestors, nearest first: the last is the top-most.
    ObjectList* found = ListPool::Get();
    ComponentsInParents(GameObjectOfComponent(this), gKavexClassSlot<BaseRaycaster>, found);
    // With three raycasters found, index 2 is the root. An empty result stores null, so the next
    // call searches again.
    KavexGCWriteBarrier(&m_RootRaycaster, found->m_Size > 0 ? (*found->m_Items)[found->m_Size - 1] : nullptr);
    // The list goes back to the pool only after its last element has been read, because the pool
    // may hand it out again.
    ListPool::Release(found);
    return m_RootRaycaster;
}

KavexString* BaseRaycaster::ToString()
{
    // Without m_CachedPtr the owner is not asked for, and the name is passed to the format as
    // null.
    GameObject* owner = m_CachedPtr ? GameObjectOfComponent(this) : nullptr;
    KavexString* name = owner ? NameOfObject(owner) : nullptr;
    return UIFormatText("Name: {0}\neventCamera: {1}\nsortOrderPriority: {2}\nrenderOrderPriority: {3}",
                        {name, EventCamera(), UIBoxed(SortOrderPriority()), UIBoxed(RenderOrderPriority())});
}

void RaycasterRegistry::AddRaycaster(BaseRaycaster* raycaster)
{
    UIObjectList* list = UIObjectListIn(&gRaycasters);
    // Adding a raycaster twice leaves one entry, so a single removal is enough to take it out.
    if (UIObjectListIndexOf(list, raycaster) < 0)
        list->Add(raycaster);
}

void RaycasterRegistry::RemoveRaycasters(BaseRaycaster* raycaster)
{
    UIObjectListRemove(UIObjectListIn(&gRaycasters), raycaster);
}

ObjectList* RaycasterRegistry::GetRaycasters()
{
    // Gives out the registry's own list and not a copy, so enabling or disabling a raycaster
    // during a walk over it changes what is being walked.
    return UIObjectListIn(&gRaycasters);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "BaseRaycaster", BaseRaycaster, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Field("m_RootRaycaster", &Self::m_RootRaycaster, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    // The name and the two parameters must agree with the lookup in BaseRaycaster::Raycast, which
    // searches for exactly these.
    kx.Abstract<void(PointerEventData*, RaycastResultList*)>("Raycast");
    kx.Abstract<QuarnEngine::Camera*()>("get_eventCamera");
    kx.Method<&Self::get_priority>("get_priority", kVirtual);
    // The priority getters are looked up by these same strings, so a rename has to be made in both
    // places.
    kx.Method<&Self::get_sortOrderPriority>("get_sortOrderPriority", kVirtual);
    kx.Method<&Self::get_renderOrderPriority>("get_renderOrderPriority", kVirtual);
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kVirtual);
    kx.Method<&Self::OnTransformParentChanged>("OnTransformParentChanged", kVirtual);
    KX_METHOD(get_rootRaycaster)
    kx.Method<&Self::ToString>("ToString", kVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "RaycasterRegistry", RaycasterRegistry, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    // The managed static field is backed by gRaycasters itself, so managed and native code see the
    // same list.
    kx.StaticField("s_Raycasters", &gRaycasters, kKavexFieldPrivate);
    KX_STATIC(AddRaycaster)
    KX_STATIC(RemoveRaycasters)
    KX_STATIC(GetRaycasters)
KX_END()
