// The plug-in effect bridge: descriptions copied from definitions with
// their names cut to fit, the bridge's answers, side-chain clearing around
// processing, the registry's refresh and the spatializer lookups.
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "tests/Modules/Audio/Public/AudioEffectTestDefinitions.h"
#include "Modules/Audio/Public/AudioHostState.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSystem.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"

namespace AudioEffectInternalTests
{
// Effect definitions pass through three stages here: a lister offers them, AudioEffectInternal
// copies each into a kit description, and CreateDSP makes a running kit DSP whose callbacks go
// through the bridge. The tests check each stage from its far side, by the copied fields, the kit
// result codes or the mixed buffers. Tests that need registered effects fill gListedTestEffects,
// which the fixture empties and hooks up before Awake; the others build an effect straight from a
// definition. SideChainProcess reports what it saw through a global, since a plain callback has no
// other way back to the test.
int32_t FailingReset(AudioEffectState*)
{
    return 5;
}

// Starts at -1, which no step expects, so a callback that never ran cannot pass for one that saw 0
// or 3.
float gSideChainSeen = -1.0f;
int32_t SideChainProcess(AudioEffectState* state, float* in, float* out, uint32_t length, int32_t inChannels, int32_t)
{
    gSideChainSeen = state->sideChainBuffer[0];
    // Written after the read: the 7 is still there afterwards only if the bridge did not clear the
    // buffer once processing was done.
    state->sideChainBuffer[0] = 7.0f;
    std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(inChannels));
    return 0;
}

// Asking for the registered effects is itself what picks up a changed list, so a test only assigns
// gListedTestEffects and calls this again. The names are copied into strings because the next call
// may drop the effects they came from.
std::vector<std::string> RegisteredNames()
{
    int32_t count = 0;
    AudioEffectInternal** effects = AudioEffectInternal::GetRegisteredEffects(&count);
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i)
        names.push_back(effects[i]->GetDefinition().name);
    return names;
}

class AudioEffectBridgeTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        // The list is a global and a test may end with entries in it, so it is emptied before the
        // lister can offer them to this one.
        gListedTestEffects.clear();
        RegisterAudioEffectDefinitionLister(&ListTestEffectDefinitions);
        Awake();
        ASSERT_NE(Manager().GetKitSystem(), nullptr);
    }
    void TearDown() override
    {
        UnregisterAudioEffectDefinitionLister(&ListTestEffectDefinitions);
        AudioManagerTest::TearDown();
    }
};

TEST_F(AudioEffectBridgeTest, NamesAreCutToFitInBothCopiesAndNoParametersMeanNoArray)
{
    AudioEffectDefinition definition = TestEffectDefinition("");
    // Fills the array to its last byte, leaving no terminator. The copies must cut one character
    // to make room for it, hence 31 characters here and 15 for the parameter's name and unit.
    std::memset(definition.name, 'n', sizeof(definition.name));
    AudioEffectParameterDefinition parameter{};
    std::memset(parameter.name, 'p', sizeof(parameter.name));
    std::memset(parameter.unit, 'u', sizeof(parameter.unit));
    parameter.description = "gain of the effect";
    parameter.min = -1.0f;
    parameter.max = 2.0f;
    parameter.defaultValue = 0.5f;
    definition.numParameters = 1;
    definition.paramDefs = &parameter;
    const AudioEffectInternal effect(definition);
    EXPECT_EQ(std::string(effect.GetKitDescription().name), std::string(31, 'n'));
    EXPECT_EQ(std::string(effect.GetDefinition().name), std::string(31, 'n'));
    const KitDSPParameterDescription& kit = effect.GetKitParameters()[0];
    EXPECT_EQ(std::string(kit.name), std::string(15, 'p'));
    EXPECT_EQ(std::string(kit.label), std::string(15, 'u'));
    EXPECT_STREQ(kit.description, "gain of the effect");
    EXPECT_NE(kit.description, parameter.description) << "the text is the description's own copy";
    EXPECT_EQ(kit.min, -1.0f);
    EXPECT_EQ(kit.max, 2.0f);
    EXPECT_EQ(kit.defaultValue, 0.5f);
    // The definition passed in points at a local of the caller, so the effect must keep a
    // parameter array of its own.
    EXPECT_NE(effect.GetDefinition().paramDefs, &parameter);

    const AudioEffectInternal bare(TestEffectDefinition("bare"));
    EXPECT_EQ(bare.GetKitParameters(), nullptr);
    EXPECT_EQ(bare.GetKitDescription().numParameters, 0);
}

