/*
 * Keeps one record of command lists per managed class in a process-wide table. A lookup that
 * misses builds a record from the engine's kinds and then the registered module builders, adds the
 * former field names, and offers it to the table, which decides which of several competing records
 * survives. The table exists only between the static initialization and cleanup at the end of the
 * file; outside that span lookups return null and clearing does nothing. Script caches may hold
 * plain pointers to records, so a record leaving the table is detached from them before it is
 * freed.
 */
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include <atomic>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/CommandListBuilding.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ScriptFieldFormerNames.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Scripting/ScriptingRecordMemory.h"

namespace
{
const char kSourceFile[] = "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SerializationCache";

using CommandsTable = GfxDoubleCache<void*, SerializationCache::CacheEntry, SerializationCache::CommandsHashMapHasher,
                                     std::equal_to<void*>, GfxDoubleCacheConcurrencyPolicy::LocklessGet,
                                     GfxDoubleCacheDefaultEmptyDeletedGenerator<void*>, kMemSerializationCacheId>;
// Null before initialization and again after cleanup; the public functions test it before use.
CommandsTable* gCommandsTable = nullptr;
std::atomic<int64_t> gLiveRecordCount{0};

// The lists every record holds first, in this order.
constexpr TransferKindId kEngineKinds[] = {kTransferKindBinaryRead,          kTransferKindBinaryWrite,
                                           kTransferKindTypeTreeBuild,       kTransferKindRemapReferencesOnly,
                                           kTransferKindRemapAllFields,      kTransferKindSafeBinaryRead};

// Modules change it while they start and stop, on the main thread; builds read it.
using BuilderSet = dynamic_array<SerializationCommandsBuilder>;
BuilderSet* gBuilderSet = nullptr;

// Creates the set on first use, so modules can register builders without depending on the cache's
// own initialization.
BuilderSet& GetBuilderSet()
{
    if (!gBuilderSet)
    {
        void* memory = AllocateScriptingRecord(sizeof(BuilderSet), alignof(BuilderSet), kMemSerialization, kSourceFile, __LINE__);
        gBuilderSet = new (memory) BuilderSet(kMemSerialization);
    }
    return *gBuilderSet;
}

uintptr_t Address(SerializationCommandsBuilder builder)
{
    return reinterpret_cast<uintptr_t>(builder);
}

// On a 64-bit platform a class at 0x1000 gets the key 0xFFFFFFFFFFFFEFFF. Lookup and insertion
// must both go through here, and a null class has to be turned away beforehand, since it would
// still yield a non-null key.
void* MakeKey(ScriptingClassPtr klass)
{
    return reinterpret_cast<void*>(~reinterpret_cast<uintptr_t>(klass));
}

core::string ClassFullName(ScriptingClassPtr klass)
{
    const char* nameSpace = Scripting::GetClassNamespace(klass);
    if (nameSpace && *nameSpace)
        return Format("%s.%s", nameSpace, Scripting::GetClassName(klass));
    return core::string(Scripting::GetClassName(klass));
}

void LogNoRoomForList(ScriptingClassPtr klass, TransferKindId kind)
{
    const core::string message = Format(
        "The serialization commands of class '%s' have no room for the list of transfer kind 0x%03X (a class keeps at "
        "most %i lists); that list is built anew for every transfer of the class.",
        ClassFullName(klass).c_str(), kind.value, ClassSerializationCommands::kMaxLists);
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
}

void DestroyRecord(void* key, const SerializationCache::CacheEntry& entry, ScriptingManager* manager)
{
    // Script caches point at their class's record without owning it.
    if (KavexScriptCache* scriptCache = manager ? manager->FindScriptCache(reinterpret_cast<uint64_t>(key)) : nullptr)
    {
        // The pointer is reset only if it names this very record; a script cache that holds
        // another one is left alone. This has to happen before the record is freed below.
        if (scriptCache->serializationCommands == entry.commands)
            scriptCache->serializationCommands = nullptr;
    }
    ClassSerializationCommands::Destroy(entry.commands);
}

void InitializeSerializationCache(void*)
{
    // A second call must not replace a live table, or its records would be lost and the callback
    // registered twice.
    if (gCommandsTable)
        return;
    void* memory = AllocateScriptingRecord(sizeof(CommandsTable), alignof(CommandsTable), kMemSerializationCache, kSourceFile, __LINE__);
    gCommandsTable = new (memory) CommandsTable();
    gCommandsTable->Init();
    GlobalCallbacks::Get().clearSerializationCaches.Register(&SerializationCache::Clear);
}

void CleanupSerializationCache(void*)
{
    if (!gCommandsTable)
        return;
    GlobalCallbacks::Get().clearSerializationCaches.Unregister(&SerializationCache::Clear);
    ScriptingManager* manager = GetScriptingManager();
    // The entries stay in the table with their records already destroyed, which is acceptable only
    // because the table itself is torn down next.
    gCommandsTable->ForEach([manager](void* key, const SerializationCache::CacheEntry& entry) {
        DestroyRecord(key, entry, manager);
    });
    gCommandsTable->~CommandsTable();
    FreeMemory(gCommandsTable, kMemSerializationCache);
    gCommandsTable = nullptr;
    if (gBuilderSet)
    {
        gBuilderSet->~BuilderSet();
        FreeMemory(gBuilderSet, kMemSerialization);
        gBuilderSet = nullptr;
    }
}
} // namespace

