/*
 * Turns short lists of names into a complete controller constant and installs it in a controller.
 * Fill first sorts the parameters into one array per storage type, then builds the states, the
 * optional transition, the state machine and the layer, and finally ties them together under one
 * root. Every record comes from the controller's own allocator, so nothing has to be freed by the
 * caller. The controller must be awakened last, once the root is in place.
 */
#pragma once
// An animator controller made in memory from names, as the content builder
// makes one: parameters with their defaults (each id the hash of its name,
// the names in the string table) and one layer "Base" whose states play
// nothing; the first state goes to the second when the trigger is set.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorController.h"
#include "tests/Modules/Animation/kinora/ControllerConstantFixture.h"

namespace NamedControllerFixture
{
struct Parameter
{
    const char* name;
    int32_t type;
    // The default of the parameter's own type (a bool's is `value != 0`).
    float value = 0.0f;
};

inline uint32_t Hash(const char* name)
{
    // Goes through Animator::StringToHash, so an id made here equals the one a test gets by asking
    // the animator for the same name.
    return uint32_t(Animator::StringToHash(name, std::strlen(name)));
}

// The ControllerFixture setters over a run-time list.
template <class T, class Source>
void SetRun(kinora::memory::ChainedAllocator& a, uint32_t& count, kinora::OffsetPtr<T>& data, const std::vector<Source>& values)
{
    // The extra byte keeps the request above zero for an empty list, such as the ints of a
    // controller with only float parameters; count is then 0 and no element is built.
    T* elements = static_cast<T*>(a.Allocate(values.size() * sizeof(T) + 1, alignof(T)));
    for (uint64_t i = 0; i < values.size(); ++i)
        new (&elements[i]) T(values[i]);
    count = uint32_t(values.size());
    data.Set(elements);
}

template <class T>
void SetPointerRun(kinora::memory::ChainedAllocator& a, uint32_t& count, kinora::OffsetPtr<kinora::OffsetPtr<T>>& data,
                   const std::vector<T*>& records)
{
    auto* elements = static_cast<kinora::OffsetPtr<T>*>(a.Allocate(records.size() * sizeof(kinora::OffsetPtr<T>) + 1, 8));
    for (uint64_t i = 0; i < records.size(); ++i)
    {
        // The memory is raw, so each pointer is constructed in its final slot before it is set
        // there.
        new (&elements[i]) kinora::OffsetPtr<T>();
        elements[i].Set(records[i]);
    }
    count = uint32_t(records.size());
    data.Set(elements);
}

// Awake when it returns. A null trigger: no transition.
inline void Fill(AnimatorController& controller, std::initializer_list<Parameter> parameters, std::initializer_list<const char*> states,
                 const char* trigger)
{
    using namespace ControllerFixture;
    kinora::memory::ChainedAllocator& a = controller.GetAllocator();
    std::vector<kinora::ValueConstant> values;
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::vector<uint8_t> bools; // not std::vector<bool>: its elements are bits
    for (const Parameter& parameter : parameters)
    {
        const uint32_t id = Hash(parameter.name);
        controller.AddString(id, core::string(parameter.name));
        if (parameter.type == kAnimatorParameterFloat)
        {
            // The index counts within the parameter's own type and is read before the push: a
            // float, an int and another float get 0, 0 and 1.
            values.push_back({id, kFloatType, uint32_t(floats.size())});
            floats.push_back(parameter.value);
        }
        else if (parameter.type == kAnimatorParameterInt)
        {
            values.push_back({id, kIntType, uint32_t(ints.size())});
            // The cast drops the fraction, so a default of 2.9 becomes 2.
            ints.push_back(int32_t(parameter.value));
        }
        else
        {
            // Bools and triggers share one array and one run of indices: a bool followed by a
            // trigger gets 0 and 1. Any type that is not float, int or bool ends up as a trigger.
            values.push_back({id, parameter.type == kAnimatorParameterBool ? kBoolType : kTriggerType, uint32_t(bools.size())});
            bools.push_back(parameter.value != 0.0f ? 1 : 0);
        }
    }

    std::vector<StateConstant*> records;
    for (const char* name : states)
    {
        StateConstant* state = New<StateConstant>(a);
        state->m_NameID = Hash(name);
        const std::string path = std::string("Base.") + name;
        // A state named "Idle" gets the hash of "Idle" as its name id and the hash of "Base.Idle"
        // as both path ids. Only the bare name enters the string table.
        state->m_PathID = state->m_FullPathID = Hash(path.c_str());
        controller.AddString(state->m_NameID, core::string(name));
        // One blend tree index of -1 is what leaves the state without anything to play.
        SetArray<int32_t>(a, state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray, {-1});
        records.push_back(state);
    }
    if (trigger && records.size() > 1)
    {
        // The 1 is the index of the second state, hence the check for more than one record above.
        // With exit time off and a duration of zero, the trigger alone decides when to switch and
        // there is no blend.
        TransitionConstant* next = Transition(a, 1, {Condition(a, kConditionIf, Hash(trigger), 0.0f)});
        next->m_HasExitTime = false;
        next->m_TransitionDuration = 0.0f;
        SetPointers(a, records[0]->m_TransitionConstantCount, records[0]->m_TransitionConstantArray, {next});
    }
    StateMachineConstant* machine = New<StateMachineConstant>(a);
    machine->m_SynchronizedLayerCount = 1;
    SetPointerRun(a, machine->m_StateConstantCount, machine->m_StateConstantArray, records);

    LayerConstant* layer = New<LayerConstant>(a);
    layer->m_DefaultWeight = 1.0f;
    layer->m_SkeletonMask.Set(New<SkeletonMask>(a));
    ControllerConstant* root = New<ControllerConstant>(a);
    SetPointers(a, root->m_LayerCount, root->m_LayerArray, {layer});
    SetPointers(a, root->m_StateMachineCount, root->m_StateMachineArray, {machine});

    ValueArrayConstant* table = New<ValueArrayConstant>(a);
    // The order of values has to match the indices handed out above, since each entry finds its
    // default in the typed arrays by index.
    SetRun(a, table->m_Count, table->m_ValueArray, values);
    ValueArray* defaults = New<ValueArray>(a);
    SetRun(a, defaults->m_FloatCount, defaults->m_FloatValues, floats);
    SetRun(a, defaults->m_IntCount, defaults->m_IntValues, ints);
    SetRun(a, defaults->m_BoolCount, defaults->m_BoolValues, bools);
    root->m_Values.Set(table);
    root->m_DefaultValues.Set(defaults);
    controller.SetControllerConstant(root, 0);
    controller.AwakeFromLoad(0);
}
} // namespace NamedControllerFixture
