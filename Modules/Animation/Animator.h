#pragma once
// The component that plays a state machine on its object. Until the state
// machines are in the build it keeps the triggers its scripts set: a set
// trigger stays set, as it would until a transition consumed it.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_set.h"

class Animator : public Behaviour
{
public:
    Animator(MemLabelId label, ObjectCreationMode mode);

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void SetTrigger(const core::string& name);
    void ResetTrigger(const core::string& name);
    bool IsTriggerSet(const core::string& name) const;
    // How many times a trigger was set, over all names.
    int32_t GetTriggerSetCount() const { return m_TriggerSetCount; }

    DECLARE_OBJECT_TRANSFER();

protected:
    // Nothing plays yet, so there is no manager to join.
    void AddToManager() override {}
    void RemoveFromManager() override {}

private:
    struct NameHasher
    {
        uint32_t operator()(const core::string& name) const;
    };

    core::hash_set<core::string, NameHasher> m_SetTriggers;
    int32_t m_TriggerSetCount;
};
