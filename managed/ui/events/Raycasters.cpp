// QuarnEngine.EventSystems.BaseRaycaster and the registry of the enabled ones.
#include "managed/ui/events/UIEventTypes.h"
#include "managed/ui/events/UIObjectLists.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
UIObjectList* gRaycasters = nullptr;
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

void BaseRaycaster::Raycast(PointerEventData* eventData, RaycastResultList* results)
{
    static KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<BaseRaycaster>, "Raycast", 2);
    void* arguments[] = {eventData, results};
    CoreInvokeOrRaise(KavexObjectGetVirtualMethod(this, declared), this, arguments);
}

void RaycasterRegistry::AddRaycaster(BaseRaycaster* raycaster)
{
    UIObjectList* list = UIObjectListIn(&gRaycasters);
    if (UIObjectListIndexOf(list, raycaster) < 0)
        list->Add(raycaster);
}

void RaycasterRegistry::RemoveRaycasters(BaseRaycaster* raycaster)
{
    UIObjectListRemove(UIObjectListIn(&gRaycasters), raycaster);
}

System::Collections::Generic::List<KavexObject*>* RaycasterRegistry::GetRaycasters()
{
    return UIObjectListIn(&gRaycasters);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "BaseRaycaster", BaseRaycaster, UIBehaviour)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Method<&Self::ctor>(".ctor");
    kx.Abstract<void(PointerEventData*, RaycastResultList*)>("Raycast");
    kx.Method<&Self::OnEnable>("OnEnable", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "RaycasterRegistry", RaycasterRegistry, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticField("s_Raycasters", &gRaycasters, kKavexFieldPrivate);
    KX_STATIC(AddRaycaster)
    KX_STATIC(RemoveRaycasters)
    KX_STATIC(GetRaycasters)
KX_END()