// Compares kinds instead of computing an index, because a kind without a registered table takes no
// slot and shifts the later ones. Should a kind have been added twice, the first list is returned.
const SerializationCommandList* ClassSerializationCommands::FindList(TransferKindId kind) const
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (slots[i].kind == kind)
            return &slots[i].list;
    }
    return nullptr;
}

ClassSerializationCommands* ClassSerializationCommands::Create()
{
    void* memory = AllocateScriptingRecord(sizeof(ClassSerializationCommands), alignof(ClassSerializationCommands), kMemKavex, kSourceFile, __LINE__);
    gLiveRecordCount.fetch_add(1, std::memory_order_relaxed);
    return new (memory) ClassSerializationCommands();
}

void ClassSerializationCommands::Destroy(ClassSerializationCommands* commands)
{
    if (!commands)
        return;
    // The rename set is a raw owning pointer, so it is released here while the record is still
    // alive; the lists go with the destructor.
    DestroyScriptFieldFormerNames(commands->formerNames);
    commands->~ClassSerializationCommands();
    FreeMemory(commands, kMemKavex);
    gLiveRecordCount.fetch_sub(1, std::memory_order_relaxed);
}

int64_t ClassSerializationCommands::GetLiveCount()
{
    // Relaxed order is enough for a plain tally; the number says nothing about whether another
    // thread's record contents are visible.
    return gLiveRecordCount.load(std::memory_order_relaxed);
}

void BuildSerializationCommandList(const TransferFunctionScriptingTraits& traits, TransferKindId kind, ScriptingClassPtr klass,
                                   ClassSerializationCommands& commands, bool& depthWarningLogged)
{
    // Tested before building, so a full record costs no list construction and its existing slots
    // stay untouched.
    if (commands.count >= ClassSerializationCommands::kMaxLists)
    {
        LogNoRoomForList(klass, kind);
        return;
    }
    CommandListBuilder builder;
    // The flag travels into the builder and back out, so once one list of this build has logged
    // the depth warning, the lists built after it know.
    builder.depthWarningLogged = depthWarningLogged;
    EmitSerializationCommandsForClass(MakeCommandBuildContext(klass, kind, &traits), builder, nullptr, false);
    // The slot is claimed only after the commands have been emitted, so count covers finished
    // lists alone.
    ClassSerializationCommands::Slot& slot = commands.slots[commands.count++];
    slot.kind = kind;
    slot.list = builder.commands;
    depthWarningLogged |= builder.depthWarningLogged;
}

void BuildSerializationCommandListForKind(TransferKindId kind, ScriptingClassPtr klass, ClassSerializationCommands& commands,
                                          bool& depthWarningLogged)
{
    if (const TransferFunctionScriptingTraits* traits = TransferFunctionScriptingTraitsCache::Get(kind))
        BuildSerializationCommandList(*traits, kind, klass, commands, depthWarningLogged);
}

