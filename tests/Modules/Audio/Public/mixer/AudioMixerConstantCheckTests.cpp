// The rules a constant keeps before a runtime is built on it: each broken
// rule is named in one error, and the sample mixer keeps them all.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Modules/Audio/Public/mixer/AudioMixerConstantCheck.h"
#include "tests/Modules/Audio/Public/mixer/MixerConstantTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace AudioMixerConstantCheckTests
{
using namespace audio::mixer;
using namespace MixerConstantTestSupport;

// The baseline for the broken cases below: since the unchanged sample passes without a log entry,
// a failure there comes from the one field that was changed.
TEST(AudioMixerConstantCheck, TheSampleMixerKeepsEveryRule)
{
    ConstantHolder holder;
    Read(holder, SampleMixerBytes().bytes);
    ScopedLogCapture capture;
    EXPECT_TRUE(CheckMixerConstant(*holder.constant));
    EXPECT_EQ(capture.Count(), 0u);
}

// Each case reads the sample afresh, breaks one field and expects the check to fail with exactly
// one message. A check that went on after the first broken rule could log more than one.
TEST(AudioMixerConstantCheck, EachBrokenRuleIsNamedInOneError)
{
    // Shared by the five cases that break a parameter index. The sample has four parameters, so 4
    // is the first index out of range.
    const char* kParameterRule = "every parameter index lies below the parameter count";
    // breakIt changes a constant that was valid until then; rule is the text expected after the
    // fixed start of the message.
    struct Case
    {
        std::function<void(AudioMixerConstant&)> breakIt;
        const char* rule;
    };
    // The sample has two groups and two effects, so index 2 is the first one out of range for
    // either. Group 1 with parent 2 fails on the range, while group 1 with parent 1 is in range
    // but is its own parent and never leads to the root. The snapshot with 3 values falls one
    // short of the four parameters, and 0 side-chain buffers are too few for the one effect that
    // reads such a buffer.
    const std::vector<Case> cases = {
        {[](AudioMixerConstant& c) { c.numGroups = 0; }, "a mixer has at least one group"},
        {[](AudioMixerConstant& c) { c.numSnapshots = 0; }, "a mixer has at least one snapshot"},
        {[](AudioMixerConstant& c) { c.groups[0].parentConstantIndex = 1; }, "group 0 is the root"},
        {[](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 2; }, "every group's parent index lies below the group count and leads to the root"},
        {[](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 1; }, "every group's parent index lies below the group count and leads to the root"},
        {[](AudioMixerConstant& c) { c.effects[1].type = 0; }, "no effect has type 0"},
        {[](AudioMixerConstant& c) { c.effects[1].groupConstantIndex = 2; }, "every effect's group index lies below the group count"},
        {[](AudioMixerConstant& c) { c.effects[0].sendTargetEffectIndex = 2; }, "every send target and previous effect index is none or below the effect count"},
        {[](AudioMixerConstant& c) { c.effects[1].prevEffectIndex = 5; }, "every send target and previous effect index is none or below the effect count"},
        {[](AudioMixerConstant& c) { c.groups[1].volumeIndex = 4; }, kParameterRule},
        {[](AudioMixerConstant& c) { c.effects[0].wetMixLevelIndex = 4; }, kParameterRule},
        {[](AudioMixerConstant& c) { c.effects[1].parameterIndices[1] = 9; }, kParameterRule},
        {[](AudioMixerConstant& c) { c.snapshots[0].transitionIndices[0] = 4; }, kParameterRule},
        {[](AudioMixerConstant& c) { c.exposedParameterIndices[0] = 4; }, kParameterRule},
        {[](AudioMixerConstant& c) { c.snapshots[1].numValues = 3; }, "every snapshot has one value per parameter"},
        {[](AudioMixerConstant& c) { c.numSideChainBuffers = 0; }, "the effects that read a side-chain buffer are no more than the side-chain buffers"},
    };
    for (const Case& c : cases)
    {
        ConstantHolder holder;
        Read(holder, SampleMixerBytes().bytes);
        AudioMixerConstant& constant = *holder.constant;
        // Saved before the break because the cases overwrite these counts in place, while the
        // arrays behind them keep their size.
        const uint32_t groups = constant.numGroups;
        const uint32_t snapshots = constant.numSnapshots;
        const uint32_t values = constant.snapshots[1].numValues;
        c.breakIt(constant);
        // Started after the read, so the count below covers the messages of the check alone.
        ScopedLogCapture capture;
        EXPECT_FALSE(CheckMixerConstant(constant)) << c.rule;
        ASSERT_EQ(capture.Count(), 1u) << c.rule;
        // The whole message is compared, so a change to the wording of a rule has to be made in
        // the table as well.
        EXPECT_EQ(capture.Entry(0).message, std::string("AudioMixer constant breaks a rule of the runtime: ") + c.rule);
        // Counts restored so that release walks what was allocated.
        constant.numGroups = groups;
        constant.numSnapshots = snapshots;
        constant.snapshots[1].numValues = values;
    }
}
} // namespace AudioMixerConstantCheckTests
