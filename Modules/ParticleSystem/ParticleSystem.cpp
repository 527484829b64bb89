#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
Type gParticleSystemType;

template <class Action>
void VisitSystemsBelow(Transform& transform, Action& action)
{
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChild(i);
        if (!child || !child->GetGameObjectPtr())
            continue;
        if (auto* system = static_cast<ParticleSystem*>(child->GetGameObject().QueryComponentByType(ParticleSystem::GetClassType())))
            action(*system);
        VisitSystemsBelow(*child, action);
    }
}
} // namespace

ParticleSystem::ParticleSystem(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_Playing(false), m_PlayCount(0), m_StopCount(0), m_EmittedCount(0), m_StartDelayMultiplier(1.0f)
{
}

const Type* ParticleSystem::GetClassType()
{
    return &gParticleSystemType;
}

const Type* ParticleSystem::GetType() const
{
    return &gParticleSystemType;
}

void ParticleSystem::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gParticleSystemType, Component::GetClassType(), "ParticleSystem", "", 198,
                                                     sizeof(ParticleSystem), false, true);
    desc.init.factory = &ProduceObjectOfClass<ParticleSystem>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

template <class Action>
void ParticleSystem::ForSelfAndChildren(bool withChildren, Action action)
{
    action(*this);
    if (!withChildren || !GetGameObjectPtr())
        return;
    if (auto* transform = static_cast<Transform*>(GetGameObject().QueryComponentByType(Transform::GetClassType())))
        VisitSystemsBelow(*transform, action);
}

void ParticleSystem::Play(bool withChildren)
{
    ForSelfAndChildren(withChildren, [](ParticleSystem& system) {
        system.m_Playing = true;
        ++system.m_PlayCount;
    });
}

void ParticleSystem::Stop(bool withChildren, int32_t)
{
    ForSelfAndChildren(withChildren, [](ParticleSystem& system) {
        system.m_Playing = false;
        ++system.m_StopCount;
    });
}

void ParticleSystem::Emit(int32_t count)
{
    if (count > 0)
        m_EmittedCount += count;
}

template <class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_StartDelayMultiplier, "startDelayMultiplier");
}

IMPLEMENT_OBJECT_TRANSFER(ParticleSystem)
