/*
 * Turns a list of stream bytes into a vertex layout, an instance record size and the per-particle
 * values themselves. The layout, record and write passes all walk the list through
 * ForEachListedStream and take sizes from kStreamComponents, so a stream's offset follows from the
 * streams before it. WriteParticleVertexStreams keeps the running offset, places the streams that
 * the writer fills and hands the others to WriteStreamValues, which writes one float column at a
 * time. A change to a stream's size or to which streams take room must be made in the layout or
 * record code and in the write pass together, or later streams shift.
 */
#include "Modules/ParticleSystem/ParticleSystemVertexStreams.h"
#include <xxhash.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kStreamsSourceFile[] = "Modules/ParticleSystem/ParticleSystemVertexStreams";
constexpr uint32_t kStreamListSeed = 0x8F37154B;
constexpr uint32_t kStreamRandomOffset = 0x3FB09A55;

// Components of each stream, 0-45.
constexpr uint8_t kStreamComponents[kParticleVertexStreamCount] = {
    3, 3, 4, 4,             // position, normal, tangent, colour
    2, 2, 2, 2,             // UVs
    1, 1, 3, 1,             // frame blend, frame index, centre, vertex index
    1, 2, 3, 1, 3, 1, 3,    // sizes, rotations, angular velocities
    3, 1, 1, 1,             // velocity, speed, normalized age, inverse start lifetime
    1, 2, 3, 4, 1, 2, 3, 4, // seed and age randoms
    1, 2, 3, 4, 1, 2, 3, 4, // custom data 1 and 2
    1, 2, 3, 1, 2, 3,       // noise total and step
    1,                      // mesh index
};

void LogUnexpectedStream(uint32_t stream, int32_t contextInstanceID)
{
    const core::string message = Format("Unexpected Particle System vertex stream (%d)", static_cast<int>(stream));
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kStreamsSourceFile, __LINE__);
    // Set before submitting, so that the entry carries the object the list belongs to.
    entry.instanceID = contextInstanceID;
    SubmitLogEntry(entry);
}

// Visits each stream of a list, at most 46, until the end marker; a byte
// above the marker is logged and skipped.
template <class Visit>
void ForEachListedStream(const uint8_t* list, int32_t contextInstanceID, Visit visit)
{
    // The index test comes first, so a list without an end marker stops after 46 bytes instead of
    // reading on.
    for (int i = 0; i < kParticleVertexStreamCount && list[i] != kParticleVertexStreamCount; ++i)
    {
        // A skipped byte reaches no visitor, so the passes that size the record and the pass that
        // fills it both give it no room. Each walk over the list logs it again.
        if (list[i] > kParticleVertexStreamCount)
            LogUnexpectedStream(list[i], contextInstanceID);
        else
            visit(list[i]);
    }
}

bool IsFourComponentStream(uint32_t b)
{
    return b == kParticleVertexStreamSeedRandomXYZW || b == kParticleVertexStreamAgeRandomXYZW || b == kParticleVertexStreamCustom1XYZW ||
           b == kParticleVertexStreamCustom2XYZW;
}

// One float per particle at out + p x stride.
template <class Value>
void WriteColumn(uint8_t* out, uint32_t stride, int32_t count, Value value)
{
    // The cast widens the product before it is formed, since p x stride could wrap in 32 bits. The
    // memcpy asks no alignment of the byte buffer.
    for (int32_t p = 0; p < count; ++p)
    {
        const float v = value(p);
        std::memcpy(out + static_cast<size_t>(p) * stride, &v, sizeof(float));
    }
}

void CopyColumn(uint8_t* out, uint32_t stride, int32_t count, const float* source)
{
    // A null source stands for an absent channel. Its column is still written, because leaving it
    // alone would show whatever bytes the block held before.
    if (!source)
    {
        WriteColumn(out, stride, count, [](int32_t) { return 0.0f; });
        return;
    }
    for (int32_t p = 0; p < count; ++p)
        std::memcpy(out + static_cast<size_t>(p) * stride, source + p, sizeof(float));
}

