#pragma once
// Keeps the transform accesses that job arrays hold current: a registry from a
// transform's instance id to every access-array slot naming it, updated by three
// hierarchy-change systems when the transform's storage moves, it is destroyed
// or its block is cleared.
#include <cstdint>
#include "Runtime/Transform/TransformHierarchy.h"

// What an access array offers the registry: its accesses, the position of each
// entry among them, and the flag that tells its owner to rebuild derived data.
struct TransformAccessArrayData
{
    TransformAccess* accesses = nullptr;
    const uint32_t* entryPositions = nullptr;
    uint8_t dirty = 0;
};

// Start-up and clean-up entries; the registrations are kept for the process.
void RegisterTransformAccessArraySystems();
void UnregisterTransformAccessArraySystems();

// The dispatch's system indices, -1 while not registered.
int32_t GetTransformAccessArrayChangeHandle();
int32_t GetTransformAccessArrayDestroyHandle();
int32_t GetTransformAccessArrayClearHandle();

// Stores newAccess in every slot registered for the id and marks those arrays
// dirty; with clearInterest first drops the three systems' interest in the slot
// the first entry names; with erase then forgets the id's entries.
void UpdateTransformAccessEntries(int32_t instanceID, TransformAccess newAccess, bool clearInterest, bool erase);

// Used by the owners of access arrays: an entry says that entry `index` of
// `array` refers to the transform with the given id.
void AddTransformAccessEntry(int32_t instanceID, TransformAccessArrayData* array, uint32_t index);
uint64_t CountTransformAccessEntries(int32_t instanceID);
bool WasTransformAccessCleared(int32_t instanceID);

// Forgets every entry and cleared id and unregisters the systems (tests).
void ResetTransformAccessArrayRegistryForTests();
