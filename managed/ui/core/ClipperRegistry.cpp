// QuarnEngine.UI.ClipperRegistry: the registered clippers and the clipping
// pass over them.
#include "managed/ui/core/ClipperRegistry.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Keeps the single set of clippers and, when Cull is called, has each one work out its clipping.
// The static methods reach the set through get_instance, which makes the registry on first use,
// while Cull runs on the instance it is given.
ClipperRegistry* gClipperRegistry = nullptr;
} // namespace

void ClipperRegistry::ctor()
{
    KavexGCWriteBarrier(&m_Clippers, KavexObjectNew(gKavexClassSlot<IndexedSet>));
    m_Clippers->ctor();
}

ClipperRegistry* ClipperRegistry::get_instance()
{
    if (!gClipperRegistry)
    {
        auto* registry = static_cast<ClipperRegistry*>(KavexObjectNew(gKavexClassSlot<ClipperRegistry>));
        // Constructed before it is stored, so the shared pointer never shows a registry without
        // its set.
        registry->ctor();
        KavexGCWriteBarrier(&gClipperRegistry, registry);
    }
    return gClipperRegistry;
}

void ClipperRegistry::Register(IClipper* clipper)
{
    if (clipper)
        get_instance()->m_Clippers->AddUnique(clipper);
}

void ClipperRegistry::Unregister(IClipper* clipper)
{
    get_instance()->m_Clippers->Remove(clipper);
}

void ClipperRegistry::Cull()
{
    static KavexMethod* const performClipping = CoreFindDeclaredMethod(gKavexClassSlot<IClipper>, "PerformClipping", 0);
    // The count is read again on each step, so a clipper added at the end during the pass is still
    // run in it.
    for (int32_t i = 0; i < m_Clippers->get_Count(); ++i)
    {
        KavexObject* clipper = m_Clippers->get_Item(i);
        // The body is looked up per clipper, as each may be of a different class.
        CoreInvokeOrRaise(KavexObjectGetVirtualMethod(clipper, performClipping), clipper, nullptr);
    }
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "IClipper", IClipper, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    // Cull finds this method by name and parameter count.
    kx.Abstract<void()>("PerformClipping");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ClipperRegistry", ClipperRegistry, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.StaticField("s_Instance", &gClipperRegistry, kKavexFieldPrivate);
    kx.Field("m_Clippers", &Self::m_Clippers, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor", 0);
    kx.StaticMethod<&Self::get_instance>("get_instance");
    kx.StaticMethod<&Self::Register>("Register");
    kx.StaticMethod<&Self::Unregister>("Unregister");
    kx.Method<&Self::Cull>("Cull");
KX_END()
