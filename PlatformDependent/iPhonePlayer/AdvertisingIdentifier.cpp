#include "PlatformDependent/iPhonePlayer/AdvertisingIdentifier.h"
#include <atomic>
#include "Runtime/Misc/AdvertisingIdCache.h"

namespace
{
std::atomic<AdvertisingIdentifierSource> gSource{nullptr};
} // namespace

bool RefreshAdvertisingIdentifier(AdvertisingIdCache& cache)
{
    const char* identifier = nullptr;
    bool trackingEnabled = false;
    if (AdvertisingIdentifierSource source = gSource.load(std::memory_order_acquire))
        source(&identifier, &trackingEnabled);
    cache.SetIdentifier(identifier ? identifier : "", identifier ? trackingEnabled : false);
    return true;
}

void SetAdvertisingIdentifierSource(AdvertisingIdentifierSource source)
{
    gSource.store(source, std::memory_order_release);
}

void ResetAdvertisingIdentifierSource()
{
    gSource.store(nullptr, std::memory_order_release);
}

const char* QueryAdvertisingIdentifierFromSource(bool* trackingEnabled)
{
    const char* identifier = nullptr;
    bool tracking = false;
    if (AdvertisingIdentifierSource source = gSource.load(std::memory_order_acquire))
        source(&identifier, &tracking);
    if (trackingEnabled)
        *trackingEnabled = identifier ? tracking : false;
    return identifier;
}
