#pragma once
// The module of custom data streams: two streams of up to four floats per
// particle, each off, a vector of curves over the normalized age, or a colour
// from a gradient. The renderer's vertex streams read them.
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/MinMaxGradient.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemParticles;

enum CustomDataMode : int32_t
{
    kCustomDataDisabled = 0,
    kCustomDataVector = 1,
    kCustomDataColor = 2,
};

class CustomDataModule : public ParticleSystemModule
{
public:
    static constexpr int kStreamCount = 2;
    static constexpr int kComponentCount = 4;

    explicit CustomDataModule(MemLabelId label);
    // Disabled; both streams off with four components, white colours and
    // constant curves at 0.
    void Reset();
    void CheckConsistency() {}

    static const char* GetTypeString() { return "CustomDataModule"; }

    // One step: vector streams write their components for [begin, end);
    // colour streams rewrite every particle of the system. Only streams
    // whose arrays exist are written.
    void Update(ParticleSystemParticles& particles, size_t begin, size_t end) const;

    // Per stream: 0 off, 1 vector, 2 colour (modes; the landed name).
    int32_t modes[kStreamCount];
    int32_t m_VectorComponentCount[kStreamCount];
    MinMaxCurve m_Vectors[kStreamCount][kComponentCount];
    MinMaxGradient m_Colors[kStreamCount];

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        // Names stay literals: some transfers keep the name they are given.
        static constexpr const char* kModeNames[kStreamCount] = {"mode0", "mode1"};
        static constexpr const char* kCountNames[kStreamCount] = {"vectorComponentCount0", "vectorComponentCount1"};
        static constexpr const char* kColorNames[kStreamCount] = {"color0", "color1"};
        static constexpr const char* kVectorNames[kStreamCount][kComponentCount] = {
            {"vector0_0", "vector0_1", "vector0_2", "vector0_3"}, {"vector1_0", "vector1_1", "vector1_2", "vector1_3"}};
        for (int s = 0; s < kStreamCount; ++s)
        {
            TransferIntClamped(modes[s], transfer, kModeNames[s], kCustomDataDisabled, kCustomDataColor);
            TransferIntClamped(m_VectorComponentCount[s], transfer, kCountNames[s], 1, kComponentCount);
            transfer.Transfer(m_Colors[s], kColorNames[s]);
            for (int c = 0; c < kComponentCount; ++c)
                TransferMinMaxCurve(m_Vectors[s][c], transfer, kVectorNames[s][c]);
        }
    }
};
