// Reads arbitrary bytes into an audio source through the binary reader or
// the tolerant reader (against the running type tree, in either byte order,
// with the version-2 and version-1 upgrades), repairs it and checks the
// ranges and curve keys that playback relies on, refreshes its spatial
// parameters, which must stay numbers, and writes it back.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order; the
// object's data follows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Modules/Audio/Public/AudioSource.h"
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
    gTree = BuildRunningTypeTreeOfClass<AudioSource>();
    return true;
}

bool Within(float value, float low, float high)
{
    return value >= low && value <= high;
}

void Walk(AudioSource& source)
{
    source.CheckConsistency();
    if (!Within(source.GetVolume(), 0.0f, 1.0f) || !Within(source.GetPitch(), -3.0f, 3.0f) || !Within(source.GetDopplerLevel(), 0.0f, 5.0f))
        std::abort();
    if (source.GetPriority() < 0 || source.GetPriority() > 256 || source.GetMinDistance() < 0.0f)
        std::abort();
    if (source.GetRolloffCurve().GetKeyCount() < 1 || source.GetPanLevelCurve().GetKeyCount() < 1 ||
        source.GetSpreadCurve().GetKeyCount() < 1 || source.GetReverbZoneMixCurve().GetKeyCount() < 1)
        std::abort();
    source.UpdateParameterCache(1.0f);
    const AudioSource::ParameterCache& cache = source.GetParameterCache();
    if (!Within(cache.spatialBlend, 0.0f, 1.0f) || !Within(cache.reverbZoneMix, 0.0f, 1.1f) || !Within(cache.spread, 0.0f, 360.0f))
        std::abort();
    WriteFuzzedObjectBack(source);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    AudioSource* source = NewFuzzedObject<AudioSource>(*gTree, data, size);
    Walk(*source);
    DestroySingleObject(source);
    return 0;
}
