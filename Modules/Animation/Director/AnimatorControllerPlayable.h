#pragma once
// Runs one animator controller inside a playable graph. The playable builds
// a private sub-graph that mirrors the controller's layers (a layer mixer
// over one state machine mixer per layer, each over two blend tree states
// and a pose), keeps the controller's per-instance records, advances every
// state machine once per frame during the graph's prepare traversal and
// feeds the layer weights into its layer mixer. It answers the Animator's
// parameter, state and transition queries and records its play requests,
// and sends the controller's state machine behaviour messages.
#include <cstdint>
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Modules/Animation/AnimationModuleRecords.h"
#include "Modules/Animation/AnimatorParameterTypes.h"
#include "Modules/Animation/StateMachineBehaviourPlayer.h"
#include "Modules/Animation/kinora/AnimationClipEventInfo.h"
#include "Runtime/Containers/CoreString.h"

class AnimationLayerMixerPlayable;
class AnimationStateMachineMixerPlayable;
class RuntimeAnimatorController;
namespace kinora
{
struct ControllerConstant;
struct ControllerMemory;
struct ControllerPlayback;
struct ControllerWorkspace;
struct StateMachineMemory;
struct ValueArray;
class StateMachineMixer;
} // namespace kinora

// Which state of a layer a state query reports.
enum StateInfoIndex : int32_t
{
    kCurrentStateInfo = 0,
    kNextStateInfo = 1,
    kPreviousStateInfo = 2,
    kInterruptedStateInfo = 3,
};

class AnimatorControllerPlayable : public AnimationPlayable, public IStateMachineBehaviourSender
{
public:
    static constexpr AnimationNodeKind kNodeKind = kAnimationNodeController;

    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    // The records one controller instance changes while it plays.
    struct Memory
    {
        const kinora::ControllerConstant* m_Constant = nullptr;
        kinora::ControllerPlayback* m_Playback = nullptr;
        kinora::ControllerMemory* m_ControllerMemory = nullptr;
        kinora::ControllerWorkspace* m_Workspace = nullptr;
        // Seconds of each clip of the controller's clip table.
        dynamic_array<float> m_ClipLengths{kMemAnimation};
    };

    void PrepareFrame(const PlayableTraversalContext& context) override;
    Object* GetAsset() override;
    ScriptingClassPtr GetPlayableType() const override;
    bool IsPlayableOfType(ScriptingClassPtr klass) const override;
    // The private sub-graph, the behaviour copies and the records go first.
    void Cleanup() override;

    void EvaluateRootMotionPass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void EvaluatePosePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void GatherClips(dynamic_array<AnimationClip*>& clips) override;
    void SnapshotPass(const AnimationEvalConstant& constant, void* buffer) override;
    void GatherEventRanges(dynamic_array<AnimationClipEventInfo>& ranges, float weight) override;
    // This playable only: the private sub-graph holds no further controller.
    void GatherControllers(dynamic_array<AnimationPlayable*>& controllers) override;
    void LinkControllerUsers(UserListNode& node) override;
    void BindBuffers(const AnimationEvalConstant& constant) override;
    void UnbindBuffers() override;

    // Behaviour copies for this playable (shared ones are kept as they
    // are); true when the playable has behaviours.
    bool BuildBehaviours();
    void DestroyBehaviours();

    // Parameter access by id; the status says what happened.
    AnimatorParameterStatus GetFloat(uint32_t id, float& value) const;
    AnimatorParameterStatus SetFloat(uint32_t id, float value);
    AnimatorParameterStatus GetInteger(uint32_t id, int32_t& value) const;
    AnimatorParameterStatus SetInteger(uint32_t id, int32_t value);
    // Bool and trigger parameters.
    AnimatorParameterStatus GetBool(uint32_t id, bool& value) const;
    AnimatorParameterStatus SetBool(uint32_t id, bool value);
    AnimatorParameterStatus ResetTrigger(uint32_t id) { return SetBool(id, false); }
    AnimatorParameterStatus SetTrigger(uint32_t id) { return SetBool(id, true); }

