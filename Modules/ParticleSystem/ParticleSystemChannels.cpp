// The storage operations of the particle buffers and the switches that
// create their optional channels.
#include <algorithm>
#include "Modules/ParticleSystem/ParticleSystemChannels.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Calls visit(array) for every per-particle array of 4-byte values present.
template <class Visit>
void ForEachPresentParticleArray(ParticleSystemParticles& p, Visit&& visit)
{
    // Reserve, Resize and CopyParticle all go through this walk, so a 4-byte channel left out here
    // would keep its old length and lose its values when particles move. Custom data, the light
    // and inside bits and the trails are not visited; those three methods handle them separately.
    for (int32_t a = 0; a < 3; ++a)
    {
        visit(p.position[a]);
        visit(p.velocity[a]);
        visit(p.animatedVelocity[a]);
        if (p.usesEmitterVelocity)
            visit(p.emitterVelocity[a]);
        if (p.usesAxisOfRotation)
            visit(p.axisOfRotation[a]);
        if (p.usesAccumulatedNoise)
            visit(p.accumulatedNoise[a]);
        if (p.usesCurrentNoise)
            visit(p.currentNoise[a]);
    }
    visit(p.rotation[2]);
    visit(p.startSize[0]);
    // The test is on the arrays' existence, not on uses3DRotation: EnsureParticleChannels may
    // clear that flag while the arrays remain, and they must stay as long as the others for when
    // it is set again.
    if (p.hasRotationXY)
    {
        visit(p.rotation[0]);
        visit(p.rotation[1]);
    }
    if (p.usesRotationalSpeed)
        visit(p.rotationalSpeed[2]);
    if (p.hasRotationalSpeedXY)
    {
        visit(p.rotationalSpeed[0]);
        visit(p.rotationalSpeed[1]);
    }
    if (p.hasStartSizeYZ)
    {
        visit(p.startSize[1]);
        visit(p.startSize[2]);
    }
    if (p.usesSize)
        visit(p.size[0]);
    if (p.hasSizeYZ)
    {
        visit(p.size[1]);
        visit(p.size[2]);
    }
    visit(p.color);
    visit(p.randomSeed);
    visit(p.agePercent);
    visit(p.invStartLifetime);
    if (p.usesSpeedModifier)
        visit(p.speedModifier);
    if (p.usesRibbonSplitId)
        visit(p.ribbonSplitId);
    if (p.usesMeshIndex)
        visit(p.meshIndex);
    for (int32_t i = 0; i < p.numEmitAccumulators; ++i)
        visit(p.emitAccumulator[i]);
}

size_t ParticleBitWords(size_t bits)
{
    // Rounds up to whole 32-bit words: 0 bits need 0 words, 32 need 1 and 33 need (33 + 31) / 32 =
    // 2.
    return (bits + 31) / 32;
}


// A new channel covers every slot, reserved to the buffers' capacity.
template <class Array, class Value>
void CreateParticleArray(Array& array, size_t capacity, size_t count, Value value)
{
    // The reserve has to happen here, because ParticleSystemParticles::Reserve returns early once
    // the capacity suffices and would not catch up a channel created later.
    array.reserve(capacity, true);
    array.resize_filled(count, value);
}
// A three-axis channel at 0, once.
void CreateParticleVector(ParticleSystemParticles::Channel (&channels)[3], bool& uses, size_t capacity, size_t count)
{
    if (uses)
        return;
    for (ParticleSystemParticles::Channel& channel : channels)
        CreateParticleArray(channel, capacity, count, 0.0f);
    uses = true;
}
} // namespace

bool GetParticleBit(const ParticleSystemParticles::BitArray& bits, size_t i)
{
    // Particle 37 is bit 5 of word 1. There is no range check, so i must lie within the words
    // allocated.
    return (bits[i / 32] >> (i % 32)) & 1u;
}

void SetParticleBit(ParticleSystemParticles::BitArray& bits, size_t i, bool on)
{
    const uint32_t mask = 1u << (i % 32);
    // The whole word is rewritten to change one bit, and the other 31 particles in it keep theirs.
    bits[i / 32] = on ? (bits[i / 32] | mask) : (bits[i / 32] & ~mask);
}

