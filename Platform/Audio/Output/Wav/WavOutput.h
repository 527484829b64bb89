#pragma once
// The WAV sink: the headless driver, and every block the update mixes
// appended to a 32-bit float WAV file, whose header is completed whenever
// the output stops. A restart of the audio system in the same format goes on
// appending to the same file, so the mix before the restart is kept.
#include <string>
#include "Platform/Audio/Output/KitOutput.h"

class KitWavOutput : public KitOutput
{
public:
    // Null path: the output refuses to start.
    explicit KitWavOutput(const char* path) : m_Path(path ? path : "") {}
    ~KitWavOutput() override { Stop(); }

    int32_t GetDriverCount() const override { return 1; }
    bool GetDriver(int32_t index, KitOutputDriver& out) const override;
    KitResult Start(KitSystem& system, int32_t driver, int32_t rate, int32_t channels, uint32_t blockLength) override;
    void Stop() override;
    void Write(const float* samples, uint32_t frames) override;

private:
    std::string m_Path;
    bool m_Started = false;
};
