/*
 * Owns the single registry of managed class proxies and does the work each proxy needs to resolve
 * and drop its class, array and fields. Creating the registry also hands two callbacks to the
 * common-classes reset, which through them walks the entries for clean-up and initialisation. The
 * walks accept a null registry, so they do nothing outside its lifetime. Destroying it takes the
 * callbacks back.
 */
#include "Runtime/Scripting/ScriptingManagedProxySupport.h"
#include <cstdio>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Scripting/ScriptingRecordMemory.h"

namespace
{
const char* const kSourceFile = "Runtime/Scripting/ScriptingManagedProxySupport";

ScriptingManagedProxyRegistry* gScriptingManagedProxyRegistry = nullptr;

// The domain's common-classes reset runs these around the classes' fill.
void CleanupAllProxies() { CleanupScriptingManagedProxies(gScriptingManagedProxyRegistry); }
void InitializeAllProxies() { InitializeScriptingManagedProxies(gScriptingManagedProxyRegistry); }
} // namespace

ScriptingManagedProxyRegistry::ScriptingManagedProxyRegistry() : m_Entries(kMemDynamicArray)
{
    m_Entries.reserve(kInitialCapacity);
}

void ScriptingManagedProxyRegistry::Add(const char* name, ScriptingManagedProxyCallback init,
                                        ScriptingManagedProxyCallback cleanup)
{
    m_Entries.push_back(ScriptingManagedProxyEntry{name, init, cleanup});
}

ScriptingManagedProxyRegistry* GetScriptingManagedProxyRegistry()
{
    return gScriptingManagedProxyRegistry;
}

void InitializeScriptingManagedProxies(ScriptingManagedProxyRegistry* registry)
{
    if (!registry)
        return;
    // The count is read again on each pass and the callback is fetched before it runs, so an entry
    // added by an init is reached in the same walk.
    for (uint32_t i = 0; i < registry->GetCount(); ++i)
    {
        if (ScriptingManagedProxyCallback init = registry->GetEntry(i).init)
            init();
    }
}

void CleanupScriptingManagedProxies(ScriptingManagedProxyRegistry* registry)
{
    if (!registry)
        return;
    // Index order as well: each clean-up touches only its own proxy.
    for (uint32_t i = 0; i < registry->GetCount(); ++i)
    {
        if (ScriptingManagedProxyCallback cleanup = registry->GetEntry(i).cleanup)
            cleanup();
    }
}

void CreateScriptingManagedProxyRegistry()
{
    void* const memory = AllocateScriptingRecord(sizeof(ScriptingManagedProxyRegistry), 8, kMemScriptingNativeRuntime,
                                                 kSourceFile, __LINE__);
    // The constructor reserves room for the entries and may throw. The global is assigned only
    // after it succeeds, so a failure frees the block and leaves the pointer unchanged.
    try
    {
        gScriptingManagedProxyRegistry = new (memory) ScriptingManagedProxyRegistry();
    }
    catch (...)
    {
        FreeMemory(memory, kMemScriptingNativeRuntime);
        throw;
    }
    SetScriptingManagedProxyFunctions(&CleanupAllProxies, &InitializeAllProxies);
}

void DestroyScriptingManagedProxyRegistry()
{
    if (!gScriptingManagedProxyRegistry)
        return;
    // The object was built by placement new in a labelled block, so it is destroyed by hand and
    // its memory freed under the same label.
    gScriptingManagedProxyRegistry->~ScriptingManagedProxyRegistry();
    FreeMemory(gScriptingManagedProxyRegistry, kMemScriptingNativeRuntime);
    gScriptingManagedProxyRegistry = nullptr;
    SetScriptingManagedProxyFunctions(nullptr, nullptr);
}

void InitializeScriptingManagedProxy(const char* assembly, const char* nameSpace, const char* typeName,
                                     int32_t elementSize, ScriptingClassPtr& klass, ScriptingGCHandle& arrayHandle)
{
    klass = CommonScriptingClasses::GetClass(assembly, nameSpace, typeName);
    // A missing type leaves the array handle as it was; klass is already null by now.
    if (!klass)
        return;
    ScriptingArrayPtr const array = Scripting::NewScriptingArray(klass, elementSize, 0);
    arrayHandle.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(array));
}

void InitializeScriptingManagedProxyField(ScriptingClassPtr klass, ScriptingManagedProxyField& field)
{
    char managedName[128];
    // A field named "Size" is looked up as "m_Size". The buffer holds names of up to 125
    // characters besides the prefix and the terminator; longer ones are cut.
    snprintf(managedName, sizeof(managedName), "m_%s", field.name);
    field.field = Scripting::GetFieldFromName(klass, managedName);
    // The offset is written only for a field that was found; otherwise it keeps its earlier value,
    // which is -1 after a clean-up.
    if (field.field)
        field.offset = Scripting::GetFieldOffset(field.field);
}

void CleanupScriptingManagedProxy(ScriptingClassPtr& klass, ScriptingGCHandle& arrayHandle)
{
    klass = nullptr;
    // Releasing the strong handle lets the zero-length array be collected.
    arrayHandle.ReleaseAndClear();
}

void CleanupScriptingManagedProxyField(ScriptingManagedProxyField& field)
{
    field.field = nullptr;
    field.offset = -1;
}

namespace
{
void CreateRegistryEntry(void*) { CreateScriptingManagedProxyRegistry(); }
void DestroyRegistryEntry(void*) { DestroyScriptingManagedProxyRegistry(); }
} // namespace

// Order -1: the registry exists before the proxies' entries (order 0) register.
static StaticInitCleanupEntry gScriptingManagedProxyRegistryStaticInit(&CreateRegistryEntry, &DestroyRegistryEntry, -1);
