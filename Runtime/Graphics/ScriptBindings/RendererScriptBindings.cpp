/*
 * Lets scripts read and change renderers, their material slots, and line and trail settings, and
 * converts sorting layer ids to relative layer values. Instance calls first resolve the wrapper to
 * the native renderer type and then forward. Materials cross the boundary in two forms: slots are
 * written by instance ID, and read back as Material pointers that are wrapped for the script. The
 * array getters gather those pointers into a temporary native array before building the managed
 * one.
 */
#include "Runtime/Graphics/ScriptBindings/RendererScriptBindings.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// T selects the type the wrapper is resolved as, so line and trail members reach their own setters
// while shared members use Renderer.
template <class T>
T& RendererOf(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<T>(self).GetReference();
}

ScriptingArrayPtr NewMaterialArray(const dynamic_array<Material*>& materials)
{
    ScriptingClassPtr materialClass = CommonScriptingClasses::GetClass("QuarnEngine.CoreModule.dll", "QuarnEngine", "Material");
    return Scripting::NativeObjectsToNewManagedArray(materialClass, materials.data(), materials.size());
}
} // namespace

void RendererScriptBindings::set_enabled(ScriptingObjectPtr self, bool enabled)
{
    RendererOf<Renderer>(self).SetEnabled(enabled);
}

void RendererScriptBindings::set_shadowCastingMode(ScriptingObjectPtr self, int32_t mode)
{
    RendererOf<Renderer>(self).SetShadowCastingMode(mode);
}

void RendererScriptBindings::set_receiveShadows(ScriptingObjectPtr self, bool receive)
{
    RendererOf<Renderer>(self).SetReceiveShadows(receive);
}

int32_t RendererScriptBindings::get_sortingLayerID(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(RendererOf<Renderer>(self).GetSortingLayerID());
}

int32_t RendererScriptBindings::get_sortingOrder(ScriptingObjectPtr self)
{
    return RendererOf<Renderer>(self).GetSortingOrder();
}

// Resolves slot 0 without asking for a per-renderer instance, unlike GetMaterialArray.
ScriptingObjectPtr RendererScriptBindings::GetSharedMaterial(ScriptingObjectPtr self)
{
    return Scripting::ScriptingWrapperFor(RendererOf<Renderer>(self).ResolveMaterial(0));
}

void RendererScriptBindings::SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Renderer& renderer = RendererOf<Renderer>(self);
    // Slot 0 must exist before it is written. A larger count is left alone so that the other slots
    // keep their materials.
    if (renderer.GetMaterialCount() < 1)
        renderer.SetMaterialCount(1);
    const Material* native = ScriptingObjectOfType<Material>(material).GetPtr();
    // Slots refer to materials by instance ID, and 0 stands for no material.
    renderer.SetMaterial(native ? native->GetInstanceID() : 0, 0);
}

// This getter can change the renderer, because it creates material instances for slots that lack
// one. Use GetSharedMaterialArray to look at the materials without that effect.
ScriptingArrayPtr RendererScriptBindings::GetMaterialArray(ScriptingObjectPtr self)
{
    Renderer& renderer = RendererOf<Renderer>(self);
    dynamic_array<Material*> materials(kMemTempAlloc);
    // Sized up front with null entries, so the loop can assign by slot index.
    materials.resize_filled(static_cast<size_t>(renderer.GetMaterialCount()), nullptr);
    for (int32_t slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        materials[slot] = renderer.GetOrCreateMaterialInstance(slot, false);
    return NewMaterialArray(materials);
}

ScriptingArrayPtr RendererScriptBindings::GetSharedMaterialArray(ScriptingObjectPtr self)
{
    const Renderer& renderer = RendererOf<Renderer>(self);
    dynamic_array<Material*> materials(kMemTempAlloc);
    materials.resize_filled(static_cast<size_t>(renderer.GetMaterialCount()), nullptr);
    for (int32_t slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        materials[slot] = renderer.ResolveMaterial(slot);
    return NewMaterialArray(materials);
}

void RendererScriptBindings::SetMaterialArray(ScriptingObjectPtr self, ScriptingArrayPtr materials)
{
    Renderer& renderer = RendererOf<Renderer>(self);
    // Checked after self is resolved, so a bad renderer is reported ahead of a null array.
    if (!materials)
        Scripting::RaiseArgumentNullException("m");
    dynamic_array<Material*> natives(kMemTempAlloc);
    // The whole array is converted before the renderer is touched, so the slot count comes from
    // the converted list.
    Scripting::ManagedObjectArrayToNative(materials, natives);
    // The array length replaces the old slot count, whether larger or smaller. Passing two entries
    // to a renderer with three slots asks for two, and an empty array asks for none.
    renderer.SetMaterialCount(static_cast<int32_t>(natives.size()));
    // A null entry still takes up its slot, written as ID 0, so later materials keep their
    // positions.
    for (size_t slot = 0; slot < natives.size(); ++slot)
        renderer.SetMaterial(natives[slot] ? natives[slot]->GetInstanceID() : 0, static_cast<int32_t>(slot));
}

void RendererScriptBindings::LineRenderer_set_startWidth(ScriptingObjectPtr self, float width)
{
    RendererOf<LineRenderer>(self).SetStartWidth(width);
}

void RendererScriptBindings::LineRenderer_set_endWidth(ScriptingObjectPtr self, float width)
{
    RendererOf<LineRenderer>(self).SetEndWidth(width);
}

void RendererScriptBindings::LineRenderer_set_positionCount(ScriptingObjectPtr self, int32_t count)
{
    RendererOf<LineRenderer>(self).SetPositionCount(count);
}

void RendererScriptBindings::LineRenderer_SetPosition_Injected(ScriptingObjectPtr self, int32_t index, const Vector3f& position)
{
    RendererOf<LineRenderer>(self).SetPosition(index, position);
}

void RendererScriptBindings::TrailRenderer_set_startWidth(ScriptingObjectPtr self, float width)
{
    RendererOf<TrailRenderer>(self).SetStartWidth(width);
}

void RendererScriptBindings::TrailRenderer_set_endWidth(ScriptingObjectPtr self, float width)
{
    RendererOf<TrailRenderer>(self).SetEndWidth(width);
}

void RendererScriptBindings::TrailRenderer_set_time(ScriptingObjectPtr self, float time)
{
    RendererOf<TrailRenderer>(self).SetTime(time);
}

// Turns a sorting layer's unique ID into its position relative to the default layer. With the
// default at index 2, the layer at index 0 yields -2 and the one at index 3 yields 1. A result of
// 0 can therefore mean the default layer as well as an unknown id.
int32_t RendererScriptBindings::GetLayerValueFromID(int32_t id)
{
    const TagManager* tags = GetTagManager();
    if (id == 0 || !tags)
        return 0;
    for (uint64_t i = 0; i < tags->GetSortingLayerCount(); ++i)
    {
        // The signed script id is compared by its unsigned bits, so -1 matches a unique ID of
        // 0xFFFFFFFF. The first matching layer wins.
        if (tags->GetSortingLayer(i).uniqueID == static_cast<uint32_t>(id))
            return static_cast<int32_t>(i) - tags->GetDefaultSortingLayerIndex();
    }
    return 0;
}
