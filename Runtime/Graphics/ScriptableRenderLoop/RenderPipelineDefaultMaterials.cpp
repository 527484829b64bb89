/*
 * Fetches one of the pipeline asset's default materials by calling, on its managed object, the
 * property getter that belongs to the requested kind. Any step that finds nothing ends the call
 * with null.
 */
#include "Runtime/Shaders/RenderPipelineDefaultMaterials.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// The managed getter of each kind, in kind order.
const char* const kDefaultMaterialGetters[kRenderPipelineDefaultMaterialKinds] = {
    "get_defaultMaterial",        "get_defaultParticleMaterial",      "get_defaultLineMaterial", "get_defaultTerrainMaterial",
    "get_defaultUIMaterial",      "get_defaultUIOverdrawMaterial",    "get_defaultUIETC1SupportedMaterial",
    "get_default2DMaterial",
};
} // namespace

Material* GetRenderPipelineDefaultMaterial(int32_t kind)
{
    // The getter table is indexed directly by the kind, so 0 picks get_defaultMaterial and 4 picks
    // get_defaultUIMaterial; anything outside the table must stop here.
    if (kind < 0 || kind >= kRenderPipelineDefaultMaterialKinds)
        return nullptr;
    const ScriptingObjectPtr asset = GetRenderPipelineInstance();
    if (!asset)
        return nullptr;
    // Looked up on the object's own class, because each pipeline asset type can bring its own
    // getters.
    const ScriptingMethodPtr getter = Scripting::GetMethodWithSearchFlags(Scripting::GetObjectClass(asset), kDefaultMaterialGetters[kind], 0,
                                                                          kScriptingSearchInstanceOnly);
    if (!getter)
        return nullptr;
    const ScriptingInvocation invocation(asset, getter);
    Object* native = Scripting::GetCachedPtrFromScriptingWrapper(invocation.InvokeChecked());
    // The native object's type is tested before the downcast, so a result of another type becomes
    // null.
    return native && native->Is<Material>() ? static_cast<Material*>(native) : nullptr;
}