void RegisterSerializationCommandsBuilder(SerializationCommandsBuilder builder)
{
    if (!builder)
        return;
    BuilderSet& builders = GetBuilderSet();
    SerializationCommandsBuilder* position = builders.begin();
    // Finds the first entry not below the new address. With 0x100 and 0x300 present, 0x200 stops
    // at 0x300 and is inserted before it, while registering 0x300 again finds its equal and
    // changes nothing.
    while (position != builders.end() && Address(*position) < Address(builder))
        ++position;
    if (position == builders.end() || *position != builder)
        builders.insert(position, builder);
}

void UnregisterSerializationCommandsBuilder(SerializationCommandsBuilder builder)
{
    // Tests the pointer instead of calling GetBuilderSet, which would create a new set if a module
    // unregisters after cleanup has freed it.
    if (!gBuilderSet)
        return;
    BuilderSet& builders = *gBuilderSet;
    for (SerializationCommandsBuilder* position = builders.begin(); position != builders.end(); ++position)
    {
        if (*position == builder)
        {
            builders.erase(position);
            return;
        }
    }
}

size_t SerializationCache::CommandsHashMapHasher::operator()(void* key) const
{
    // Hashes the bytes of the key value itself, not the memory it points to; a complemented
    // pointer must never be dereferenced.
    return static_cast<size_t>(CityHash64(&key, sizeof(key)));
}

ClassSerializationCommands* SerializationCache::BuildClassCommands(ScriptingClassPtr klass)
{
    ClassSerializationCommands* commands = ClassSerializationCommands::Create();
    bool depthWarningLogged = false;
    // The six engine kinds take at most six of the ten slots, which leaves at least four for the
    // lists of registered builders.
    for (TransferKindId kind : kEngineKinds)
        BuildSerializationCommandListForKind(kind, klass, *commands, depthWarningLogged);
    if (gBuilderSet)
    {
        for (SerializationCommandsBuilder builder : *gBuilderSet)
            builder(klass, *commands, depthWarningLogged);
    }
    // Runs after the lists are built because the names are gathered from the tolerant reader's
    // list. Without that list formerNames stays null.
    if (const SerializationCommandList* tolerant = commands->FindList(kTransferKindSafeBinaryRead))
        commands->formerNames = BuildScriptFieldFormerNames(*tolerant);
    return commands;
}

ClassSerializationCommands* SerializationCache::GetCommandsForClass(ScriptingClassPtr klass)
{
    if (!klass || !gCommandsTable)
        return nullptr;
    void* const key = MakeKey(klass);
    // The entry with a null pointer is the default that Find hands back for an absent key, so null
    // here means not built yet.
    if (ClassSerializationCommands* found = gCommandsTable->Find(key, CacheEntry{nullptr}).commands)
        return found;
    // Building creates managed instances: the loading thread must be known to the runtime.
    const ScriptingThreadAttachScope attach;
    ClassSerializationCommands* built = BuildClassCommands(klass);
    ClassSerializationCommands* stored = gCommandsTable->Insert(key, CacheEntry{built}).commands;
    // Another thread inserted the class meanwhile: its record serves.
    if (stored != built)
        ClassSerializationCommands::Destroy(built);
    return stored;
}

// Record pointers handed out earlier by GetCommandsForClass are invalid after this call; the next
// lookup of a class builds its record anew.
void SerializationCache::Clear()
{
    if (!gCommandsTable)
        return;
    ScriptingManager* manager = GetScriptingManager();
    gCommandsTable->ForEachAndClear([manager](void* key, const CacheEntry& entry) { DestroyRecord(key, entry, manager); });
}

uint64_t SerializationCache::GetCount()
{
    return gCommandsTable ? gCommandsTable->GetSize() : 0;
}

// Before the engine's other serialization caches and every user of the records.
static StaticInitCleanupEntry gSerializationCacheStaticInit(&InitializeSerializationCache, &CleanupSerializationCache, -999);
