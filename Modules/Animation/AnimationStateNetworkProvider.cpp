/*
 * Packs the enabled flag, weight and running time of a legacy Animation component's states into
 * flat records, and applies such records back. Writing and reading both go through Reachable,
 * which builds the states and caps the count, so the loops never index past the last state. A
 * record carries no name or ID: it belongs to the state at the same index, so both ends need the
 * same states in the same order.
 */
#include "Modules/Animation/AnimationStateNetworkProvider.h"
#include <cstring>
#include "Modules/Animation/Animation.h"
#include "Modules/Animation/AnimationState.h"
#include "Runtime/Core/Animation/AnimationStateNetworkProvider.h"

namespace
{
// The states of a component as a networking layer sees them: built first,
// then {enabled, weight, time} per state in the component's order. A count
// beyond the states there are reaches only those.
class AnimationStateNetworkProvider final : public IAnimationStateNetworkProvider
{
public:
    int32_t GetStateCount(Animation& animation) override
    {
        animation.BuildAnimationStates();
        return animation.GetStateCount();
    }

    void WriteStates(Animation& animation, uint8_t* buffer, int32_t count) override
    {
        const int32_t written = Reachable(animation, count);
        for (int32_t i = 0; i < written; ++i)
        {
            const AnimationState& state = *animation.GetStateAtIndex(i);
            uint8_t* record = buffer + i * kStateRecordSize;
            record[0] = state.IsEnabled() ? 1 : 0;
            const float weight = state.GetWeight();
            const float time = float(state.GetTime());
            // The flag takes byte 0, the weight starts at byte 4 and the time at byte 8;
            // ReadStates relies on the same offsets. memcpy puts no alignment demand on the
            // buffer.
            std::memcpy(record + 4, &weight, sizeof(weight));
            std::memcpy(record + 8, &time, sizeof(time));
        }
    }

    void ReadStates(Animation& animation, const uint8_t* buffer, int32_t count) override
    {
        const int32_t read = Reachable(animation, count);
        for (int32_t i = 0; i < read; ++i)
        {
            AnimationState& state = *animation.GetStateAtIndex(i);
            const uint8_t* record = buffer + i * kStateRecordSize;
            float weight = 0.0f;
            float time = 0.0f;
            std::memcpy(&weight, record + 4, sizeof(weight));
            std::memcpy(&time, record + 8, sizeof(time));
            state.SetEnabled(record[0] != 0);
            state.SetWeight(weight);
            state.SetTime(time);
        }
    }

private:
    // With 3 states, a count of 5 gives 3, while a count of -1 stays -1 and the callers' loops do
    // not run.
    static int32_t Reachable(Animation& animation, int32_t count)
    {
        animation.BuildAnimationStates();
        return count < animation.GetStateCount() ? count : animation.GetStateCount();
    }
};

AnimationStateNetworkProvider gNetworkProvider;
} // namespace

IAnimationStateNetworkProvider& GetAnimationStateNetworkProvider()
{
    return gNetworkProvider;
}
