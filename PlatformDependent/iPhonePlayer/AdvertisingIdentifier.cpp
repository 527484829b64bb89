/*
 * Asks an optional, atomically held source for the advertising identifier and tracking permission,
 * either to fill the cache or to answer a caller directly. Without a source both paths give no
 * identifier and no permission.
 */
#include "PlatformDependent/iPhonePlayer/AdvertisingIdentifier.h"
#include <atomic>
#include "Runtime/Misc/AdvertisingIdCache.h"

namespace
{
std::atomic<AdvertisingIdentifierSource> gAdvertisingSource{nullptr};
} // namespace

bool RefreshAdvertisingIdentifier(AdvertisingIdCache& cache)
{
    const char* identifier = nullptr;
    bool trackingEnabled = false;
    // Loaded once into a local, so a reset on another thread cannot turn the pointer null between
    // the test and the call.
    if (AdvertisingIdentifierSource source = gAdvertisingSource.load(std::memory_order_acquire))
        source(&identifier, &trackingEnabled);
    // A permission reported along with a null identifier is dropped.
    cache.SetIdentifier(identifier ? identifier : "", identifier ? trackingEnabled : false);
    return true;
}

void SetAdvertisingIdentifierSource(AdvertisingIdentifierSource source)
{
    gAdvertisingSource.store(source, std::memory_order_release);
}

void ResetAdvertisingIdentifierSource()
{
    gAdvertisingSource.store(nullptr, std::memory_order_release);
}

const char* QueryAdvertisingIdentifierFromSource(bool* trackingEnabled)
{
    const char* identifier = nullptr;
    bool tracking = false;
    if (AdvertisingIdentifierSource source = gAdvertisingSource.load(std::memory_order_acquire))
        source(&identifier, &tracking);
    if (trackingEnabled)
        *trackingEnabled = identifier ? tracking : false;
    return identifier;
}