void ParticleSystemParticles::Reserve(size_t capacity)
{
    // Capacity only grows here; a smaller request changes nothing.
    if (GetCapacity() >= capacity)
        return;
    ForEachPresentParticleArray(*this, [capacity](auto& array) { array.reserve(capacity, true); });
    for (int32_t stream = 0; stream < 2; ++stream)
        if (usesCustomData[stream])
            for (Channel& channel : customData[stream])
                channel.reserve(capacity, true);
    // The light bits are sized to the capacity at once, while the inside bits only reserve and get
    // their length from the count in Resize. A capacity of 100 gives 4 words.
    if (usesLights)
        hasLight.resize_zeroed(ParticleBitWords(capacity));
    if (usesInsideBits)
        insideBits.reserve(ParticleBitWords(capacity), true);
    // Trail storage is recognised by its capacity, not by usesTrails, so it keeps pace even while
    // trails are switched off.
    if (trails.GetCapacity() > 0)
        trails.Resize(capacity, -1);
}

void ParticleSystemParticles::Resize(size_t newCount)
{
    const size_t oldCount = static_cast<size_t>(count);
    if (newCount > GetCapacity())
        Reserve(newCount);
    // New slots in these arrays hold no defined values after growth, so whoever adds particles
    // must write each channel present. Custom data below is filled with 0 instead.
    ForEachPresentParticleArray(*this, [newCount](auto& array) { array.resize_uninitialized(newCount); });
    for (int32_t stream = 0; stream < 2; ++stream)
        if (usesCustomData[stream])
            for (Channel& channel : customData[stream])
                channel.resize_filled(newCount, 0.0f);
    if (usesLights && hasLight.size() < ParticleBitWords(newCount))
        hasLight.resize_zeroed(ParticleBitWords(newCount));
    if (usesInsideBits)
        insideBits.resize_zeroed(ParticleBitWords(newCount));
    if (trails.GetCapacity() > 0)
    {
        // The trails can lag behind even when Reserve was not needed above, so their capacity is
        // checked on its own before the new slots are written.
        if (trails.GetCapacity() < newCount)
            trails.Resize(newCount, -1);
        const uint64_t k = trails.GetPointsPerParticle();
        for (size_t i = oldCount; i < newCount; ++i)
        {
            // A new particle starts with an empty trail whose head is the last point slot, 7 for 8
            // points per particle. With k at 0 the unsigned subtraction would wrap to a huge
            // index, hence the test. When shrinking, the loop has no turns.
            trails.Heads()[i] = k > 0 ? k - 1 : 0;
            trails.Starts()[i] = 0;
            trails.Counts()[i] = 0;
        }
    }
    count = static_cast<int32_t>(newCount);
}

void ParticleSystemParticles::CopyParticle(size_t destination, size_t source)
{
    if (destination == source)
        return;
    // Overwrites the destination and leaves both the source and the count as they are, so a caller
    // that removes a particle by moving another into its slot still has to call Resize.
    ForEachPresentParticleArray(*this, [destination, source](auto& array) { array[destination] = array[source]; });
    for (int32_t stream = 0; stream < 2; ++stream)
        if (usesCustomData[stream])
            for (Channel& channel : customData[stream])
                channel[destination] = channel[source];
    if (usesLights)
        SetParticleBit(hasLight, destination, GetParticleBit(hasLight, source));
    if (usesInsideBits)
        SetParticleBit(insideBits, destination, GetParticleBit(insideBits, source));
    // Trails have their own capacity, so both slots must lie inside it before the points are
    // copied.
    if (trails.GetCapacity() > std::max(destination, source))
        trails.CopyParticle(destination, source);
}

void ParticleSystemParticles::SetUsesAxisOfRotation()
{
    if (usesAxisOfRotation)
        return;
    // Length comes from position[0], which is present whatever the settings, so the new channel
    // matches the arrays it will be indexed alongside. Particles already alive get the axis (0, 1,
    // 0).
    const size_t slots = position[0].size();
    CreateParticleArray(axisOfRotation[0], GetCapacity(), slots, 0.0f);
    CreateParticleArray(axisOfRotation[1], GetCapacity(), slots, 1.0f);
    CreateParticleArray(axisOfRotation[2], GetCapacity(), slots, 0.0f);
    usesAxisOfRotation = true;
}

