#pragma once
// The WAV sink: the headless driver, and every block the update mixes
// appended to a 32-bit float WAV file, whose header is completed and the
// file closed when the output stops. Each start of the audio system writes
// the file anew, so one process that restarts its audio many times keeps
// one run's mix, not all of them.
#include <cstdint>
#include <cstdio>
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
    void WriteHeader();

    std::string m_Path;
    std::FILE* m_File = nullptr;
    int32_t m_Rate = 0;
    int32_t m_Channels = 0;
    uint64_t m_DataBytes = 0;
};
