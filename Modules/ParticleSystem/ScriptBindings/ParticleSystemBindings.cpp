/*
 * Carries script calls over to the native particle objects: a wrapper is resolved to its
 * ParticleSystem, the system's jobs are synced, and the call is forwarded. System does the first
 * two steps for calls on the component itself. The main module's accessors start from a module
 * handle and resolve it with GetPtr, so they can answer a missing system in their own way. The
 * mesh query reads the renderer's cached mesh list instead.
 */
#include "Modules/ParticleSystem/ScriptBindings/ParticleSystemBindings.h"
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
void CompletePendingUpdate(ParticleSystem& system)
{
    // Without a manager the sync is skipped and the call still goes ahead.
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(system, true);
}

// Every script entry first completes the system's pending update.
ParticleSystem& System(ScriptingObjectPtr self)
{
    // The wrapper is resolved first because the sync needs the system it refers to.
    ParticleSystem& system = ScriptingObjectOfType<ParticleSystem>(self).GetReference();
    CompletePendingUpdate(system);
    return system;
}
} // namespace

void ParticleSystemBindings::Play(ScriptingObjectPtr self, bool withChildren)
{
    System(self).PlayWithChildren(withChildren);
}

void ParticleSystemBindings::Stop(ScriptingObjectPtr self, bool withChildren, int32_t stopBehavior)
{
    System(self).StopWithChildren(withChildren, stopBehavior);
}

void ParticleSystemBindings::Emit_Internal(ScriptingObjectPtr self, int32_t count)
{
    System(self).Emit(count);
}

void ParticleSystemBindings::Emit_Injected(ScriptingObjectPtr self, ParticleEmitParams& params, int32_t count)
{
    System(self).EmitWithParams(params, count);
}

void ParticleSystemBindings::EmitOld_Internal(ScriptingObjectPtr self, ParticleScriptRecord& particle)
{
    System(self).EmitParticle(particle);
}

int32_t ParticleSystemBindings::get_particleCount(ScriptingObjectPtr self)
{
    return System(self).GetParticleCount();
}

float ParticleSystemBindings::MainModule_get_startDelayMultiplier_Injected(ParticleSystemModuleHandle& module)
{
    // GetPtr yields null where GetReference would raise, which is what lets this getter return 0.
    ParticleSystem* system = ScriptingObjectOfType<ParticleSystem>(module.particleSystem).GetPtr();
    if (!system)
        return 0.0f;
    CompletePendingUpdate(*system);
    return system->GetStartDelayMultiplier();
}

void ParticleSystemBindings::MainModule_set_startDelayMultiplier_Injected(ParticleSystemModuleHandle& module, float value)
{
    ParticleSystem* system = ScriptingObjectOfType<ParticleSystem>(module.particleSystem).GetPtr();
    // The raise has to leave the function, since the lines after it dereference system.
    if (!system)
        Scripting::RaiseNullReferenceExceptionFormatted("Do not create your own module instances, get them from a ParticleSystem instance");
    CompletePendingUpdate(*system);
    system->SetStartDelayMultiplier(value);
}

int32_t ParticleSystemBindings::ParticleSystemRenderer_GetMeshes(ScriptingObjectPtr self, ScriptingArrayPtr meshes)
{
    ParticleSystemRenderer& renderer = ScriptingObjectOfType<ParticleSystemRenderer>(self).GetReference();
    // Comes before the size query, which needs an array to ask.
    Scripting::CheckArgumentNotNull(meshes, "meshes");
    const size_t length = Scripting::GetScriptingArraySize(meshes);
    size_t written = 0;
    // The usable meshes, in the order particles index them.
    for (const Mesh* mesh : renderer.GetData().m_CachedMeshes)
    {
        // Tested before the slot is looked at, so a full or zero-length array ends the loop
        // without a write. Slots A, empty, B give A, B and the result 2 with room for five, and A
        // and the result 1 with room for one.
        if (written >= length)
            break;
        if (!mesh)
            continue;
        const int32_t instanceID = mesh->GetInstanceID();
        // Elements past the meshes written keep what they held.
        Scripting::SetScriptingArrayObjectElement(meshes, uint32_t(written), Scripting::ScriptingWrapperForInstanceID(instanceID));
        ++written;
    }
    return int32_t(written);
}