const float* ChannelData(const ParticleSystemParticles::Channel& channel)
{
    // Turning an empty channel into null lets callers pass it straight to CopyColumn, which fills
    // with zeros.
    return channel.empty() ? nullptr : channel.data();
}

// The array of component c of a three-component value whose y and z repeat x when not 3D.
const float* SizeComponent(const ParticleSystemParticles& p, int c)
{
    const ParticleSystemParticles::Channel* sizes = p.usesSize ? p.size : p.startSize;
    // The fallback is decided per component: with 3D size off, a SizeXYZ stream writes the x array
    // three times, and with it on, only an empty component falls back to x.
    const bool threeD = p.uses3DSize && !sizes[c].empty();
    return ChannelData(sizes[threeD ? c : 0]);
}

// Writes the streams this pass fills; the others were placed by the caller.
void WriteStreamValues(uint32_t b, uint8_t* out, uint32_t s, int32_t count, bool rotation3D, const ParticleGeometryView& view,
                       const ParticleMeshTable* meshes, const ParticleSystemParticles& p, const ParticleGeometryScratch& scratch)
{
    const uint32_t components = kStreamComponents[b];
    switch (b)
    {
    case kParticleVertexStreamFrameBlend:
    case kParticleVertexStreamFrameIndex:
    {
        const float* frames = scratch.m_Frames;
        const float frameCount = view.m_FrameCount;
        const bool blend = b == kParticleVertexStreamFrameBlend;
        if (!frames)
            WriteColumn(out, s, count, [](int32_t) { return 0.0f; });
        else
            WriteColumn(out, s, count, [&](int32_t i) {
                // The frame value is a fraction of the sheet: 0.3 with 16 frames gives 4.8, so the
                // index stream carries 4.8, fraction included, and the blend stream about 0.8.
                const float x = frames[i] * frameCount;
                return blend ? x - std::trunc(x) : x;
            });
        return;
    }
    case kParticleVertexStreamSizeX:
    case kParticleVertexStreamSizeXY:
    case kParticleVertexStreamSizeXYZ:
        // The three size streams differ only in their component count. Component c sits 4 x c
        // bytes into the stream, and the stride s steps to the next particle.
        for (uint32_t c = 0; c < components; ++c)
            CopyColumn(out + 4 * c, s, count, SizeComponent(p, static_cast<int>(c)));
        return;
    case kParticleVertexStreamRotationZ:
        CopyColumn(out, s, count, ChannelData(p.rotation[2]));
        return;
    case kParticleVertexStreamRotationXYZ:
    case kParticleVertexStreamAngularVelocityXYZ:
    {
        const ParticleSystemParticles::Channel* source = b == kParticleVertexStreamRotationXYZ ? p.rotation : p.rotationalSpeed;
        const bool present = b == kParticleVertexStreamRotationXYZ || p.usesRotationalSpeed;
        for (uint32_t c = 0; c < 3; ++c)
        {
            // z is taken whenever the source is present, x and y only under 3D rotation. A
            // component not taken becomes zeros, so the stream keeps its three floats.
            const bool taken = present && (c == 2 || rotation3D);
            CopyColumn(out + 4 * c, s, count, taken ? ChannelData(source[c]) : nullptr);
        }
        return;
    }
    case kParticleVertexStreamAngularVelocityZ:
        CopyColumn(out, s, count, p.usesRotationalSpeed ? ChannelData(p.rotationalSpeed[2]) : nullptr);
        return;
    case kParticleVertexStreamNormalizedAge:
    {
        const float* age = ChannelData(p.agePercent);
        if (!age)
            CopyColumn(out, s, count, nullptr);
        else
            WriteColumn(out, s, count, [age](int32_t i) { return age[i] * 0.01f; });
        return;
    }
    case kParticleVertexStreamInverseStartLifetime:
        CopyColumn(out, s, count, ChannelData(p.invStartLifetime));
        return;
    case kParticleVertexStreamSeedRandomX:
    case kParticleVertexStreamSeedRandomXY:
    case kParticleVertexStreamSeedRandomXYZ:
    case kParticleVertexStreamSeedRandomXYZW:
    case kParticleVertexStreamAgeRandomX:
    case kParticleVertexStreamAgeRandomXY:
    case kParticleVertexStreamAgeRandomXYZ:
    case kParticleVertexStreamAgeRandomXYZW:
    {
        const uint32_t* seeds = p.randomSeed.empty() ? nullptr : p.randomSeed.data();
        const float* age = ChannelData(p.agePercent);
        // Relies on the enum order: within this group of cases every age-random id lies above
        // every seed-random id.
        const bool byAge = b >= kParticleVertexStreamAgeRandomX;
        for (uint32_t c = 0; c < components; ++c)
        {
            // With no seeds, or no age for an age random, the component is zero instead of a
            // random drawn from a partial seed.
            if (!seeds || (byAge && !age))
            {
                CopyColumn(out + 4 * c, s, count, nullptr);
                continue;
            }
            // Each component shifts the seed by its own index, so x of an XYZW stream draws from
            // the same seed as the X stream does.
            const uint32_t offset = kStreamRandomOffset + c;
            if (byAge)
                WriteColumn(out + 4 * c, s, count, [&](int32_t i) {
                    // An age of 12.5 percent gives 1250000 ticks, so the value changes as the
                    // particle ages. Going through int64_t makes a negative or large product wrap
                    // to 32 bits, where a direct float to uint32_t conversion out of range is
                    // undefined.
                    const uint32_t ageTicks = static_cast<uint32_t>(static_cast<int64_t>(age[i] * 100000.0f));
                    return RandomFromSeed(ageTicks + seeds[i] + offset);
                });
            else
                WriteColumn(out + 4 * c, s, count, [&](int32_t i) { return RandomFromSeed(seeds[i] + offset); });
        }
        return;
    }
    case kParticleVertexStreamCustom1X:
    case kParticleVertexStreamCustom1XY:
    case kParticleVertexStreamCustom1XYZ:
    case kParticleVertexStreamCustom1XYZW:
    case kParticleVertexStreamCustom2X:
    case kParticleVertexStreamCustom2XY:
    case kParticleVertexStreamCustom2XYZ:
    case kParticleVertexStreamCustom2XYZW:
    {
        // Picks the custom data set by enum order: ids from Custom2X up are set 1. Inserting ids
        // between the two groups would break this.
        const int set = b >= kParticleVertexStreamCustom2X ? 1 : 0;
        for (uint32_t c = 0; c < components; ++c)
            CopyColumn(out + 4 * c, s, count, p.usesCustomData[set] ? ChannelData(p.customData[set][c]) : nullptr);
        return;
    }
    case kParticleVertexStreamNoiseTotalX:
    case kParticleVertexStreamNoiseTotalXY:
    case kParticleVertexStreamNoiseTotalXYZ:
    case kParticleVertexStreamNoiseStepX:
    case kParticleVertexStreamNoiseStepXY:
    case kParticleVertexStreamNoiseStepXYZ:
    {
        // The total ids come before the step ids, so one comparison picks both the source arrays
        // and the flag that says whether they are in use.
        const bool total = b <= kParticleVertexStreamNoiseTotalXYZ;
        const ParticleSystemParticles::Channel* source = total ? p.accumulatedNoise : p.currentNoise;
        const bool present = total ? p.usesAccumulatedNoise : p.usesCurrentNoise;
        for (uint32_t c = 0; c < components; ++c)
            CopyColumn(out + 4 * c, s, count, present ? ChannelData(source[c]) : nullptr);
        return;
    }
    case kParticleVertexStreamMeshIndex:
        if (!meshes)
            CopyColumn(out, s, count, nullptr);
        else
        {
            // A negative count is raised to 0 before the cast, as it would otherwise become a huge
            // unsigned number.
            const uint32_t meshCount = static_cast<uint32_t>(std::max(meshes->m_MeshCount, 0));
            WriteColumn(out, s, count,
                        [&](int32_t i) { return static_cast<float>(ParticleSystemRenderer::GetParticleMeshIndex(meshCount, p, static_cast<uint32_t>(i))); });
        }
        return;
    // WriteParticleVertexStreams places the centre, vertex index, velocity and speed streams
    // itself, so it sends none of them here.
    default:
        return;
    }
}
} // namespace

