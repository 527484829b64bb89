#pragma once
// The solver's record of one probe set: its probes' positions and the
// caller's buffer that receives one 27-float record (9 coefficients × RGB,
// channel by channel) per probe. The update counter moves on each time new
// output was written; the main thread reads it to learn of new output.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/Hash128.h"

constexpr int32_t kGIProbeOutputSH = 9;
constexpr int32_t kGIProbeCoefficientFloats = 27;
constexpr size_t kGIProbeRecordBytes = kGIProbeCoefficientFloats * sizeof(float);

class GIProbeSet
{
public:
    GIProbeSet(const Hash128& identifier, int32_t probeCount, const void* positions, float* output)
        : m_Identifier(identifier), m_ProbeCount(probeCount), m_Positions(positions), m_Output(output)
    {
    }

    const Hash128& GetIdentifier() const { return m_Identifier; }
    int32_t GetProbeCount() const { return m_ProbeCount; }
    float* GetOutput() const { return m_Output; }

    // As a system's: -1 without end, 0 none.
    int32_t GetSolveCounter() const { return m_SolveCounter.load(std::memory_order_acquire); }
    void SetSolveCounter(int32_t count) { m_SolveCounter.store(count, std::memory_order_release); }
    int32_t GetUpdateCounter() const { return m_UpdateCounter.load(std::memory_order_acquire); }
    void AdvanceUpdateCounter() { m_UpdateCounter.fetch_add(1, std::memory_order_acq_rel); }
    void SetEnvironment(const Hash128& environment) { m_Environment = environment; }
    const Hash128& GetEnvironment() const { return m_Environment; }
    bool IsMarked() const { return m_Marked; }
    void SetMarked(bool marked) { m_Marked = marked; }

private:
    Hash128 m_Identifier;
    int32_t m_ProbeCount;
    const void* m_Positions;
    float* m_Output;
    std::atomic<int32_t> m_SolveCounter{0};
    std::atomic<int32_t> m_UpdateCounter{0};
    Hash128 m_Environment;
    bool m_Marked = false;
};
