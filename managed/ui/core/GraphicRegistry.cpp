// QuarnEngine.UI.GraphicRegistry: the graphics of each canvas.
#include "managed/ui/core/GraphicRegistry.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/core/UICoreTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Keeps a two-way split table: m_Canvases finds a canvas's index, and m_GraphicSets holds that
// canvas's graphics at the same index. Registering adds to the set found there or appends a new
// pair; unregistering drops the pair once its set is empty. The two must change together, or a
// canvas would be given another's graphics. The static methods all work on one shared instance,
// made by the first call that needs it.
GraphicRegistry* gGraphicRegistry = nullptr;

IndexedSet* NewGraphicSet()
{
    auto* set = static_cast<IndexedSet*>(KavexObjectNew(gKavexClassSlot<IndexedSet>));
    set->ctor();
    return set;
}
} // namespace

ObjectList* GraphicRegistry::s_EmptyList = nullptr;

void GraphicRegistry::ctor()
{
    KavexGCWriteBarrier(&m_Canvases, NewGraphicSet());
    KavexGCWriteBarrier(&m_GraphicSets, KavexObjectNew(gKavexClassSlot<ObjectList>));
}

GraphicRegistry* GraphicRegistry::get_instance()
{
    if (!gGraphicRegistry)
    {
        auto* registry = static_cast<GraphicRegistry*>(KavexObjectNew(gKavexClassSlot<GraphicRegistry>));
        registry->ctor();
        KavexGCWriteBarrier(&gGraphicRegistry, registry);
        // Made along with the instance, so code that returns s_EmptyList has to call get_instance
        // first.
        KavexGCWriteBarrier(&s_EmptyList, KavexObjectNew(gKavexClassSlot<ObjectList>));
    }
    return gGraphicRegistry;
}

void GraphicRegistry::RegisterGraphicForCanvas(Canvas* c, Graphic* graphic)
{
    if (!IsPresentObject(reinterpret_cast<Object*>(c)))
        return;
    GraphicRegistry* registry = get_instance();
    const int32_t index = registry->m_Canvases->IndexOf(reinterpret_cast<KavexObject*>(c));
    if (index >= 0)
    {
        static_cast<IndexedSet*>(registry->m_GraphicSets->get_Item(index))->AddUnique(graphic);
        return;
    }
    // The set is filled first, then canvas and set are each appended, so both land at the same new
    // index.
    IndexedSet* set = NewGraphicSet();
    set->Add(graphic);
    registry->m_Canvases->Add(reinterpret_cast<KavexObject*>(c));
    registry->m_GraphicSets->Add(set);
}

// Tests only for null, not with IsPresentObject as registering does, so a canvas that has been
// destroyed can still have its entry removed.
void GraphicRegistry::UnregisterGraphicForCanvas(Canvas* c, Graphic* graphic)
{
    if (!c)
        return;
    GraphicRegistry* registry = get_instance();
    const int32_t index = registry->m_Canvases->IndexOf(reinterpret_cast<KavexObject*>(c));
    if (index < 0)
        return;
    auto* set = static_cast<IndexedSet*>(registry->m_GraphicSets->get_Item(index));
    if (!set->Remove(graphic) || set->get_Count() > 0)
        return;
    // The canvas set moves its last entry into the freed place; the sets follow it.
    registry->m_Canvases->RemoveAt(index);
    // With canvases A, B, C and index 0 freed, C moves to 0, so C's set is copied over A's and the
    // last slot dropped. When index is already the last, the copy changes nothing.
    ObjectList* sets = registry->m_GraphicSets;
    const int32_t last = sets->m_Size - 1;
    sets->set_Item(index, sets->get_Item(last));
    sets->RemoveAt(last);
}

// Returns the set's own list, not a copy, so later registrations for the canvas show up in it.
ObjectList* GraphicRegistry::GetGraphicsForCanvas(Canvas* canvas)
{
    GraphicRegistry* registry = get_instance();
    const int32_t index = canvas ? registry->m_Canvases->IndexOf(reinterpret_cast<KavexObject*>(canvas)) : -1;
    if (index < 0)
        return s_EmptyList;
    return static_cast<IndexedSet*>(registry->m_GraphicSets->get_Item(index))->m_List;
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "GraphicRegistry", GraphicRegistry, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.StaticField("s_Instance", &gGraphicRegistry, kKavexFieldPrivate);
    kx.Field("m_Canvases", &Self::m_Canvases, kKavexFieldPrivate);
    kx.Field("m_GraphicSets", &Self::m_GraphicSets, kKavexFieldPrivate);
    kx.StaticField("s_EmptyList", &GraphicRegistry::s_EmptyList, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor", 0);
    kx.StaticMethod<&Self::get_instance>("get_instance");
    kx.StaticMethod<&Self::RegisterGraphicForCanvas>("RegisterGraphicForCanvas");
    kx.StaticMethod<&Self::UnregisterGraphicForCanvas>("UnregisterGraphicForCanvas");
    kx.StaticMethod<&Self::GetGraphicsForCanvas>("GetGraphicsForCanvas");
KX_END()
