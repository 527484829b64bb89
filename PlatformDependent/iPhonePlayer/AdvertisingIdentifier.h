#pragma once
// The platform side of the advertising-identifier cache. This platform has no
// advertising framework: the identifier is empty and tracking is off, unless a test
// installs a source.
class AdvertisingIdCache;

// Stores the current identifier (empty when it cannot be had) and the tracking
// permission into the record. Always true.
bool RefreshAdvertisingIdentifier(AdvertisingIdCache& cache);

// A replacement source: writes the identifier (or null) and the permission.
using AdvertisingIdentifierSource = void (*)(const char** identifier, bool* trackingEnabled);
void SetAdvertisingIdentifierSource(AdvertisingIdentifierSource source);
void ResetAdvertisingIdentifierSource();
// The source's identifier, null without one; the permission (when asked) is
// false without one.
const char* QueryAdvertisingIdentifierFromSource(bool* trackingEnabled);
