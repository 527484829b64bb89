// The optional particle channels the settings create, and the copy and clear
// of every channel present.
#include <gtest/gtest.h>
#include <functional>
#include "Modules/ParticleSystem/ParticleSystemChannels.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleSystemChannelsTests
{
// One row of the rule table. The test applies need to fresh needs, runs EnsureParticleChannels,
// and then asks created whether the particles came out as the rule says.
struct ChannelRuleCase
{
    const char* rule;
    // Starts from default-constructed needs, so a row names just the switches its rule depends on.
    std::function<void(ParticleChannelNeeds&)> need;
    // Looks at two particles after the channels were ensured. A row may also demand that a channel
    // is absent, as the ribbon trails row does.
    std::function<bool(const ParticleSystemParticles&)> created;
};

TEST(ParticleChannels, EachRuleCreatesItsChannelsAndNothingWithoutIt)
{
    // The rows pair flags with the storage they lead to, and several check the fill value too: a
    // speed modifier starts at 1, a rotational speed at 0. Noise streams without noise, and trails
    // that are not per particle, must create nothing.
    const ChannelRuleCase cases[] = {
        {"mesh render mode: axis", [](ParticleChannelNeeds& n) { n.meshRenderMode = true; },
         [](const ParticleSystemParticles& p) { return p.usesAxisOfRotation && p.axisOfRotation[1][0] == 1.0f; }},
        {"initial rotation3D", [](ParticleChannelNeeds& n) { n.initialEnabled = n.initialRotation3D = true; },
         [](const ParticleSystemParticles& p) { return p.uses3DRotation && p.rotation[0].size() == 2; }},
        {"initial size3D", [](ParticleChannelNeeds& n) { n.initialEnabled = n.initialSize3D = true; },
         [](const ParticleSystemParticles& p) { return p.uses3DSize && p.startSize[2][1] == p.startSize[0][1]; }},
        {"shape aligned to direction", [](ParticleChannelNeeds& n) { n.shapeAlignToDirection = true; },
         [](const ParticleSystemParticles& p) { return p.uses3DRotation; }},
        {"rotation with separate axes", [](ParticleChannelNeeds& n) { n.rotationEnabled = n.rotationSeparateAxes = true; },
         [](const ParticleSystemParticles& p) { return p.uses3DRotation && p.usesRotationalSpeed && p.rotationalSpeed[0].size() == 2; }},
        {"rotation by speed", [](ParticleChannelNeeds& n) { n.rotationBySpeedEnabled = true; },
         [](const ParticleSystemParticles& p) { return p.usesRotationalSpeed && !p.uses3DRotation && p.rotationalSpeed[2][1] == 0.0f; }},
        {"size with separate axes", [](ParticleChannelNeeds& n) { n.sizeEnabled = n.sizeSeparateAxes = true; },
         [](const ParticleSystemParticles& p) { return p.usesSize && p.uses3DSize && p.size[1].size() == 2; }},
        {"size by speed", [](ParticleChannelNeeds& n) { n.sizeBySpeedEnabled = true; },
         [](const ParticleSystemParticles& p) { return p.usesSize && !p.uses3DSize && p.size[0][0] == 0.0f; }},
        {"inherit velocity over a curve", [](ParticleChannelNeeds& n) { n.inheritVelocityOverLifetimeCurve = true; },
         [](const ParticleSystemParticles& p) { return p.usesEmitterVelocity && p.emitterVelocity[2][1] == 0.0f; }},
        {"noise with its streams and size", [](ParticleChannelNeeds& n) { n.noiseEnabled = n.noiseSumStream = n.noiseSizeAmount = true; },
         [](const ParticleSystemParticles& p) { return p.usesAccumulatedNoise && p.usesCurrentNoise && p.usesSize; }},
        {"noise streams without noise", [](ParticleChannelNeeds& n) { n.noiseSumStream = n.noiseImpulseStream = true; },
         [](const ParticleSystemParticles& p) { return !p.usesAccumulatedNoise && !p.usesCurrentNoise; }},
        {"variable speed modifier", [](ParticleChannelNeeds& n) { n.variableSpeedModifier = true; },
         [](const ParticleSystemParticles& p) { return p.usesSpeedModifier && p.speedModifier[1] == 1.0f; }},
        {"trails per particle", [](ParticleChannelNeeds& n) { n.trailsEnabled = n.trailsPerParticle = true; },
         [](const ParticleSystemParticles& p) { return p.usesTrails && p.trails.GetCapacity() >= 2; }},
        {"ribbon trails", [](ParticleChannelNeeds& n) { n.trailsEnabled = true; },
         [](const ParticleSystemParticles& p) { return !p.usesTrails; }},
        {"lights", [](ParticleChannelNeeds& n) { n.lightsEnabled = true; },
         [](const ParticleSystemParticles& p) { return p.usesLights && p.hasLight.size() == 1; }},
        {"custom data stream 1", [](ParticleChannelNeeds& n) { n.customDataEnabled = true, n.customDataModes[1] = 2; },
         [](const ParticleSystemParticles& p) { return !p.usesCustomData[0] && p.usesCustomData[1] && p.customData[1][3][1] == 0.0f; }},
        {"split sub-emitter ribbons", [](ParticleChannelNeeds& n) { n.trailsEnabled = n.trailsSplitRibbons = true; },
         [](const ParticleSystemParticles& p) { return p.usesRibbonSplitId && p.ribbonSplitId.size() == 2; }},
    };
    for (const ChannelRuleCase& c : cases)
    {
        // Each row gets its own particles. A flag left on by an earlier row, such as usesTrails,
        // would fail a later row that expects it off.
        ParticleSystemParticles particles(kMemTempAlloc);
        // The two slots exist before the channels do, so a new channel has to be sized and filled
        // for particles already there. The checks that read index 1 rely on this.
        particles.Resize(2);
        // Gives particle 1 an x size of 3. The size3D row compares its z size with this value, so
        // filling z with zero would fail while copying x passes.
        particles.startSize[0][1] = 3.0f;
        ParticleSystemState state(kMemTempAlloc);
        ParticleChannelNeeds needs;
        c.need(needs);
        EnsureParticleChannels(particles, state, needs);
        EXPECT_TRUE(c.created(particles)) << c.rule;
    }
}

// Asks for 3D size and rotation once, then drops the request. The keep flags in the state decide
// whether the second call turns the two channels off again.
TEST(ParticleChannels, ThreeDimensionalSizeAndRotationGoWhenNoLongerAskedForUnlessKept)
{
    for (const bool keep : {false, true})
    {
        ParticleSystemParticles particles(kMemTempAlloc);
        ParticleSystemState state(kMemTempAlloc);
        state.keep3DSize = keep;
        state.keep3DRotation = keep;
        ParticleChannelNeeds needs;
        needs.initialEnabled = needs.initialSize3D = needs.initialRotation3D = true;
        EnsureParticleChannels(particles, state, needs);
        // initialEnabled stays on, so the lost 3D requests are the one difference between the two
        // calls.
        needs.initialSize3D = needs.initialRotation3D = false;
        EnsureParticleChannels(particles, state, needs);
        EXPECT_EQ(particles.uses3DSize, keep);
        EXPECT_EQ(particles.uses3DRotation, keep);
        // Holds for both values of keep: turning uses3DSize off is a change of flag and does not
        // release the y and z start sizes.
        EXPECT_TRUE(particles.hasStartSizeYZ) << "storage stays";
    }
}

TEST(ParticleChannels, ThreeDimensionalRotationAddsTheOtherSpeedsAtZero)
{
    ParticleSystemParticles particles(kMemTempAlloc);
    particles.Resize(3);
    // With 2D rotation the speed lives in index 2, the z axis. The x and y speeds are added by
    // SetUses3DRotation below.
    particles.SetUsesRotationalSpeed();
    // A marker on the middle particle, to show that adding the other axes leaves the existing z
    // speeds alone.
    particles.rotationalSpeed[2][1] = 4.0f;
    particles.SetUses3DRotation();
    // An assertion that stops the test, because the loop below would otherwise index an array that
    // was never sized.
    ASSERT_EQ(particles.rotationalSpeed[0].size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(particles.rotationalSpeed[0][i], 0.0f);
        EXPECT_EQ(particles.rotationalSpeed[1][i], 0.0f);
        EXPECT_EQ(particles.rotation[0][i], 0.0f);
    }
    EXPECT_EQ(particles.rotationalSpeed[2][1], 4.0f);
}

// Every channel, bit, trail and list switched on.
void SwitchEverythingOn(ParticleSystemParticles& p)
{
    p.SetUsesAxisOfRotation();
    p.SetUsesRotationalSpeed();
    // Rotational speed is already on at this point, so this call also has to add its x and y
    // arrays, which ParticleArrays lists.
    p.SetUses3DRotation();
    p.SetUsesSize();
    p.SetUses3DSize();
    p.SetUsesEmitterVelocity();
    p.SetUsesAccumulatedNoise();
    p.SetUsesCurrentNoise();
    p.SetUsesSpeedModifier();
    p.SetUsesRibbonSplitId();
    p.SetUsesCustomData(0);
    p.SetUsesCustomData(1);
    p.SetUsesMeshIndex();
    p.SetUsesLights();
    p.SetUsesInsideBits(true);
    p.SetUsesTrails(true);
    // ParticleArrays takes the addresses of accumulators 0 and 1, so two are set up here.
    p.SetNumEmitAccumulators(2);
}

// Each 4-byte array of the particle, in one list.
std::vector<const void*> ParticleArrays(ParticleSystemParticles& p)
{
    // Holds addresses inside p, not copies, so the list is usable only while p is alive and its
    // arrays stay where they are.
    std::vector<const void*> arrays;
    // The braces turn each member array into a pointer to its first element, so group[a] is the
    // particle's own x, y or z array.
    for (auto* group : {p.position, p.velocity, p.animatedVelocity, p.emitterVelocity, p.axisOfRotation, p.rotation, p.rotationalSpeed,
                        p.startSize, p.size, p.accumulatedNoise, p.currentNoise})
        for (int a = 0; a < 3; ++a)
            arrays.push_back(&group[a]);
    for (auto& stream : p.customData)
        for (auto& channel : stream)
            arrays.push_back(&channel);
    for (auto* single : {&p.agePercent, &p.invStartLifetime, &p.speedModifier, &p.emitAccumulator[0], &p.emitAccumulator[1]})
        arrays.push_back(single);
    return arrays;
}

// Fills slot 2, copies it to slot 0 and compares, then clears and looks for anything left over.
// One list of addresses serves all three passes.
TEST(ParticleChannels, CopyParticleCarriesEveryPresentChannelAndClearEmptiesAll)
{
    ParticleSystemParticles p(kMemTempAlloc);
    p.Resize(3);
    SwitchEverythingOn(p);
    // Gathered after everything is switched on. The order of the list matters, since the values
    // written and the values expected are both counted along it.
    const std::vector<const void*> arrays = ParticleArrays(p);
    // Each array gets a different number: position x, y and z get 1, 2 and 3, velocity x gets 4. A
    // copy that mixed up two arrays would therefore show.
    float value = 1.0f;
    for (const void* a : arrays)
        (*static_cast<ParticleSystemParticles::Channel*>(const_cast<void*>(a)))[2] = value++;
    p.color[2] = 0x11223344u;
    p.randomSeed[2] = 77u;
    p.ribbonSplitId[2] = 5u;
    p.meshIndex[2] = 6;
    // Light and inside flags are packed one bit per particle, so particle 2 is bit 2 of word 0.
    p.hasLight[0] = 1u << 2;
    p.insideBits[0] = 1u << 2;
    // The point is stored at physical index 1 and the trail starts there with a count of 1, so
    // logical point 0 of particle 2 is this one.
    p.trails.At(2, 1) = ParticleTrailPoint{9.0f, 8.0f, 7.0f, 6.0f};
    p.trails.Starts()[2] = 1;
    p.trails.Counts()[2] = 1;

    // The destination comes first: slot 2 is copied over slot 0.
    p.CopyParticle(0, 2);
    value = 1.0f;
    for (const void* a : arrays)
        EXPECT_EQ((*static_cast<const ParticleSystemParticles::Channel*>(a))[0], value++);
    EXPECT_EQ(p.color[0], 0x11223344u);
    EXPECT_EQ(p.randomSeed[0], 77u);
    EXPECT_EQ(p.ribbonSplitId[0], 5u);
    EXPECT_EQ(p.meshIndex[0], 6);
    // Masked to bit 0, because the source particle's bit 2 lives in the same word.
    EXPECT_EQ(p.hasLight[0] & 1u, 1u);
    EXPECT_EQ(p.insideBits[0] & 1u, 1u);
    EXPECT_EQ(p.trails.Counts()[0], 1u);
    // Read by logical index, so the check holds wherever the copy places the trail's first point.
    EXPECT_EQ(p.trails.Logical(0, 0).x, 9.0f);

    ParticleSystemState state(kMemTempAlloc);
    // Values other than the cleared ones, so that the reset below can be seen.
    state.ringBufferIndex = 2;
    state.cullTime = 4.0;
    state.stopTime = 5.0;
    state.emissionBatches.resize_zeroed(1);
    p.triggerLists[3].push_back(1);
    ClearParticles(p, state);
    EXPECT_EQ(p.count, 0);
    for (const void* a : arrays)
        EXPECT_TRUE(static_cast<const ParticleSystemParticles::Channel*>(a)->empty());
    EXPECT_TRUE(p.triggerLists[3].empty());
    // Accepts either an emptied bit array or one that kept its size with the bits at zero.
    EXPECT_EQ(p.insideBits.size() > 0 ? p.insideBits[0] : 0u, 0u);
    EXPECT_TRUE(state.emissionBatches.empty());
    EXPECT_EQ(state.ringBufferIndex, 0);
    EXPECT_EQ(state.cullTime, 0.0);
    EXPECT_EQ(state.stopTime, 0.0);

    // Slot 0 held a copied trail and custom data before the clear. Growing again must give it an
    // empty trail and zeros, not the old contents.
    p.Resize(1);
    EXPECT_EQ(p.trails.Counts()[0], 0u) << "a new slot's trail is empty";
    EXPECT_EQ(p.customData[1][2][0], 0.0f);
}
} // namespace ParticleSystemChannelsTests
