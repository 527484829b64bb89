#pragma once
// The command lists of every managed class, built once per class for all
// transfer kinds at its first transfer and kept for the life of the process.
// Lookups take no lock, from any thread; building happens outside any lock,
// and when two threads build the same class the first insert wins.
#include <cstddef>
#include <cstdint>
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SerializationCommand.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferKindId.h"

struct TransferFunctionScriptingTraits;
class TransferNameConversions;

// One class's lists, one slot per kind in build order.
struct ClassSerializationCommands
{
    static constexpr int32_t kMaxLists = 10;

    struct Slot
    {
        TransferKindId kind;
        SerializationCommandList list;
    };

    int32_t count = 0;
    Slot slots[kMaxLists];
    // The former names of the class's fields (ScriptFieldFormerNames.h); null for none.
    TransferNameConversions* formerNames = nullptr;

    // The kind's list; null when the record holds none for it.
    const SerializationCommandList* FindList(TransferKindId kind) const;

    // An empty record (memory label "Kavex"), and its release with all lists.
    static ClassSerializationCommands* Create();
    static void Destroy(ClassSerializationCommands* commands);
    // Records created and not yet destroyed, cached or not.
    static int64_t GetLiveCount();
};

// A module's builder of its own kinds' lists, run for every record built:
// (class, record, the build's depth-warning flag).
using SerializationCommandsBuilder = void (*)(ScriptingClassPtr klass, ClassSerializationCommands& commands,
                                              bool& depthWarningLogged);

// Builds the kind's list for the class with that table into the record's next
// slot. A record without room refuses the list with an error; transfers of
// that kind then build the list for each run.
void BuildSerializationCommandList(const TransferFunctionScriptingTraits& traits, TransferKindId kind, ScriptingClassPtr klass,
                                   ClassSerializationCommands& commands, bool& depthWarningLogged);
// The same with the kind's registered table; nothing when the kind has none.
void BuildSerializationCommandListForKind(TransferKindId kind, ScriptingClassPtr klass, ClassSerializationCommands& commands,
                                          bool& depthWarningLogged);

// The builders run in address order, each once however often registered.
void RegisterSerializationCommandsBuilder(SerializationCommandsBuilder builder);
void UnregisterSerializationCommandsBuilder(SerializationCommandsBuilder builder);

namespace SerializationCache
{
// The key of a class: its pointer's bitwise complement.
struct CacheEntry
{
    ClassSerializationCommands* commands;
};
struct CommandsHashMapHasher
{
    size_t operator()(void* key) const;
};

// A new record with the lists of kinds 1, 3, 6, 0x107, 0x007 and 5, then those
// of every registered builder.
ClassSerializationCommands* BuildClassCommands(ScriptingClassPtr klass);
// The class's record, built and cached on first use; null for a null class.
ClassSerializationCommands* GetCommandsForClass(ScriptingClassPtr klass);
// Destroys every record (script caches forget theirs); registered on the
// engine's clear-serialization-caches callback list.
void Clear();
// The classes that hold a record.
uint64_t GetCount();
} // namespace SerializationCache
