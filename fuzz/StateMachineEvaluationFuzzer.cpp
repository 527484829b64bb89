// Reads arbitrary bytes into an animator controller through the binary or
// the tolerant reader; a controller whose constant passes its load-time
// check then plays a few frames: every state machine evaluated with
// parameters drawn from a hash of the input (floats, ints, bools and
// triggers), its blend trees weighing their leaves, its selectors telling a
// behaviour player, its triggers consumed and reset between frames.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order; the data follows.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/StateMachineBehaviourPlayer.h"
#include "Modules/Animation/kinora/ControllerMemory.h"
#include "Modules/Animation/kinora/StateMachine.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
using namespace kinora;

// Play stores its sum here. The write is volatile, so the compiler has to keep it and the reads of
// machine state that feed it.
volatile uint64_t gSink = 0;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    return true;
}

// Lets every message through and has no behaviours.
class OpenSender final : public IStateMachineBehaviourSender
{
public:
    // With no behaviours to report, the player gets an empty list and a null description for every
    // index. The list is a member because it is returned by reference, so it lives as long as the
    // sender.
    bool CanSendMessages() const override { return true; }
    bool HasBehaviours() const override { return false; }
    const dynamic_array<PPtr<KavexBehaviour>>& GetBehaviours() const override { return m_Behaviours; }
    const StateMachineBehaviourVectorDescription* GetBehaviourVectorDescription(int32_t) const override { return nullptr; }

private:
    dynamic_array<PPtr<KavexBehaviour>> m_Behaviours{kMemAnimation};
};

// One xorshift step, changing the caller's state and returning it: state 1 becomes 8193, then
// 8257, then 1082269761. Zero maps to zero forever, so the state must start nonzero; a nonzero
// state never reaches zero.
uint64_t Next(uint64_t& state)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

void RandomParameters(ValueArray& values, uint64_t& state)
{
    // The remainder is 0 to 4000, so floats run from -2.0 to 2.0 in steps of 0.001: a remainder of
    // 2500 gives 0.5.
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        values.m_FloatValues[i] = float(int32_t(Next(state) % 4001) - 2000) / 1000.0f;
    // Ints run from -3 to 3, a range small enough that values often recur between frames.
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
        values.m_IntValues[i] = int32_t(Next(state) % 7) - 3;
    for (uint32_t i = 0; i < values.m_BoolCount; ++i)
        values.m_BoolValues[i] = (Next(state) & 1) != 0;
}

