#pragma once
// The no-sound output, and the headless one: one driver with a constant
// GUID at 48000 Hz; the blocks the update mixes are dropped.
#include <memory>
#include "Platform/Audio/Output/KitOutput.h"

constexpr GUID kKitHeadlessDriverGUID{0x51a7e0d1u, 0x4e0c6f3au, 0x9b21c5d4u, 0x0000a0d1u};

class KitNullOutput : public KitOutput
{
public:
    int32_t GetDriverCount() const override { return 1; }
    bool GetDriver(int32_t index, KitOutputDriver& out) const override;
    KitResult Start(KitSystem&, int32_t, int32_t, int32_t, uint32_t) override { return kKitOK; }
    void Stop() override {}
};

// The headless driver record, shared with the WAV sink.
void FillKitHeadlessDriver(KitOutputDriver& out);
