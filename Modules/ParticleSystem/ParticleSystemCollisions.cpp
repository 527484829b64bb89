/*
 * Does the main-thread work around particle jobs that collide with the physics world. Before the
 * jobs, Distribute writes a ray budget into each system of its list. After a system's job,
 * SendCollisionAndTriggerMessages turns the recorded events into script messages, and
 * HandOverCollisionForces passes the forces kept in the systems' states to 2D or 3D physics. The
 * light gathering is separate from that path: it is a callback that sits in a global list between
 * the register and unregister calls.
 */
#include "Modules/ParticleSystem/ParticleSystemCollisions.h"
#include <algorithm>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsRaycast.h"

namespace
{
// Ages are percentages of the lifetime, and above 100 a particle counts as dead. As a float this
// is the next value after 100, so clamping to it keeps a dead particle dead.
constexpr float kParticleDeadAge = 100.00001f;
// The deactivation phases of a game object's activation state.
constexpr uint32_t kDeactivatingPhases = 4u | 8u;

bool IsDeactivating(const GameObject& gameObject)
{
    return (gameObject.GetActivationState() & kDeactivatingPhases) != 0;
}

// Each visible particle system renderer's system with its lights module on
// offers its records of the light type.
void GatherParticleLights(const ParticleLightCullingData& culling, VisibleLights& list, int32_t& count, int32_t lightType)
{
    for (int32_t i = 0; i < culling.rendererCount; ++i)
    {
        const ParticleSystemRenderer* renderer = static_cast<const ParticleSystemRenderer*>(culling.renderers[i]);
        const GameObject* gameObject = renderer ? renderer->GetGameObjectPtr() : nullptr;
        ParticleSystem* system =
            gameObject ? static_cast<ParticleSystem*>(gameObject->QueryComponentByType(ParticleSystem::GetClassType())) : nullptr;
        if (system && system->GetModules().lights.GetEnabled())
            system->GetModules().lights.AddVisibleLights(culling, list, count, lightType);
    }
}
} // namespace

bool ParticleRayBudget::WantsWorldCollisionRays(const ParticleSystem& system)
{
    const CollisionModule& collision = system.GetModules().collision;
    const GameObject* gameObject = system.GetGameObjectPtr();
    return collision.GetEnabled() && collision.type == kParticleCollisionWorld && system.m_RayBudgetCountdown == 0 && gameObject &&
           gameObject->IsActive();
}

void ParticleRayBudget::Distribute(const dynamic_array<ParticleSystem*>& systems)
{
    const QualitySettings* quality = GetQualitySettings();
    Distribute(systems, (quality ? quality->GetCurrent() : GetFallbackQualityLevel()).particleRaycastBudget);
}

void ParticleRayBudget::Distribute(const dynamic_array<ParticleSystem*>& systems, int32_t sharedRays)
{
    dynamic_array<ParticleSystem*> sharing(kMemTempAlloc);
    for (ParticleSystem* system : systems)
    {
        const int32_t q = system->GetModules().collision.quality;
        // A changed quality restarts the rhythm. Quality 2 sets interval and countdown to 4: four
        // frames see 4, 3, 2 and 1 and cast nothing, the fifth sees 0 and may cast, then the
        // countdown returns to 4. Other qualities set both to 0 and may cast in each frame.
        if (q != system->m_CollisionQuality)
        {
            system->m_CollisionQuality = q;
            system->m_RayBudgetInterval = system->m_RayBudgetCountdown = q == 2 ? kLowQualityInterval : 0;
        }
        system->m_RayBudget = 0;
        if (WantsWorldCollisionRays(*system))
        {
            if (q == 0)
                system->m_RayBudget = system->GetParticleCount();
            else
                sharing.push_back(system);
        }
        // Must come after the test above, which needs this frame's countdown. It also runs for
        // systems that want no rays.
        system->m_RayBudgetCountdown = system->m_RayBudgetCountdown != 0 ? system->m_RayBudgetCountdown - 1 : system->m_RayBudgetInterval;
    }
    if (sharing.empty())
        return;
    // An even share each, then what the small ones left over in list order.
    int32_t left = sharedRays;
    // With 90 shared rays and systems of 10, 100 and 100 particles the share is 30: they get 10,
    // 30 and 30, and 20 rays are left. The second loop adds 0, 20 and 0, so the second system ends
    // at 50. The lower bound keeps a negative budget from giving negative ray counts.
    const int32_t share = std::max(left / static_cast<int32_t>(sharing.size()), 0);
    for (ParticleSystem* system : sharing)
    {
        system->m_RayBudget = std::min(share, system->GetParticleCount());
        left = std::max(left - system->m_RayBudget, 0);
    }
    for (ParticleSystem* system : sharing)
    {
        const int32_t extra = std::min(system->GetParticleCount() - system->m_RayBudget, left);
        system->m_RayBudget += extra;
        left -= extra;
    }
}

