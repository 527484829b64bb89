#pragma once
// Small shared definitions of the object model, light enough for every header.
#include <cstdint>

// How a class factory's object is registered with the object registry.
enum ObjectCreationMode : int32_t
{
    kCreateRegistered = 0, // register under the registry lock
    kCreateUnregistered = 1, // a loader registers the object itself later
    kCreateRegisteredCallerLocked = 2, // register without locking; the caller holds the lock
};

constexpr uint32_t kRuntimeTypeIndexUnassigned = 0x80000000u;
// Runtime type indices must stay below this: one object set per index.
constexpr uint32_t kMaxRuntimeTypeCount = 1024;