TEST_F(AudioEffectBridgeTest, TheBridgeAnswersMissingStateFailingAndMissingCallbacks)
{
    AudioEffectDefinition failing = TestEffectDefinition("failing");
    failing.reset = &FailingReset;
    AudioEffectInternal failingEffect(failing);
    AudioEffectInternal quietEffect(TestEffectDefinition("quiet"));
    KitSystem* system = Manager().GetKitSystem();
    KitDSP* failingDSP = failingEffect.CreateDSP(system, nullptr, nullptr, nullptr, nullptr);
    KitDSP* quietDSP = quietEffect.CreateDSP(system, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(failingDSP, nullptr);
    ASSERT_NE(quietDSP, nullptr);
    // The callback's own 5 does not reach the kit: a non-zero answer becomes kKitErrUnsupported.
    // The quiet effect has a null reset, which counts as success.
    EXPECT_EQ(failingDSP->Reset(), kKitErrUnsupported);
    EXPECT_EQ(quietDSP->Reset(), kKitOK);
    void* state = nullptr;
    quietDSP->GetUserData(&state);
    // Takes the state away to reach the missing-state answer. It is put back below, so the DSP is
    // released as it was made.
    quietDSP->SetUserData(nullptr);
    EXPECT_EQ(quietDSP->Reset(), kKitErrInvalidHandle);
    quietDSP->SetUserData(state);
    EXPECT_EQ(static_cast<AudioEffectState*>(state)->hostAPIVersion, 0x10402u);
    EXPECT_EQ(static_cast<AudioEffectState*>(state)->structSize, 80u);
    // The address is compared, so the effect sees the live host state and not a snapshot of it.
    EXPECT_EQ(static_cast<AudioEffectState*>(state)->internal, &gAudioHostState);
    failingDSP->Release();
    quietDSP->Release();
}

// The effect is a side-chain target, and each step puts 3 in the buffer before mixing. In
// consecutive blocks the callback sees that 3 and the bridge clears the buffer afterwards, leaving
// 0. When the tick has jumped, the content counts as stale: it is cleared first, the callback sees
// 0, and the 7 it writes stays.
TEST_F(AudioEffectBridgeTest, TheSideChainIsClearedBeforeProcessingAfterAGapElseAfter)
{
    AudioEffectDefinition definition = TestEffectDefinition("sidechain", kAudioEffectFlagSideChainTarget);
    definition.process = &SideChainProcess;
    AudioEffectInternal effect(definition);
    std::vector<float> sideChain(1024 * 2, 0.0f);
    KitSystem* system = Manager().GetKitSystem();
    KitDSP* dsp = effect.CreateDSP(system, nullptr, sideChain.data(), nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    // MixBlock only reaches the callback if the DSP sits in a group's chain.
    ASSERT_EQ(Manager().GetChannelGroup_FX_UseVolume()->AddDSP(dsp, nullptr), kKitOK);
    std::vector<float> block(1024 * 2);
    const struct
    {
        const char* name;
        uint64_t gap;
        float seen;
        float after;
    } steps[] = {
        {"first block", 0, 3.0f, 0.0f},
        {"next block", 0, 3.0f, 0.0f},
        {"after a gap", 5000, 0.0f, 7.0f},
        {"next block again", 0, 3.0f, 0.0f},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Moves the host's tick on by more than the 1024 of one block, as if the effect had missed
        // several. Adding 0 leaves the blocks consecutive.
        gAudioHostState.dspTick.fetch_add(step.gap);
        sideChain[0] = 3.0f;
        system->MixBlock(block.data());
        EXPECT_EQ(gSideChainSeen, step.seen);
        EXPECT_EQ(sideChain[0], step.after);
    }
    // Released while the effect and the side-chain buffer it was made with are still in scope.
    dsp->Release();
}

TEST_F(AudioEffectBridgeTest, ARefreshDropsDefinitionsNoPluginListsWhileRunningInstancesKeepTheirs)
{
    gListedTestEffects = {TestEffectDefinition("A"), TestEffectDefinition("B"), TestEffectDefinition("C"), TestEffectDefinition("D")};
    EXPECT_EQ(RegisteredNames(), (std::vector<std::string>{"A", "B", "C", "D"}));
    int32_t count = 0;
    // Taken before the refresh that drops D. From then on the test reaches D only through the DSP
    // made from it, which has to keep the definition alive.
    AudioEffectInternal* d = AudioEffectInternal::GetRegisteredEffects(&count)[3];
    KitDSP* running = d->CreateDSP(Manager().GetKitSystem(), nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(running, nullptr);

    gListedTestEffects = {TestEffectDefinition("A"), TestEffectDefinition("B")};
    EXPECT_EQ(RegisteredNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(running->Reset(), kKitOK) << "the instance still reaches its definition";
    EXPECT_EQ(running->Release(), kKitOK);
    gListedTestEffects.clear();
    EXPECT_TRUE(RegisteredNames().empty());
}

TEST_F(AudioEffectBridgeTest, SpatializerAndAmbisonicLookupsMatchTheExactNameAndFlag)
{
    // SpatX is listed ahead of Spat, so a lookup that compared only the beginning of the name
    // would answer SpatX when asked for Spat.
    gListedTestEffects = {TestEffectDefinition("SpatX", kAudioEffectFlagSpatializer), TestEffectDefinition("Spat", kAudioEffectFlagSpatializer),
               TestEffectDefinition("Amb", kAudioEffectFlagAmbisonicDecoder), TestEffectDefinition("Plain")};
    const struct
    {
        const char* spatializer;
        const char* ambisonic;
        const char* foundSpatializer;
        const char* foundAmbisonic;
    } cases[] = {
        {"Spat", "Amb", "Spat", "Amb"}, {"Spa", "Am", nullptr, nullptr}, {"Plain", "Spat", nullptr, nullptr},
        {"", "", nullptr, nullptr},     {"SpatX", "Amb", "SpatX", "Amb"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.spatializer) + "/" + c.ambisonic);
        Manager().SetSpatializerPlugin(c.spatializer);
        Manager().SetAmbisonicDecoderPlugin(c.ambisonic);
        const AudioEffectInternal* spatializer = Manager().GetSpatializerDefinition();
        const AudioEffectInternal* ambisonic = Manager().GetAmbisonicDecoderDefinition(kAudioEffectFlagAmbisonicDecoder);
        if (c.foundSpatializer)
        {
            ASSERT_NE(spatializer, nullptr);
            EXPECT_STREQ(spatializer->GetDefinition().name, c.foundSpatializer);
        }
        else
            EXPECT_EQ(spatializer, nullptr);
        if (c.foundAmbisonic)
        {
            ASSERT_NE(ambisonic, nullptr);
            EXPECT_STREQ(ambisonic->GetDefinition().name, c.foundAmbisonic);
        }
        else
            EXPECT_EQ(ambisonic, nullptr);
    }
}
} // namespace AudioEffectInternalTests