void ParticleSystemParticles::SetUsesRotationalSpeed()
{
    const size_t slots = position[0].size();
    if (!usesRotationalSpeed)
        CreateParticleArray(rotationalSpeed[2], GetCapacity(), slots, 0.0f);
    usesRotationalSpeed = true;
    // The x and y speeds exist only together with 3D rotation. Whichever of the two features comes
    // second creates them: this method when 3D rotation is already on, otherwise SetUses3DRotation
    // by calling back here.
    if (uses3DRotation && !hasRotationalSpeedXY)
    {
        CreateParticleArray(rotationalSpeed[0], GetCapacity(), slots, 0.0f);
        CreateParticleArray(rotationalSpeed[1], GetCapacity(), slots, 0.0f);
        hasRotationalSpeedXY = true;
    }
}

void ParticleSystemParticles::SetUses3DRotation()
{
    if (!hasRotationXY)
    {
        CreateParticleArray(rotation[0], GetCapacity(), position[0].size(), 0.0f);
        CreateParticleArray(rotation[1], GetCapacity(), position[0].size(), 0.0f);
        hasRotationXY = true;
    }
    // Must be set before the call below, which tests it to decide whether the x and y speeds are
    // needed.
    uses3DRotation = true;
    if (usesRotationalSpeed)
        SetUsesRotationalSpeed();
}

void ParticleSystemParticles::SetUses3DSize()
{
    const size_t slots = position[0].size();
    if (!hasStartSizeYZ)
    {
        for (int32_t a = 1; a < 3; ++a)
        {
            CreateParticleArray(startSize[a], GetCapacity(), 0, 0.0f);
            startSize[a].resize_uninitialized(slots);
            // Particles already alive keep their look: a start size of 2 becomes 2, 2, 2 instead
            // of collapsing to 0 on y and z. The copy writes every slot, so the arrays can be
            // sized uninitialized first.
            std::copy(startSize[0].begin(), startSize[0].begin() + slots, startSize[a].begin());
        }
        hasStartSizeYZ = true;
    }
    // The current size gets its y and z only if its x exists; when the size channel comes later,
    // SetUsesSize calls back here for them.
    if (usesSize && !hasSizeYZ)
    {
        for (int32_t a = 1; a < 3; ++a)
        {
            CreateParticleArray(size[a], GetCapacity(), 0, 0.0f);
            size[a].resize_uninitialized(slots);
            std::copy(size[0].begin(), size[0].begin() + slots, size[a].begin());
        }
        hasSizeYZ = true;
    }
    uses3DSize = true;
}

void ParticleSystemParticles::SetUsesSize()
{
    if (!usesSize)
        CreateParticleArray(size[0], GetCapacity(), position[0].size(), 0.0f);
    // Has to precede the call below, since SetUses3DSize skips the current size while usesSize is
    // false.
    usesSize = true;
    if (uses3DSize && !hasSizeYZ)
        SetUses3DSize();
}

void ParticleSystemParticles::SetUsesEmitterVelocity()
{
    CreateParticleVector(emitterVelocity, usesEmitterVelocity, GetCapacity(), position[0].size());
}

void ParticleSystemParticles::SetUsesAccumulatedNoise()
{
    CreateParticleVector(accumulatedNoise, usesAccumulatedNoise, GetCapacity(), position[0].size());
}

void ParticleSystemParticles::SetUsesCurrentNoise()
{
    CreateParticleVector(currentNoise, usesCurrentNoise, GetCapacity(), position[0].size());
}

void ParticleSystemParticles::SetUsesSpeedModifier()
{
    if (usesSpeedModifier)
        return;
    // Starts at 1, the same scalar for which GatherParticleChannelNeeds asks for no channel at
    // all.
    CreateParticleArray(speedModifier, GetCapacity(), position[0].size(), 1.0f);
    usesSpeedModifier = true;
}

void ParticleSystemParticles::SetUsesRibbonSplitId()
{
    if (usesRibbonSplitId)
        return;
    CreateParticleArray(ribbonSplitId, GetCapacity(), position[0].size(), 0u);
    usesRibbonSplitId = true;
}

