#pragma once
// Particle vertex streams: the values a particle vertex may carry, the byte
// lists that name them (ended by kParticleVertexStreamCount, at most 46
// streams in 47 bytes), the vertex layout a list gives (fixed channels, then
// the per-particle streams packed into texture-coordinate channels), the
// instance record of instanced mesh particles, and the per-particle stream
// pass the writers run.
#include <cstdint>

struct ParticleSystemParticles;
struct ParticleGeometryView;
struct ParticleGeometryScratch;
struct ParticleMeshTable;

enum ParticleSystemVertexStream : uint8_t
{
    kParticleVertexStreamPosition = 0,
    kParticleVertexStreamNormal = 1,
    kParticleVertexStreamTangent = 2,
    kParticleVertexStreamColor = 3,
    kParticleVertexStreamUV = 4,
    kParticleVertexStreamUV2 = 5,
    kParticleVertexStreamUV3 = 6,
    kParticleVertexStreamUV4 = 7,
    kParticleVertexStreamFrameBlend = 8,
    kParticleVertexStreamFrameIndex = 9,
    kParticleVertexStreamCenter = 10,
    kParticleVertexStreamVertexIndex = 11,
    kParticleVertexStreamSizeX = 12,
    kParticleVertexStreamSizeXY = 13,
    kParticleVertexStreamSizeXYZ = 14,
    kParticleVertexStreamRotationZ = 15,
    kParticleVertexStreamRotationXYZ = 16,
    kParticleVertexStreamAngularVelocityZ = 17,
    kParticleVertexStreamAngularVelocityXYZ = 18,
    kParticleVertexStreamVelocity = 19,
    kParticleVertexStreamSpeed = 20,
    kParticleVertexStreamNormalizedAge = 21,
    kParticleVertexStreamInverseStartLifetime = 22,
    kParticleVertexStreamSeedRandomX = 23,
    kParticleVertexStreamSeedRandomXY = 24,
    kParticleVertexStreamSeedRandomXYZ = 25,
    kParticleVertexStreamSeedRandomXYZW = 26,
    kParticleVertexStreamAgeRandomX = 27,
    kParticleVertexStreamAgeRandomXY = 28,
    kParticleVertexStreamAgeRandomXYZ = 29,
    kParticleVertexStreamAgeRandomXYZW = 30,
    kParticleVertexStreamCustom1X = 31,
    kParticleVertexStreamCustom1XY = 32,
    kParticleVertexStreamCustom1XYZ = 33,
    kParticleVertexStreamCustom1XYZW = 34,
    kParticleVertexStreamCustom2X = 35,
    kParticleVertexStreamCustom2XY = 36,
    kParticleVertexStreamCustom2XYZ = 37,
    kParticleVertexStreamCustom2XYZW = 38,
    kParticleVertexStreamNoiseTotalX = 39,
    kParticleVertexStreamNoiseTotalXY = 40,
    kParticleVertexStreamNoiseTotalXYZ = 41,
    kParticleVertexStreamNoiseStepX = 42,
    kParticleVertexStreamNoiseStepXY = 43,
    kParticleVertexStreamNoiseStepXYZ = 44,
    kParticleVertexStreamMeshIndex = 45,
    // Ends a list.
    kParticleVertexStreamCount = 46,
};

// A list with its end marker; bytes after the marker are zero.
constexpr int kParticleStreamListBytes = kParticleVertexStreamCount + 1;

// Components of a stream (0 for the end marker and bytes above it).
uint32_t GetParticleVertexStreamComponents(uint32_t stream);

// The number of streams of a list: entries before the end marker, at most 46.
int32_t CountParticleVertexStreams(const uint8_t* list);

// The 14 channel format words (components << 8 | format; 0 absent) and the
// sizes a list lays out to.
struct ParticleVertexLayout
{
    uint16_t formats[14] = {};
    uint32_t channelMask = 0;
    uint16_t vertexStride = 0;
    // Bytes of one particle's record of per-particle streams.
    uint16_t blockSize = 0;
    uint16_t uvStreamCount = 0;
    bool noiseTotal = false;
    bool noiseStep = false;
};

// The layout of an active list. customStreams packs the per-particle streams
// four floats to a channel (else each takes a channel of its own);
// instanced skips what the instance record carries instead; the stride
// starts at initialStride. A byte above the end marker is logged as an
// error (with the context object) and adds nothing.
void ComputeParticleVertexLayout(const uint8_t* list, bool customStreams, bool instanced, uint16_t initialStride, ParticleVertexLayout& out,
                                 int32_t contextInstanceID);

// Bytes of one instance record of a list, and of its per-particle streams.
void ComputeParticleInstanceRecord(const uint8_t* list, uint32_t& stride, uint32_t& blockSize, int32_t contextInstanceID);

// XXH32 of the 47 bytes of a list, seed 0x8F37154B; never 0 (0 means a
// layout to rebuild).
uint32_t HashParticleStreamList(const uint8_t* list);

// Where the writer puts the streams it fills itself: the stream's place in
// the record of particle 0, or the block's start for the fixed streams
// (which only marks them present); null for streams not in the list.
struct ParticleStreamTargets
{
    uint8_t* targets[kParticleVertexStreamCount];
};

// The per-particle stream pass: every stream of the list that comes from
// the particles is written for particles 0 .. count - 1 (buffer order) at
// block + p x recordSize + its offset, one stream after another; missing
// sources give zeros. The streams the writer fills are only placed. A byte
// above the end marker is logged and takes no room.
void WriteParticleVertexStreams(const uint8_t* list, uint8_t* block, uint32_t recordSize, bool rotation3D, const ParticleGeometryView& view,
                                const ParticleMeshTable* meshes, const ParticleSystemParticles& particles, const ParticleGeometryScratch& scratch,
                                ParticleStreamTargets& targets, bool instanced, int32_t contextInstanceID);