// Nothing random enters besides the seed, so the same constant, clip count and seed draw the same
// parameters again.
void Play(const ControllerConstant& constant, uint32_t clipCount, uint64_t seed)
{
    memory::HeapAllocator heap(kMemAnimation);
    ControllerMemory* memory = CreateControllerMemory(constant, heap);
    ControllerWorkspace* workspace = CreateControllerWorkspace(constant, heap);
    ControllerPlayback* playback = CreateControllerPlayback(constant, heap);
    // RandomParameters dereferences the values, so a null there skips the frames as well. The
    // destroy calls stand outside this block and run either way.
    if (memory && workspace && playback && !memory->m_Values.IsNull())
    {
        OpenSender sender;
        StateMachineBehaviourPlayer player(&sender);
        std::vector<float> lengths(clipCount, 1.0f);
        // Setting the lowest bit keeps the generator's state from being zero: seed 6 starts as 7,
        // seed 0 as 1.
        uint64_t state = seed | 1;
        uint64_t sum = 0;
        for (uint32_t frame = 0; frame < 4; ++frame)
        {
            RandomParameters(*memory->m_Values, state);
            for (uint32_t m = 0; m < constant.m_StateMachineCount; ++m)
            {
                StateMachineInput input;
                // A step of 0 to 0.495 seconds, drawn per machine, so machines in one frame may
                // advance by different times and a step may be zero.
                input.m_DeltaTime = float(Next(state) % 100) / 200.0f;
                input.m_ClipLengths = lengths.data();
                input.m_ClipCount = clipCount;
                input.m_Values = memory->m_Values.Get();
                input.m_MotionSetTimingWeights = workspace->m_MotionSetTimingWeights;
                // The weights array belongs to the workspace and is shared by all machines, so it
                // is filled anew before each of them runs.
                for (uint32_t w = 0; w < workspace->m_MotionSetTimingWeightCount; ++w)
                    workspace->m_MotionSetTimingWeights[w] = w == 0 ? 1.0f : 0.5f;
                // Machines can outnumber layers, so the slot wraps: with two layers, machines 0, 1
                // and 2 use slots 0, 1 and 0. With no layers the pointer is null, which also
                // avoids a remainder by zero.
                input.m_GotoStateInfo = playback->m_LayerCount ? &playback->m_GotoStateInfos[m % playback->m_LayerCount] : nullptr;
                input.m_UpdateStage = frame == 0 ? 1 : 2;
                input.m_BehaviourPlayer = &player;
                StateMachineMemory& machine = *memory->m_StateMachineMemory[m];
                const StateMachineConstant& machineConstant = *constant.m_StateMachineArray[m];
                // Frame 0 sets up the machine's memory; the three later frames evaluate from what
                // the frame before left in it.
                if (frame == 0)
                    InitializeStateMachine(machineConstant, input, *workspace->m_StateMachineOutputs[m], machine, *workspace->m_StateMachineWorkspaces[m]);
                else
                    EvaluateStateMachine(machineConstant, input, *workspace->m_StateMachineOutputs[m], machine, *workspace->m_StateMachineWorkspaces[m]);
                // The progress enters as a comparison, not as a converted float: a NaN compares
                // false and adds 0.
                sum += machine.m_CurrentState + machine.m_NextState + uint64_t(machine.m_TransitionProgress >= 1.0f);
            }
            // The consumed triggers go back to false once every machine of the frame ran.
            for (uint32_t i = 0; i < workspace->m_ConsumedTriggerCount; ++i)
                if (workspace->m_ConsumedTriggers[i] && i < memory->m_Values->m_BoolCount)
                {
                    memory->m_Values->m_BoolValues[i] = false;
                    // Without clearing the flag, the next frame would reset this bool again even
                    // if no machine had consumed it.
                    workspace->m_ConsumedTriggers[i] = 0;
                }
        }
        gSink = sum;
    }
    // Released in the reverse order of creation, through the heap that made them.
    DestroyControllerPlayback(playback, heap);
    DestroyControllerWorkspace(workspace, heap);
    DestroyControllerMemory(memory, heap);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both statics are set up on the first call only and in this order, since building the tree
    // creates an AnimatorController and so needs the object model started.
    static const bool sStarted = Start();
    static const TypeTree* sTree = BuildRunningTypeTreeOfClass<AnimatorController>();
    if (!sStarted || size < 1)
        return 0;
    const uint8_t selector = data[0];
    // ReadFuzzedBytes masks this flag out for the binary reader, so bit 1 counts only along with
    // bit 0: selector 3 swaps bytes, selector 2 does not.
    const uint32_t options = (selector & 2) ? uint32_t(kSwapEndianness) : 0u;
    AnimatorController* controller = NewRegisteredObject<AnimatorController>();
    ReadFuzzedObject(*controller, *sTree, (selector & 1) != 0, options, data + 1, size - 1);
    controller->AwakeFromLoad(0);
    if (const ControllerConstant* constant = controller->GetControllerConstant(true))
    {
        // The hash covers the selector byte too, so the same data under another selector usually
        // plays with other parameters. The multiplication wraps modulo 2^64.
        uint64_t seed = 1469598103934665603ull;
        for (size_t i = 0; i < size; ++i)
            seed = (seed ^ data[i]) * 1099511628211ull;
        Play(*constant, uint32_t(controller->GetAnimationClips().size()), seed);
    }
    // The constant was obtained from the controller, so the controller is destroyed only after
    // Play has returned.
    DestroySingleObject(controller);
    return 0;
}