void ParticleSystemParticles::SetUsesCustomData(int32_t stream)
{
    // Streams other than 0 and 1 are ignored, as is one that already exists.
    if (stream < 0 || stream > 1 || usesCustomData[stream])
        return;
    for (Channel& channel : customData[stream])
        CreateParticleArray(channel, GetCapacity(), position[0].size(), 0.0f);
    usesCustomData[stream] = true;
}

void ParticleSystemParticles::SetUsesMeshIndex()
{
    if (usesMeshIndex)
        return;
    CreateParticleArray(meshIndex, GetCapacity(), position[0].size(), -1);
    usesMeshIndex = true;
}

void ParticleSystemParticles::SetUsesLights()
{
    usesLights = true;
    // Runs on every call, not just the first, and takes the larger of capacity and array length.
    // The words only ever grow here.
    const size_t words = ParticleBitWords(std::max(GetCapacity(), position[0].size()));
    if (hasLight.size() < words)
        hasLight.resize_zeroed(words);
}

void ParticleSystemParticles::SetUsesInsideBits(bool uses)
{
    if (uses == usesInsideBits)
        return;
    usesInsideBits = uses;
    // This channel can be given up again: turning it on starts with every particle marked as not
    // inside, turning it off frees the words.
    if (uses)
        insideBits.resize_zeroed(ParticleBitWords(position[0].size()));
    else
        insideBits.clear_dealloc();
}

void ParticleSystemParticles::SetUsesTrails(bool uses)
{
    // Switching off only clears the flag. The storage stays and goes on being resized and copied,
    // so switching on again allocates only if it is too small.
    usesTrails = uses;
    if (uses && trails.GetCapacity() < std::max(GetCapacity(), position[0].size()))
        trails.Resize(std::max(GetCapacity(), position[0].size()), -1);
}

void ParticleSystemParticles::SetNumEmitAccumulators(int32_t n)
{
    n = std::clamp(n, 0, 2);
    // Only the added accumulators are created: going from 1 to 2 makes index 1 and leaves index 0
    // with its values.
    for (int32_t i = numEmitAccumulators; i < n; ++i)
        CreateParticleArray(emitAccumulator[i], GetCapacity(), position[0].size(), 0.0f);
    numEmitAccumulators = n;
}

ParticleChannelNeeds GatherParticleChannelNeeds(const ParticleSystemModules& m, int32_t renderMode)
{
    // The two noise stream flags are not filled in here and stay false unless the caller sets them
    // from what the renderer streams.
    ParticleChannelNeeds needs;
    needs.meshRenderMode = renderMode == 4;
    needs.initialEnabled = m.initial.GetEnabled();
    needs.initialRotation3D = m.initial.rotation3D;
    needs.initialSize3D = m.initial.size3D;
    needs.shapeAlignToDirection = m.shape.GetEnabled() && m.shape.alignToDirection;
    needs.rotationEnabled = m.rotation.GetEnabled();
    needs.rotationSeparateAxes = m.rotation.m_SeparateAxes;
    needs.rotationBySpeedEnabled = m.rotationBySpeed.GetEnabled();
    needs.rotationBySpeedSeparateAxes = m.rotationBySpeed.m_SeparateAxes;
    needs.sizeEnabled = m.size.GetEnabled();
    needs.sizeSeparateAxes = m.size.m_SeparateAxes;
    needs.sizeBySpeedEnabled = m.sizeBySpeed.GetEnabled();
    needs.sizeBySpeedSeparateAxes = m.sizeBySpeed.m_SeparateAxes;
    const uint16_t inherit = m.inheritVelocity.m_Curve.GetState();
    // Emitter velocity per particle is wanted only in mode 0 with one curve or two; any other
    // curve state leaves the flag off.
    needs.inheritVelocityOverLifetimeCurve = m.inheritVelocity.GetEnabled() && m.inheritVelocity.m_Mode == 0 &&
                                             (inherit == kMinMaxCurveCurve || inherit == kMinMaxCurveTwoCurves);
    needs.noiseEnabled = m.noise.GetEnabled();
    // A negative amount shrinks by the noise as a positive one grows by it: both need the arrays.
    needs.noiseSizeAmount = m.noise.m_SizeAmount.GetScalar() != 0.0f;
    const MinMaxCurve& speed = m.velocity.speedModifier;
    // A plain scalar of exactly 1 needs no channel; a scalar of 0.5, or any other state even if it
    // evaluates to 1, does.
    needs.variableSpeedModifier = m.velocity.GetEnabled() && (speed.GetState() != kMinMaxCurveScalar || speed.GetScalar() != 1.0f);
    needs.trailsEnabled = m.trails.GetEnabled();
    needs.trailsPerParticle = m.trails.mode == 0;
    needs.trailsSplitRibbons = m.trails.splitSubEmitterRibbons;
    needs.lightsEnabled = m.lights.GetEnabled();
    needs.customDataEnabled = m.customData.GetEnabled();
    needs.customDataModes[0] = m.customData.modes[0];
    needs.customDataModes[1] = m.customData.modes[1];
    return needs;
}

