#pragma once
// One back end of the kit's output: its drivers and where the mixed blocks
// go. A back end that pulls on its own thread mixes there; the others are
// handed the blocks that the system's update mixes on the main thread.
#include <cstdint>
#include <memory>
#include "Platform/Audio/KitTypes.h"
#include "Runtime/Utilities/GUID.h"

struct KitOutputDriver
{
    char name[64];
    GUID guid;
    int32_t rate;
    int32_t speakerMode;
};

class KitOutput
{
public:
    virtual ~KitOutput() = default;
    virtual int32_t GetDriverCount() const = 0;
    virtual bool GetDriver(int32_t index, KitOutputDriver& out) const = 0;
    // Opens the driver for (rate, channels, block length).
    virtual KitResult Start(KitSystem& system, int32_t driver, int32_t rate, int32_t channels, uint32_t blockLength) = 0;
    virtual void Stop() = 0;
    // True when the back end's own thread pulls blocks.
    virtual bool PullsOnItsThread() const { return false; }
    // One block the main thread mixed (interleaved, channels × block length).
    virtual void Write(const float* /*samples*/, uint32_t /*frames*/) {}
    // Main thread, inside the system's update: device events become system callbacks.
    virtual void Poll(KitSystem& /*system*/) {}
};

// The back end of an output type; null for the automatic and unknown types.
std::unique_ptr<KitOutput> CreateKitOutput(int32_t outputType);