    // The controller memory exists.
    bool IsValid() const { return m_Memory.m_ControllerMemory != nullptr; }
    bool HasBehaviours() const override { return !m_Behaviours.empty(); }
    const dynamic_array<PPtr<KavexBehaviour>>& GetBehaviours() const override { return m_Behaviours; }
    const StateMachineBehaviourVectorDescription* GetBehaviourVectorDescription(int32_t layer) const override;
    bool CanSendMessages() const override { return IsValid(); }

    // Nothing when unchanged; else the sub-graph and records are rebuilt
    // for the new controller and its behaviours made.
    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const { return m_Controller; }
    void Rebuild();
    // Runs every state machine for the frame, clears the consumed triggers
    // and updates the layer weights.
    void PrepareStateMachines(float deltaTime);
    // The playback's speed multiplier; ignored while invalid.
    void SetSpeedMultiplier(float speed);
    // After the first batch update: stage 1 becomes 2.
    void AdvanceStage();
    // The running states take their clips again from the controller's table.
    void RefreshClips();

    // Queries; an invalid playable answers 0, false or nothing.
    int32_t GetLayerCount() const;
    // Logs "Invalid Layer Index" for an index outside the layers.
    bool CheckLayerIndex(int32_t layer) const;
    bool IsInTransition(int32_t layer) const;
    bool GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const;
    bool GetTransitionInfo(int32_t layer, AnimatorTransitionInfo& info) const;
    dynamic_array<AnimatorControllerParameter> GetParameters() const;
    // Records a request the layer's next evaluation applies; layer -1 asks
    // for the layer that has the state.
    bool GotoState(int32_t layer, int32_t stateID, bool fixedDuration, float time, float transitionDuration, float transitionTime);
    bool Play(int32_t layer, int32_t stateID, float time, float transitionDuration, float transitionTime)
    {
        return GotoState(layer, stateID, false, time, transitionDuration, transitionTime);
    }

    const Memory& GetMemory() const { return m_Memory; }
    AnimationLayerMixerPlayable* GetLayerMixer() const { return m_LayerMixer; }
    // The state machine mixer of a state machine's motion set; null outside the table.
    AnimationStateMachineMixerPlayable* GetStateMachineMixer(uint32_t stateMachine, uint32_t motionSet) const;
    StateMachineBehaviourPlayer& GetBehaviourPlayer() { return m_BehaviourPlayer; }
    // Index of the Animator's float that drives each parameter (-1 for
    // none); empty while unbound.
    const dynamic_array<int32_t>& GetParameterCurveMap() const { return m_ParameterCurveMap; }

private:
    void DestroySubGraph();
    void ReleaseMemory();
    void BuildRecords();
    void UpdateLayerWeights();
    void FillTimingWeights(uint32_t stateMachine) const;
    // The layer of a state machine whose motion set is 0; -1 for none.
    int32_t OwningLayer(uint32_t stateMachine) const;
    const kinora::StateMachineMemory* LayerMemory(int32_t layer) const;
    // The value's index in the parameters; -1 when absent.
    int32_t FindParameter(uint32_t id) const;
    // The slot of a parameter of that type in its typed array (bool covers
    // triggers); a setter also refuses a curve-driven one.
    AnimatorParameterStatus FindSlot(uint32_t id, int32_t type, bool write, uint32_t& slot) const;
    bool CurveDriven(int32_t parameter) const;
    uint32_t MotionSetCount(uint32_t stateMachine) const;
    kinora::StateMachineMixer** MotionSetMixers(uint32_t stateMachine);

    RuntimeAnimatorController* m_Controller = nullptr;
    Memory m_Memory;
    dynamic_array<PPtr<KavexBehaviour>> m_Behaviours{kMemDynamicArray};
    StateMachineBehaviourPlayer m_BehaviourPlayer;
    dynamic_array<int32_t> m_ParameterCurveMap{kMemAnimation};
    kinora::ValueArray* m_CurveValues = nullptr;
    AnimationLayerMixerPlayable* m_LayerMixer = nullptr;
    // The mixers of every state machine by motion set, one run per state
    // machine; run i starts at m_MotionSetStarts[i] and ends at entry i + 1.
    dynamic_array<kinora::StateMachineMixer*> m_MotionSetMixers{kMemAnimation};
    dynamic_array<uint32_t> m_MotionSetStarts{kMemAnimation};
    uint8_t m_Bound = 0;
};