void EnsureParticleChannels(ParticleSystemParticles& p, const ParticleSystemState& state, const ParticleChannelNeeds& needs)
{
    // The wishes of all modules are collected first, so that one module without separate axes
    // cannot switch off what another asked for.
    bool wants3DRotation = false;
    bool wants3DSize = false;
    if (needs.meshRenderMode)
        p.SetUsesAxisOfRotation();
    if (needs.initialEnabled)
    {
        wants3DRotation |= needs.initialRotation3D;
        wants3DSize |= needs.initialSize3D;
    }
    wants3DRotation |= needs.shapeAlignToDirection;
    wants3DRotation |= (needs.rotationEnabled && needs.rotationSeparateAxes) ||
                       (needs.rotationBySpeedEnabled && needs.rotationBySpeedSeparateAxes);
    wants3DSize |= (needs.sizeEnabled && needs.sizeSeparateAxes) || (needs.sizeBySpeedEnabled && needs.sizeBySpeedSeparateAxes);
    if (wants3DRotation && !p.uses3DRotation)
        p.SetUses3DRotation();
    if (wants3DSize && !p.uses3DSize)
        p.SetUses3DSize();
    if (needs.rotationEnabled || needs.rotationBySpeedEnabled)
        p.SetUsesRotationalSpeed();
    if (needs.sizeEnabled || needs.sizeBySpeedEnabled)
        p.SetUsesSize();
    if (needs.inheritVelocityOverLifetimeCurve)
        p.SetUsesEmitterVelocity();
    if (needs.noiseEnabled)
    {
        if (needs.noiseSumStream)
            p.SetUsesAccumulatedNoise();
        // Size by noise needs two channels: the current noise, and the size it is applied to, even
        // with both size modules disabled.
        if (needs.noiseImpulseStream || needs.noiseSizeAmount)
            p.SetUsesCurrentNoise();
        if (needs.noiseSizeAmount)
            p.SetUsesSize();
    }
    if (needs.variableSpeedModifier)
        p.SetUsesSpeedModifier();
    // Called with false as well, so per-particle trails follow the settings both ways, unlike the
    // calls around it, which only switch on.
    p.SetUsesTrails(needs.trailsEnabled && needs.trailsPerParticle);
    if (needs.lightsEnabled)
        p.SetUsesLights();
    if (needs.customDataEnabled)
        for (int32_t stream = 0; stream < 2; ++stream)
            if (needs.customDataModes[stream] != 0)
                p.SetUsesCustomData(stream);
    if (needs.trailsEnabled && needs.trailsSplitRibbons)
        p.SetUsesRibbonSplitId();
    // Only the flags are cleared. The y and z arrays remain and are still resized and copied, so
    // turning 3D on again allocates nothing.
    if (!wants3DSize && !state.keep3DSize)
        p.uses3DSize = false;
    if (!wants3DRotation && !state.keep3DRotation)
        p.uses3DRotation = false;
}

void ClearParticles(ParticleSystemParticles& particles, ParticleSystemState& state)
{
    // Drops the particles but not the channels: their flags stay set, and a count of 0 never
    // reaches Reserve.
    particles.Resize(0);
    for (auto& list : particles.triggerLists)
        list.clear();
    std::fill(particles.insideBits.begin(), particles.insideBits.end(), 0u);
    state.emissionBatches.clear();
    state.cullTime = 0.0;
    state.stopTime = 0.0;
    state.ringBufferIndex = 0;
}
