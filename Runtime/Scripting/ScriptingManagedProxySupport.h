#pragma once
// The registry of managed class proxies. A proxy stands for one managed type
// of the engine's modules: each domain start resolves its class once, keeps a
// zero-length array of the type alive through a strong handle and, for a few
// types, caches field offsets. Proxies register themselves at engine start-up;
// the domain's common-classes reset cleans them all up and, once the classes
// are set up again, initialises them all.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Utilities/dynamic_array.h"

using ScriptingManagedProxyCallback = void (*)();

struct ScriptingManagedProxyEntry
{
    const char* name; // the proxy's static string, not copied
    ScriptingManagedProxyCallback init;
    ScriptingManagedProxyCallback cleanup;
};

// One cached field: offset from the object header pointer, -1 while not resolved.
struct ScriptingManagedProxyField
{
    int32_t offset;
    const char* name; // the managed name without its "m_"
    ScriptingFieldPtr field;
};

class ScriptingManagedProxyRegistry
{
public:
    static constexpr uint32_t kInitialCapacity = 128;

    ScriptingManagedProxyRegistry();

    // Appends; duplicates and null callbacks are accepted, entries never removed.
    void Add(const char* name, ScriptingManagedProxyCallback init, ScriptingManagedProxyCallback cleanup);

    uint32_t GetCount() const { return static_cast<uint32_t>(m_Entries.size()); }
    const ScriptingManagedProxyEntry& GetEntry(uint32_t index) const { return m_Entries[index]; }

private:
    dynamic_array<ScriptingManagedProxyEntry> m_Entries;
};

// Null before the registry's start-up entry (order -1) ran and after its clean-up.
ScriptingManagedProxyRegistry* GetScriptingManagedProxyRegistry();

// Both walks go from the first entry to the last and skip null callbacks.
void InitializeScriptingManagedProxies(ScriptingManagedProxyRegistry* registry);
void CleanupScriptingManagedProxies(ScriptingManagedProxyRegistry* registry);

// The registry's start-up and clean-up; the clean-up calls no proxy's cleanup.
void CreateScriptingManagedProxyRegistry();
void DestroyScriptingManagedProxyRegistry();

// The work of one proxy. Initialising looks the type up quietly and stops when
// it is missing; otherwise it makes the array of length 0 and holds it strongly.
void InitializeScriptingManagedProxy(const char* assembly, const char* nameSpace, const char* typeName,
                                     int32_t elementSize, ScriptingClassPtr& klass, ScriptingGCHandle& arrayHandle);
void InitializeScriptingManagedProxyField(ScriptingClassPtr klass, ScriptingManagedProxyField& field);
void CleanupScriptingManagedProxy(ScriptingClassPtr& klass, ScriptingGCHandle& arrayHandle);
void CleanupScriptingManagedProxyField(ScriptingManagedProxyField& field);
