#pragma once
// Sends a controller's state and state machine messages to the behaviours
// attached to a state (or sub-state machine) on a layer: the script methods
// in cache slots 21 to 27, with the Animator, the state or path and the layer,
// and, when the method asks for it, the controller playable.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/dynamic_array.h"

class Animator;
class KavexBehaviour;
class ScriptingArguments;
struct AnimatorStateInfo;

// One bit each.
enum StateMachineMessage : int32_t
{
    kOnStateEnter = 1,
    kOnStateExit = 2,
    kOnStateUpdate = 4,
    kOnStateMove = 8,
    kOnStateIK = 16,
    kOnStateMachineEnter = 32,
    kOnStateMachineExit = 64,
};

// A state (or sub-state machine) id on a layer. Keys order by the id as an
// unsigned number, then by the layer as a signed one.
struct StateMachineBehaviourKey
{
    uint32_t m_ID = 0;
    int32_t m_Layer = -1;

    static const char* GetTypeString() { return "StateKey"; }
    static constexpr uint64_t kMinimumSerializedSize = 8;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
using StateKey = StateMachineBehaviourKey;

struct StateMachineBehaviourRange
{
    uint32_t m_Start = 0;
    uint32_t m_Count = 0;

    static const char* GetTypeString() { return "StateRange"; }
    static constexpr uint64_t kMinimumSerializedSize = 8;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
using StateRange = StateMachineBehaviourRange;

struct StateMachineBehaviourRangeEntry
{
    StateMachineBehaviourKey m_Key;
    StateMachineBehaviourRange m_Range;

    static const char* GetTypeString() { return "pair"; }
    static constexpr uint64_t kMinimumSerializedSize = 16;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// For one layer: the ranges sorted by key, and the behaviour list indices
// they cover. Stored sorted; reading keeps the stored order.
struct StateMachineBehaviourVectorDescription
{
    dynamic_array<StateMachineBehaviourRangeEntry> m_StateMachineBehaviourRanges{kMemAnimation};
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices{kMemAnimation};

    // Null when the key has no range.
    const StateMachineBehaviourRange* FindRange(const StateMachineBehaviourKey& key) const;

    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The controller playable as scripts receive it: its graph node's handle.
struct AnimatorControllerPlayableValue
{
    void* m_Handle = nullptr;
    uint32_t m_Version = 0;
};

// What the player dispatches for (the controller playable).
class IStateMachineBehaviourSender
{
public:
    // Checked before every behaviour: a behaviour may have torn the controller down.
    virtual bool CanSendMessages() const = 0;
    virtual bool HasBehaviours() const = 0;
    virtual const dynamic_array<PPtr<KavexBehaviour>>& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription* GetBehaviourVectorDescription(int32_t layer) const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

class StateMachineBehaviourPlayer
{
public:
    explicit StateMachineBehaviourPlayer(IStateMachineBehaviourSender* sender) : m_Sender(sender) {}

    void SetAnimator(Animator* animator) { m_Animator = animator; }
    void SetControllerPlayable(const AnimatorControllerPlayableValue& playable) { m_ControllerPlayable = playable; }

    // True when at least one method call finished without an exception.
    bool FireStateMessage(const AnimatorStateInfo& info, int32_t layer, int32_t message);
    bool FireStateMachineMessage(int32_t pathHash, int32_t layer, int32_t message);
    bool IsActive() const { return m_Sender && m_Sender->CanSendMessages(); }
    bool FireMessage(const StateMachineBehaviourKey& key, const ScriptingArguments& arguments, int32_t message, bool stateMessage);

private:
    Animator* m_Animator = nullptr;
    AnimatorControllerPlayableValue m_ControllerPlayable;
    IStateMachineBehaviourSender* m_Sender;
};
