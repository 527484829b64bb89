// Reads arbitrary bytes into the audio settings through the binary reader
// or the tolerant reader (against the running type tree, in either byte
// order, with the version-1 upgrade), repairs them and checks that every
// field holds the range the kit's start-up relies on. Then writes them back.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order; the
// object's data follows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
TypeTree* gTree = nullptr;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    gTree = BuildRunningTypeTreeOfClass<AudioManager>();
    return true;
}

bool Within(float value, float low, float high)
{
    return value >= low && value <= high;
}

void Walk(AudioManager& manager)
{
    manager.CheckConsistency();
    if (!Within(manager.GetVolume(), 0.0f, 1.0f) || !Within(manager.GetRolloffScale(), 0.0f, 10.0f) ||
        !Within(manager.GetDopplerFactor(), 0.0f, 10.0f))
        std::abort();
    if (manager.GetSpeakerMode() < 1 || manager.GetSpeakerMode() > 7 || manager.GetSampleRate() < 0 || manager.GetSampleRate() > 96000)
        std::abort();
    if (manager.GetDSPBufferSize() < 0 || manager.GetDSPBufferSize() > 8192 || manager.GetRequestedDSPBufferSize() < 0 ||
        manager.GetRequestedDSPBufferSize() > 8192)
        std::abort();
    if (manager.GetVirtualVoiceCount() < 1 || manager.GetVirtualVoiceCount() > 4095 || manager.GetRealVoiceCount() < 1 ||
        manager.GetRealVoiceCount() > 255)
        std::abort();
    WriteFuzzedObjectBack(manager);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    AudioManager* manager = NewFuzzedObject<AudioManager>(*gTree, data, size);
    Walk(*manager);
    DestroySingleObject(manager);
    return 0;
}