void SendCollisionAndTriggerMessages(ParticleSystem& system)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    if (!gameObject || IsDeactivating(*gameObject))
        return;
    ParticleSystemParticles& particles = system.GetParticles();
    const ParticleSystemModules& modules = system.GetModules();
    // Scripts may not destroy objects at once while particle messages are delivered.
    const uint32_t previous = SetMessageRestrictionFlags(GetMessageRestrictionFlags() | kRestrictImmediateDestruction);
    if (modules.collision.GetEnabled() && modules.collision.collisionMessages)
        SendCollisionMessages(particles.collisionEvents, system);
    if (modules.trigger.GetEnabled())
        SendTriggerMessage(system, particles);
    SetMessageRestrictionFlags(previous);
    // Emptied after the message, so the lists are still filled while it is handled, and also when
    // the trigger module is off.
    for (dynamic_array<int32_t>& list : particles.triggerLists)
        list.clear();
}

void SendCollisionMessages(const dynamic_array<ParticleCollisionEvent>& events, ParticleSystem& system)
{
    GameObject* own = system.GetGameObjectPtr();
    bool sentAny = false;
    int32_t lastSent = 0;
    for (const ParticleCollisionEvent& event : events)
    {
        // Compares with the last key sent, not with all earlier ones: keys 7, 7, 9, 7 send three
        // times. sentAny keeps the starting 0 of lastSent from matching a real key.
        if (sentAny && event.key == lastSent)
            continue;
        Object* object = Object::IDToPointer(event.key);
        GameObject* other = object && object->Is<Component>() ? static_cast<Component*>(object)->GetGameObjectPtr() : nullptr;
        if (!other || !own)
            continue;
        MessageData toOwn = MessageData::FromPointer(GameObject::GetClassType(), other);
        own->SendMessageAny(kOnParticleCollision, toOwn);
        MessageData toOther = MessageData::FromPointer(GameObject::GetClassType(), own);
        other->SendMessageAny(kOnParticleCollision, toOther);
        sentAny = true;
        lastSent = event.key;
    }
}

void SendTriggerMessage(ParticleSystem& system, ParticleSystemParticles& particles)
{
    MessageData none;
    system.SendMessageAny(kOnParticleTrigger, none);
    // A script may have ended a particle's life: it dies at the next step.
    float* age = particles.agePercent.data();
    // Both the pointer above and the count are read after the message, since a script may have
    // changed the particles while handling it. An age of 250 comes down to just above 100, an age
    // of 60 stays.
    for (int32_t i = 0; i < particles.count; ++i)
        age[i] = std::min(age[i], kParticleDeadAge);
}

void HandOverCollisionForces(const dynamic_array<ParticleSystem*>& systems, ParticleForceHandOff3D handOff3D)
{
    IPhysics2D* physics2D = GetIPhysics2D();
    for (ParticleSystem* system : systems)
    {
        dynamic_array<ParticleCollisionForce>& forces = system->GetState().collisionForces;
        if (forces.empty())
            continue;
        // A 2D system does not fall back to 3D: without 2D physics its forces are dropped by the
        // clear below. For 3D the passed callback takes precedence over the module interface.
        // Clearing in either case keeps one frame's forces from being applied again in the next.
        if (system->GetModules().collision.collisionMode == kParticleCollision2D)
        {
            if (physics2D)
                physics2D->ApplyParticleForces(forces.data(), forces.size());
        }
        else if (handOff3D)
        {
            handOff3D(forces.data(), forces.size());
        }
        else if (PhysicsRaycast* physics3D = GetPhysicsRaycast())
        {
            physics3D->ApplyParticleForces(forces);
        }
        forces.clear();
    }
}

void RegisterParticleLightsGathering()
{
    auto& list = GlobalCallbacks::Get().gatherVisibleRendererLights;
    if (!list.IsRegistered(&GatherParticleLights))
        list.Register(&GatherParticleLights);
}

void UnregisterParticleLightsGathering()
{
    GlobalCallbacks::Get().gatherVisibleRendererLights.Unregister(&GatherParticleLights);
}

bool IsParticleLightsGatheringRegistered()
{
    return GlobalCallbacks::Get().gatherVisibleRendererLights.IsRegistered(&GatherParticleLights);
}
