#pragma once
// The managed attribute manager and the attribute data of the native classes.
// Until the scripting runtime provides managed attributes the manager is an
// empty record and the native classes declare no attributes, so the map stays
// empty.
#include <cstdint>

class ManagedAttributeManager;

// Creates the global manager (once).
void CreateManagedAttributeManager();
void DestroyManagedAttributeManager();
// Null outside Create .. Destroy.
ManagedAttributeManager* GetManagedAttributeManager();

// Records, per registered class, the attribute values the class declares.
void CollectNativeClassAttributes();
// Empties the map filled by CollectNativeClassAttributes.
void ReleaseNativeClassAttributes();
bool AreNativeClassAttributesCollected();
uint64_t GetNativeClassAttributeCount();
