#pragma once
// How a networking layer reads and writes the states of a legacy Animation
// component without linking the animation module: the module publishes one
// provider (SetIAnimationStateNetworkProvider) while it runs. A state travels
// as a 12-byte record, in the order of the component's states: byte 0 its
// enabled flag (0 or 1), bytes 1-3 left as found, a float weight at 4 and a
// float time at 8.
#include <cstdint>

class Animation;

class IAnimationStateNetworkProvider
{
public:
    static constexpr int32_t kStateRecordSize = 12;

    // The number of states, built first when needed.
    virtual int32_t GetStateCount(Animation& animation) = 0;
    // The first count states (at most the number there is) into the buffer,
    // which holds count records.
    virtual void WriteStates(Animation& animation, uint8_t* buffer, int32_t count) = 0;
    // The first count states from the buffer: enabled flag, weight, time.
    virtual void ReadStates(Animation& animation, const uint8_t* buffer, int32_t count) = 0;

protected:
    ~IAnimationStateNetworkProvider() = default;
};
