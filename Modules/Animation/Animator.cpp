#include "Modules/Animation/Animator.h"
#include <xxhash.h>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
constexpr uint32_t kTriggerNameSeed = 0x9e3779b9u;
Type gAnimatorType;
} // namespace

uint32_t Animator::NameHasher::operator()(const core::string& name) const
{
    return XXH32(name.c_str(), name.size(), kTriggerNameSeed);
}

Animator::Animator(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_SetTriggers(kMemAnimation), m_TriggerSetCount(0)
{
}

const Type* Animator::GetClassType()
{
    return &gAnimatorType;
}

const Type* Animator::GetType() const
{
    return &gAnimatorType;
}

void Animator::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gAnimatorType, Behaviour::GetClassType(), "Animator", "", 95, sizeof(Animator), false, true);
    desc.init.factory = &ProduceObjectOfClass<Animator>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void Animator::SetTrigger(const core::string& name)
{
    m_SetTriggers.insert(core::string(name.c_str(), name.size(), kMemAnimation));
    ++m_TriggerSetCount;
}

void Animator::ResetTrigger(const core::string& name)
{
    m_SetTriggers.erase(name);
}

bool Animator::IsTriggerSet(const core::string& name) const
{
    return m_SetTriggers.contains(name);
}

// Set triggers are play state and are not stored.
template <class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
}

IMPLEMENT_OBJECT_TRANSFER(Animator)