uint32_t GetParticleVertexStreamComponents(uint32_t stream)
{
    // The bound keeps the end marker and higher bytes from indexing past the table.
    return stream < kParticleVertexStreamCount ? kStreamComponents[stream] : 0;
}

int32_t CountParticleVertexStreams(const uint8_t* list)
{
    int32_t count = 0;
    // Only the marker or the 46th entry stops the count, so a byte above the marker is counted
    // here though ForEachListedStream skips it.
    while (count < kParticleVertexStreamCount && list[count] != kParticleVertexStreamCount)
        ++count;
    return count;
}

void ComputeParticleVertexLayout(const uint8_t* list, bool customStreams, bool instanced, uint16_t initialStride, ParticleVertexLayout& out,
                                 int32_t contextInstanceID)
{
    // Clears what an earlier list left in out, since the formats and mask below are only added to.
    out = ParticleVertexLayout();
    uint32_t stride = initialStride;
    uint32_t block = 0;
    uint32_t channel = 0;
    uint32_t filled = 0;
    // Finishes one texture-coordinate channel, which occupies format slot 4 + k. The clamp keeps
    // the slot at 11 or below however many streams are listed. Without custom streams, the second
    // channel is four floats wide and the others two.
    auto closeChannel = [&] {
        const uint32_t k = std::min(channel, 7u);
        out.formats[4 + k] = customStreams || k == 1 ? 0x0400 : 0x0200;
        out.channelMask |= 1u << (4 + k);
        ++channel;
    };
    auto addComponents = [&](uint32_t components) {
        // With custom streams, a UV (2) followed by SizeXYZ (3) brings filled to 5, which closes
        // one channel and carries 1 float into the next. Without them each stream counts as 4, so
        // it closes a channel at once and filled returns to 0.
        filled += customStreams ? components : 4;
        if (filled >= 4)
        {
            closeChannel();
            filled -= 4;
        }
    };
    ForEachListedStream(list, contextInstanceID, [&](uint32_t b) {
        switch (b)
        {
        case kParticleVertexStreamPosition:
        case kParticleVertexStreamNormal:
            stride += 12;
            out.formats[b] = 0x0300;
            out.channelMask |= 1u << b;
            return;
        case kParticleVertexStreamTangent:
            stride += 16;
            out.formats[2] = 0x0400;
            out.channelMask |= 1u << 2;
            return;
        case kParticleVertexStreamColor:
            // The colour is four components in four bytes, one byte each, unlike the float
            // channels around it.
            stride += 4;
            out.formats[3] = 0x0402;
            out.channelMask |= 1u << 3;
            return;
        case kParticleVertexStreamUV:
        case kParticleVertexStreamUV2:
        case kParticleVertexStreamUV3:
        case kParticleVertexStreamUV4:
            // UVs are counted into the block even when instanced, as this case comes before the
            // instanced return below.
            block += 8;
            addComponents(2);
            ++out.uvStreamCount;
            return;
        default:
            break;
        }
        if (b >= kParticleVertexStreamNoiseTotalX && b <= kParticleVertexStreamNoiseTotalXYZ)
            out.noiseTotal = true;
        else if (b >= kParticleVertexStreamNoiseStepX && b <= kParticleVertexStreamNoiseStepXYZ)
            out.noiseStep = true;
        // The noise flags are set before this return, so they hold for instanced lists too. The
        // bytes of the streams left out here are counted by ComputeParticleInstanceRecord.
        if (instanced)
            return;
        // Four floats complete exactly one channel whatever is already pending: with 2 filled, 2 +
        // 4 closes one and leaves 2 again, so filled needs no change.
        if (IsFourComponentStream(b))
        {
            block += 16;
            closeChannel();
            return;
        }
        block += 4 * kStreamComponents[b];
        addComponents(kStreamComponents[b]);
    });
    // Only custom streams can leave a partly filled channel. It gets just the components it holds,
    // so 3 pending floats give 0x0300.
    if (filled > 0)
    {
        const uint32_t k = std::min(channel, 7u);
        out.formats[4 + k] = static_cast<uint16_t>(filled << 8);
        out.channelMask |= 1u << (4 + k);
    }
    out.blockSize = static_cast<uint16_t>(block);
    out.vertexStride = static_cast<uint16_t>(stride + block);
}

