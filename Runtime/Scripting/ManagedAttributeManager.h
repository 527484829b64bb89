#pragma once
// Answers per managed class what its attributes declare to the engine: the
// components it requires, the class that forbids a second instance on one
// game object, and its default execution order. Answers follow the managed
// attribute rules (valid targets, inheritance) and are cached per class until
// the clearing callback runs (each scripting domain load). Main thread only.
//
// The attribute data of the native classes lives here too.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Utilities/dynamic_array.h"

class ManagedAttributeManager
{
public:
    // Allocates the global manager (once) and registers the clearing callback.
    static void Initialize();
    static void Cleanup();
    // Empties the three caches; the callback the domain load fires.
    static void ClearCaches();

    // The class nearest the root of the chain that declares
    // DisallowMultipleComponent; null when none does.
    ScriptingClassPtr GetDisallowMultipleComponentClass(ScriptingClassPtr klass) const;
    // The classes named by the RequireComponent attributes found for each
    // class of the chain, in order (m_Type0, m_Type1, m_Type2). The output is
    // emptied first.
    void GetRequiredComponentClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) const;
    // m_Order of the DefaultExecutionOrder found for the class, else 0.
    int32_t GetDefaultExecutionOrder(ScriptingClassPtr klass) const;
};

// Null outside Initialize .. Cleanup.
ManagedAttributeManager* GetManagedAttributeManager();
// Number of classes cached by each query (tests).
size_t GetManagedAttributeCacheSize();

// Records, per registered class, the attribute values the class declares.
void CollectNativeClassAttributes();
// Empties the map filled by CollectNativeClassAttributes.
void ReleaseNativeClassAttributes();
bool AreNativeClassAttributesCollected();
uint64_t GetNativeClassAttributeCount();