void ComputeParticleInstanceRecord(const uint8_t* list, uint32_t& stride, uint32_t& blockSize, int32_t contextInstanceID)
{
    stride = 0;
    blockSize = 0;
    ForEachListedStream(list, contextInstanceID, [&](uint32_t b) {
        // Position and colour enlarge the record but not blockSize, which counts only the
        // per-particle streams. Position, colour and SizeXYZ give a stride of 48 + 4 + 12 = 64 and
        // a blockSize of 12.
        if (b == kParticleVertexStreamPosition)
            stride += 48;
        else if (b == kParticleVertexStreamColor)
            stride += 4;
        else if (b == kParticleVertexStreamNormal || b == kParticleVertexStreamTangent ||
                 (b >= kParticleVertexStreamUV && b <= kParticleVertexStreamUV4))
            return;
        else
        {
            stride += 4 * kStreamComponents[b];
            blockSize += 4 * kStreamComponents[b];
        }
    });
}

uint32_t HashParticleStreamList(const uint8_t* list)
{
    // The bytes after the end marker are hashed too, so two lists with the same streams share a
    // hash only if their tails match as well.
    const uint32_t hash = XXH32(list, kParticleStreamListBytes, kStreamListSeed);
    return hash != 0 ? hash : 1;
}

void WriteParticleVertexStreams(const uint8_t* list, uint8_t* block, uint32_t recordSize, bool rotation3D, const ParticleGeometryView& view,
                                const ParticleMeshTable* meshes, const ParticleSystemParticles& particles, const ParticleGeometryScratch& scratch,
                                ParticleStreamTargets& targets, bool instanced, int32_t contextInstanceID)
{
    // Cleared first, so a stream missing from this list cannot keep an address from an earlier
    // call.
    std::fill(std::begin(targets.targets), std::end(targets.targets), nullptr);
    const int32_t count = particles.count;
    // Bytes used so far in one particle's record. For position, UV, SizeX and velocity without
    // instancing, the UV lands at 0, SizeX at 8 and velocity at 12.
    uint32_t offset = 0;
    ForEachListedStream(list, contextInstanceID, [&](uint32_t b) {
        switch (b)
        {
        case kParticleVertexStreamPosition:
        case kParticleVertexStreamNormal:
        case kParticleVertexStreamTangent:
        case kParticleVertexStreamColor:
            targets.targets[b] = block;
            return;
        case kParticleVertexStreamUV:
        case kParticleVertexStreamUV2:
        case kParticleVertexStreamUV3:
        case kParticleVertexStreamUV4:
            // Instanced UVs take no bytes, matching ComputeParticleInstanceRecord; the pointer
            // then only marks the stream as present.
            if (instanced)
            {
                targets.targets[b] = block;
                return;
            }
            targets.targets[b] = block + offset;
            offset += 8;
            return;
        case kParticleVertexStreamCenter:
        case kParticleVertexStreamVertexIndex:
        case kParticleVertexStreamVelocity:
        case kParticleVertexStreamSpeed:
            // Nothing is written here, but the offset must still advance, or the next stream would
            // overlap the values the writer puts in later.
            targets.targets[b] = block + offset;
            offset += 4 * kStreamComponents[b];
            return;
        default:
            // These streams are complete after this call, so their target stays null.
            WriteStreamValues(b, block + offset, recordSize, count, rotation3D, view, meshes, particles, scratch);
            offset += 4 * kStreamComponents[b];
            return;
        }
    });
}
