// The references block in the binary form (kinds 3 and 1), in the tolerant
// reader (kind 5), for the reference remapper, and the parts every form
// shares: the class strings, which classes a record may create, and the
// pending assignments.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedReferencesBlock.h"
#include <cstdio>
#include <cstring>
#include <set>
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/CommandListBuilding.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TypeTreeScriptFields.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ManagedReference/ManagedReferencesRegistry.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/LabelledAllocator.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Scripting/ScriptingRecordMemory.h"

// UINTPTR_MAX / 0xFF is a pointer with every byte 0x01, so times 0xFA gives every byte 0xFA. The
// value is only compared here, never looked into: it has to be ruled out before a class pointer
// goes to a Scripting call.
const ScriptingClassPtr kReferenceTerminatorClass = reinterpret_cast<ScriptingClassPtr>(UINTPTR_MAX / 0xFF * 0xFA);

namespace
{
const char kBlockSourceFile[] = "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedReferencesBlock";
// The runtime's object header, which every field offset counts.
constexpr int32_t kBlockObjectHeaderSize = 16;

// What is remembered per class.
enum ClassNote : int32_t
{
    // Set once a class has passed the full check in IsWritableReferencedClass, so that its later
    // objects skip the name lookup.
    kNoteWritableClass,
    // Silences only the repeated message. The class is checked again, and refused again, for each
    // further object.
    kWarningUnwritableClass,
    // Noted for the host class, not for the class of a referenced object.
    kWarningTemplateRecordOnly,
};
// The classes already checked or warned about, so that saving or loading many
// objects of one class checks and warns once. Cleared with the serialization
// caches (which a new scripting domain clears too).
using NotedClass = std::pair<ScriptingClassPtr, int32_t>;
using NotedClassSet = std::set<NotedClass, std::less<NotedClass>, LabelledAllocator<NotedClass>>;
// The users below test only gNotedClasses before they lock, so the mutex has to exist for as long
// as the set pointer is not null.
Mutex* gNotedClassesMutex = nullptr;
NotedClassSet* gNotedClasses = nullptr;

// Empties the set but keeps it allocated, so classes can be noted again straight afterwards.
void ClearNotedClasses()
{
    if (!gNotedClasses)
        return;
    Mutex::AutoLock lock(*gNotedClassesMutex);
    gNotedClasses->clear();
}

void CreateNotedClasses(void*)
{
    void* mutexMemory = AllocateScriptingRecord(sizeof(Mutex), alignof(Mutex), kMemSerialization, kBlockSourceFile, __LINE__);
    // The mutex comes before the set, because a non-null set tells the other functions that the
    // mutex can be locked.
    gNotedClassesMutex = new (mutexMemory) Mutex();
    void* setMemory =
        AllocateScriptingRecord(sizeof(NotedClassSet), alignof(NotedClassSet), kMemSerialization, kBlockSourceFile, __LINE__);
    gNotedClasses = new (setMemory) NotedClassSet(LabelledAllocator<NotedClass>(kMemSerialization));
    // Registered last, when both objects that the callback uses are in place.
    GlobalCallbacks::Get().clearSerializationCaches.Register(&ClearNotedClasses);
}

void DestroyNotedClasses(void*)
{
    if (!gNotedClasses)
        return;
    // Unregistered before anything is destroyed, so that a clearing of the caches cannot reach a
    // dead set.
    GlobalCallbacks::Get().clearSerializationCaches.Unregister(&ClearNotedClasses);
    gNotedClasses->~NotedClassSet();
    FreeMemory(gNotedClasses, kMemSerialization);
    // Nulled before the mutex goes, in the reverse order of CreateNotedClasses.
    gNotedClasses = nullptr;
    gNotedClassesMutex->~Mutex();
    FreeMemory(gNotedClassesMutex, kMemSerialization);
    gNotedClassesMutex = nullptr;
}

// True the first time a class is noted (and whenever the set is missing).
bool NoteClass(ScriptingClassPtr klass, ClassNote note)
{
    if (!gNotedClasses)
        return true;
    Mutex::AutoLock lock(*gNotedClassesMutex);
    // insert().second is true only for a pair not yet in the set. The note is part of the key, so
    // one class can carry several notes independently.
    return gNotedClasses->insert(NotedClass(klass, note)).second;
}

bool IsClassNoted(ScriptingClassPtr klass, ClassNote note)
{
    // With no set the answer is "not noted", which makes the caller do the full check instead of
    // skipping it.
    if (!gNotedClasses)
        return false;
    Mutex::AutoLock lock(*gNotedClassesMutex);
    return gNotedClasses->count(NotedClass(klass, note)) != 0;
}

// The line comes from the caller, so that the log entry points at the place that reports and not
// at this helper.
void LogBlockMessage(const core::string& message, int32_t mode, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), mode, kBlockSourceFile, line));
}

// "Outer/Inner" and the outermost class, for a class declared in others.
ScriptingClassPtr AppendNestedClassName(ScriptingClassPtr klass, core::string& name)
{
    // Recursion writes the declaring classes first. For Leaf inside Inner inside Outer, the calls
    // append "Outer", then "/Inner", then "/Leaf", and each level hands back Outer, whose
    // namespace the caller needs.
    ScriptingClassPtr outermost = klass;
    if (ScriptingClassPtr declaring = Scripting::GetDeclaringClass(klass))
    {
        outermost = AppendNestedClassName(declaring, name);
        name += "/";
    }
    name += Scripting::GetClassName(klass);
    return outermost;
}

// Looks only at the classes declared directly in outer. The caller goes down one level per name
// segment.
ScriptingClassPtr FindNestedClass(ScriptingClassPtr outer, const char* name, size_t length)
{
    dynamic_array<ScriptingClassPtr> nested(kMemTempAlloc);
    Scripting::GetNestedClasses(outer, nested);
    for (ScriptingClassPtr candidate : nested)
    {
        const char* candidateName = Scripting::GetClassName(candidate);
        // The name may run on into further segments, so it is bounded by length and not by a
        // terminator. Comparing the lengths first keeps the segment "In" from matching a class
        // called "Inner".
        if (strlen(candidateName) == length && strncmp(candidateName, name, length) == 0)
            return candidate;
    }
    return nullptr;
}

bool IsInstanceOf(ScriptingObjectPtr object, ScriptingClassPtr declaredClass)
{
    // A null object counts as no instance, so ApplyPendingManagedReferences stores null for it by
    // the same path as for an object of the wrong class.
    if (!object || !declaredClass)
        return false;
    ScriptingClassPtr klass = Scripting::GetObjectClass(object);
    return klass == declaredClass || Scripting::ClassIsSubclassOf(klass, declaredClass);
}

// ---- Binary form -------------------------------------------------------------------------

void WriteBlockString(BinaryWriteTransfer& writer, const core::string& text)
{
    // The stored string is a 4-byte length, the characters without a terminator, then alignment
    // padding. An empty string is just a zero length. ReadBlockString has to follow the same
    // steps.
    const int32_t length = static_cast<int32_t>(text.size());
    writer.WriteDirect(&length, sizeof(length));
    writer.WriteDirect(text.c_str(), static_cast<uint64_t>(length));
    writer.Align();
}

void ReadBlockString(BinaryReadTransfer& reader, core::string& text)
{
    int32_t length = 0;
    reader.ReadCount(length, 1);
    // The resize replaces whatever the string held, so a caller can reuse one string for many
    // records.
    text.resize(static_cast<size_t>(length));
    if (length > 0)
        reader.ReadDirect(text.data(), length);
    reader.Align();
}

void WriteReferencedManagedType(BinaryWriteTransfer& writer, const ReferencedManagedType& type)
{
    // The binary form stores no field names, so this order is the format:
    // ReadReferencedManagedType must read the three strings in the same sequence.
    WriteBlockString(writer, type.className);
    WriteBlockString(writer, type.nameSpace);
    WriteBlockString(writer, type.assemblyName);
}

void ReadReferencedManagedType(BinaryReadTransfer& reader, ReferencedManagedType& type)
{
    ReadBlockString(reader, type.className);
    ReadBlockString(reader, type.nameSpace);
    ReadBlockString(reader, type.assemblyName);
}

// Whether the reader would create the class from the strings it is written
// under (a generic instance, for one, is not found by its name). The other
// classes are written as null entries, warned about once.
bool IsWritableReferencedClass(ScriptingClassPtr klass, const ReferencedManagedType& type)
{
    if (IsClassNoted(klass, kNoteWritableClass))
        return true;
    // The strings have to lead back to this very class. If they resolved to nothing, or to another
    // class of that name, the reader would give up the block or create the wrong object.
    if (IsAcceptedReferencedClass(klass) && ResolveReferencedManagedType(type) == klass)
    {
        NoteClass(klass, kNoteWritableClass);
        return true;
    }
    // Only the message depends on the note. The result is false for every object of the class.
    if (NoteClass(klass, kWarningUnwritableClass))
        LogBlockMessage(Format("An object of class '%s' (namespace '%s', assembly '%s') is held by reference but its "
                               "class cannot be serialized by reference: it is saved as null.",
                               type.className.c_str(), type.nameSpace.c_str(), type.assemblyName.c_str()),
                        kLogModeWarningWithFileLine, __LINE__);
    return false;
}

// The caller supplies the consequence because the forms differ: the binary reader loses the later
// records too, the tolerant one only this object.
void LogUnreadableRecord(const ReferencedManagedType& type, const char* consequence, int32_t line)
{
    LogBlockMessage(Format("A referenced object of class '%s' (namespace '%s', assembly '%s') cannot be read: no such "
                           "class that can be held by reference is loaded. %s",
                           type.className.c_str(), type.nameSpace.c_str(), type.assemblyName.c_str(), consequence),
                    kLogModeError, line);
}

// ---- Tolerant form -----------------------------------------------------------------------

void SafeReadReferencedManagedType(SafeBinaryRead& reader, ReferencedManagedType& type)
{
    reader.TransferString(type.className, "class");
    reader.TransferString(type.nameSpace, "ns");
    reader.TransferString(type.assemblyName, "asm");
}

// One open "ReferencedObject": the object its "type" and "data" make, or null.
ScriptingObjectPtr SafeReadReferencedObject(SafeBinaryRead& reader)
{
    // A BeginTransfer that answers kNotFound has opened nothing and gets no EndTransfer. Every
    // other answer must be paired with one.
    if (reader.BeginTransfer("type", "ReferencedManagedType", nullptr, true) == SafeBinaryRead::kNotFound)
        return nullptr;
    ReferencedManagedType type;
    SafeReadReferencedManagedType(reader, type);
    // "type" is closed before "data" is looked up, since both are children of the record.
    reader.EndTransfer();
    if (IsNullReferencedManagedType(type))
        return nullptr;
    ScriptingClassPtr klass = ResolveReferencedManagedType(type);
    // Lets the terminator record be read through this function like any other: it yields no object
    // and logs no error.
    if (klass == kReferenceTerminatorClass)
        return nullptr;
    // Refusing one record costs nothing else here, because the following records are found by name
    // and not by their position in the stream.
    if (!IsAcceptedReferencedClass(klass))
    {
        LogUnreadableRecord(type, "It is null.", __LINE__);
        return nullptr;
    }
    if (reader.BeginTransfer("data", "ReferencedObjectData", nullptr, true) == SafeBinaryRead::kNotFound)
        return nullptr;
    // The object is created only once its data is known to exist, so a record without "data" gives
    // null and not an object with default fields.
    ScriptingObjectPtr object = Scripting::NewObject(klass);
    RunScriptingObjectCommands(kTransferKindSafeBinaryRead, &reader, object, klass, nullptr);
    reader.EndTransfer();
    return object;
}

// A record under the open node, looked up by name; null when absent.
ScriptingObjectPtr SafeReadRecord(SafeBinaryRead& reader, const char* name, bool& found)
{
    // Reported apart from the object, because a null entry is a record that was found and still
    // returns null. The caller needs the difference to recognise a layout without any records.
    found = reader.BeginTransfer(name, "ReferencedObject", nullptr, true) != SafeBinaryRead::kNotFound;
    if (!found)
        return nullptr;
    ScriptingObjectPtr object = SafeReadReferencedObject(reader);
    reader.EndTransfer();
    return object;
}

TransferKindId GetRemapKind(const PPtrRemapTransfer& remapper)
{
    // With file-local identifiers the list of all fields is run, otherwise the one limited to
    // references.
    return (remapper.GetOptions() & kUseFileLocalIdentifiers) ? kTransferKindRemapAllFields : kTransferKindRemapReferencesOnly;
}
} // namespace

ReferencedManagedType GetReferencedManagedType(ScriptingClassPtr klass)
{
    ReferencedManagedType type;
    // Answered before any Scripting call, because the marker does not point at a class.
    if (klass == kReferenceTerminatorClass)
    {
        type.className = kReferenceTerminatorClassName;
        type.nameSpace = kReferenceTerminatorNamespace;
        type.assemblyName = kReferenceTerminatorAssembly;
        return type;
    }
    if (!klass)
        return type;
    // The namespace is taken from the outermost class because ResolveReferencedManagedType starts
    // its lookup there and finds the inner classes from it.
    ScriptingClassPtr outermost = AppendNestedClassName(klass, type.className);
    type.nameSpace = Scripting::GetClassNamespace(outermost);
    type.assemblyName = Scripting::GetClassAssemblyName(klass);
    return type;
}

bool IsNullReferencedManagedType(const ReferencedManagedType& type)
{
    // All three have to be empty. A record with an assembly but no class name is not a null entry:
    // it resolves to null and is reported as unreadable.
    return type.className.empty() && type.nameSpace.empty() && type.assemblyName.empty();
}

ScriptingClassPtr ResolveReferencedManagedType(const ReferencedManagedType& type)
{
    // Compared first and on all three strings, so a real class that shares only the name is still
    // looked up normally.
    if (type.className == kReferenceTerminatorClassName && type.nameSpace == kReferenceTerminatorNamespace &&
        type.assemblyName == kReferenceTerminatorAssembly)
        return kReferenceTerminatorClass;
    if (type.className.empty())
        return nullptr;
    // The first name is found in the namespace, every further one among the classes declared in the one before.
    const char* name = type.className.c_str();
    const char* slash = strchr(name, '/');
    // For "Outer/Inner/Leaf" the slash is at position 5, so first is "Outer". The loop then takes
    // "Inner" and "Leaf", and ends when no further slash is found.
    const core::string first(name, slash ? static_cast<size_t>(slash - name) : strlen(name), kMemTempAlloc);
    ScriptingClassPtr klass = Scripting::GetClassFromImage(type.assemblyName.c_str(), type.nameSpace.c_str(), first.c_str());
    // Stops at the first segment that is not found, which makes the whole name resolve to null.
    while (klass && slash)
    {
        const char* segment = slash + 1;
        slash = strchr(segment, '/');
        klass = FindNestedClass(klass, segment, slash ? static_cast<size_t>(slash - segment) : strlen(segment));
    }
    return klass;
}

bool IsAcceptedReferencedClass(ScriptingClassPtr klass)
{
    // The null and marker tests come first, since the calls after them need a real class. Writer
    // and readers share this test, so the writer leaves out what a reader would refuse.
    return klass && klass != kReferenceTerminatorClass && IsSerializableClass(klass, true) &&
           !Scripting::ClassIsAbstract(klass) && !Scripting::ClassIsInterface(klass);
}

void ApplyPendingManagedReferences(const ManagedReferencesRegistry& registry)
{
    // Runs after the records are read, because a field can name an id whose object is created
    // later, and objects can refer to each other in a circle.
    for (int32_t id = 0; id < registry.GetObjectCount(); ++id)
    {
        const dynamic_array<ManagedReferenceAssignment>* pending = registry.FindPendingReferences(id);
        if (!pending)
            continue;
        ScriptingObjectPtr object = registry.GetObject(id);
        for (const ManagedReferenceAssignment& assignment : *pending)
        {
            if (!assignment.target)
                continue;
            // Stored data may pair an id with an object of any class. Storing one that does not
            // fit the declared type would break the type rules of managed code, so null is stored
            // in its place.
            ScriptingObjectPtr stored = IsInstanceOf(object, assignment.declaredClass) ? object : nullptr;
            // An elementIndex of zero or more means that target is the array itself, and the field
            // offsets are not used.
            if (assignment.elementIndex >= 0)
            {
                ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(assignment.target);
                // An index beyond the array's present length is skipped and nothing is stored for
                // it.
                if (static_cast<uint32_t>(assignment.elementIndex) < Scripting::GetScriptingArrayLength(array))
                    Scripting::SetScriptingArrayObjectElement(array, static_cast<uint32_t>(assignment.elementIndex), stored);
                continue;
            }
            char* address = reinterpret_cast<char*>(assignment.target) + assignment.fieldOffset;
            // Both offsets count an object header, so one has to come off. A struct at offset 40
            // of its host with a field at offset 24 gives 24 + 40 - 16 = 48 bytes from the start
            // of the host object.
            if (assignment.structOffset >= 0)
                address += assignment.structOffset - kBlockObjectHeaderSize;
            // The write barrier tells the garbage collector about the new reference, which a plain
            // pointer write would not.
            Scripting::GCWriteBarrier(address, stored);
        }
    }
}

void WriteManagedReferencesRegistry(ManagedReferencesRegistry& registry, BinaryWriteTransfer& writer)
{
    // The count is read on every turn: records written add the objects they hold.
    for (int32_t id = 0; id < registry.GetObjectCount(); ++id)
    {
        ScriptingObjectPtr object = registry.GetObject(id);
        ScriptingClassPtr klass = object ? Scripting::GetObjectClass(object) : nullptr;
        const ReferencedManagedType type = GetReferencedManagedType(klass);
        // A null entry still takes its place in the block, because the reader derives each id from
        // the record's position. No data follows its three empty strings.
        if (!klass || !IsWritableReferencedClass(klass, type))
        {
            WriteReferencedManagedType(writer, ReferencedManagedType());
            continue;
        }
        WriteReferencedManagedType(writer, type);
        RunScriptingObjectCommands(kTransferKindBinaryWrite, &writer, object, klass, nullptr);
    }
    // Written even when there are no records, since no count is stored and this is what marks the
    // end of the block.
    WriteReferencedManagedType(writer, GetReferencedManagedType(kReferenceTerminatorClass));
}

void ReadManagedReferencesRegistry(ManagedReferencesRegistry& registry, BinaryReadTransfer& reader)
{
    // One set of strings serves all records, as reading replaces their contents.
    ReferencedManagedType type;
    bool terminated = false;
    for (int32_t id = 0; id < registry.GetObjectCount() && !reader.HasFailed(); ++id)
    {
        ReadReferencedManagedType(reader, type);
        // A null entry has no data part, so the next record follows at once and this id keeps no
        // object.
        if (IsNullReferencedManagedType(type))
            continue;
        ScriptingClassPtr klass = ResolveReferencedManagedType(type);
        if (klass == kReferenceTerminatorClass)
        {
            // Fewer records than ids read: the block ends here, the rest stay null.
            terminated = true;
            break;
        }
        if (!IsAcceptedReferencedClass(klass))
        {
            // Its data cannot be passed over without its class: the rest of the
            // object's data (the block is its last part) is given up.
            LogUnreadableRecord(type, "It and the references stored after it are null.", __LINE__);
            reader.MoveToEndOfData();
            terminated = true;
            break;
        }
        ScriptingObjectPtr object = Scripting::NewObject(klass);
        // The object is registered before its fields are read, so its id is already filled when a
        // field inside it refers back to it.
        registry.SetObject(id, object);
        RunScriptingObjectCommands(kTransferKindBinaryRead, &reader, object, klass, nullptr);
    }
    // When the loop ran through every id the terminator is still unread. Taking it here leaves the
    // reader behind the block. After a break there is nothing left to take.
    if (!terminated)
        ReadReferencedManagedType(reader, type);
    // Reached from every exit of the loop, so that fields waiting for an object that was not read
    // are set to null.
    ApplyPendingManagedReferences(registry);
}

void SafeReadManagedReferencesRegistry(ManagedReferencesRegistry& registry, SafeBinaryRead& reader, ScriptingClassPtr hostClass)
{
    bool anyRecord = false;
    for (int32_t id = 0; id < registry.GetObjectCount() && !reader.IsOutOfBounds(); ++id)
    {
        // The id as 8 upper-case hexadecimal digits.
        char name[16];
        // Id 26 becomes "0000001A". Eight digits and the terminator fit in the 16 characters.
        snprintf(name, sizeof(name), "%08X", static_cast<uint32_t>(id));
        bool found = false;
        ScriptingObjectPtr object = SafeReadRecord(reader, name, found);
        // Also stores null for a record that is absent, so each id visited has a definite result.
        registry.SetObject(id, object);
        anyRecord |= found;
    }
    bool terminatorFound = false;
    SafeReadRecord(reader, "EndOfObjectListMarker", terminatorFound);
    // An empty registry needs no warning, as no field waits for an object.
    if (!anyRecord && registry.GetObjectCount() > 0)
    {
        // A layout that describes the block by its template record alone names
        // no object: the references stay null.
        bool templateFound = false;
        // Only the presence of the template record matters. The object returned is ignored.
        SafeReadRecord(reader, "xxxxxxxx", templateFound);
        if (templateFound && NoteClass(hostClass, kWarningTemplateRecordOnly))
            LogBlockMessage(Format("The objects that '%s' holds by reference cannot be read from data of another "
                                   "layout: the stored layout names none of them. Those references are null.",
                                   hostClass ? Scripting::GetClassName(hostClass) : ""),
                            kLogModeWarningWithFileLine, __LINE__);
    }
    ApplyPendingManagedReferences(registry);
}

void RemapManagedReferencesRegistry(ManagedReferencesRegistry& registry, PPtrRemapTransfer& remapper)
{
    const TransferKindId kind = GetRemapKind(remapper);
    for (int32_t id = 0; id < registry.GetObjectCount(); ++id)
    {
        // The fields of a null entry do not exist, so it is passed over before the visitor sees
        // it.
        ScriptingObjectPtr object = registry.GetObject(id);
        if (!object)
            continue;
        // The visitor is optional. When there is one, it gets the object before its fields are
        // remapped, together with the meta flags the caller has pushed.
        if (ManagedObjectVisitor* visitor = remapper.GetManagedObjectVisitor())
            visitor->VisitManagedObject(object, remapper.GetCurrentMetaFlags());
        // The list comes from the object's own class, which may be derived from the class its
        // field declares.
        RunScriptingObjectCommands(kind, &remapper, object, Scripting::GetObjectClass(object), nullptr);
    }
}

void TransferManagedReferencesBlock(BinaryWriteTransfer& transfer, ManagedReferencesRegistry& registry, ScriptingClassPtr)
{
    WriteManagedReferencesRegistry(registry, transfer);
}

void TransferManagedReferencesBlock(BinaryReadTransfer& transfer, ManagedReferencesRegistry& registry, ScriptingClassPtr)
{
    ReadManagedReferencesRegistry(registry, transfer);
}

void TransferManagedReferencesBlock(SafeBinaryRead& transfer, ManagedReferencesRegistry& registry, ScriptingClassPtr hostClass)
{
    ConversionFunction conversion = nullptr;
    const int32_t answer = transfer.BeginTransfer("references", "ManagedReferencesRegistry", &conversion, false);
    // Nothing was opened, so this path returns without the EndTransfer below.
    if (answer == SafeBinaryRead::kNotFound)
        return;
    // The stored node has another type. A registered conversion fills the registry instead of the
    // record reader, and without one the registry is left as it is.
    if (answer == SafeBinaryRead::kNeedConversion)
    {
        if (conversion)
            conversion(&registry, transfer);
    }
    else
    {
        SafeReadManagedReferencesRegistry(registry, transfer, hostClass);
    }
    transfer.EndTransfer();
}

void TransferManagedReferencesBlock(PPtrRemapTransfer& transfer, ManagedReferencesRegistry& registry, ScriptingClassPtr)
{
    // The flag covers the referenced objects only. It is popped afterwards so that what the host
    // transfers next is not affected.
    transfer.PushMetaFlag(1);
    RemapManagedReferencesRegistry(registry, transfer);
    transfer.PopMetaFlag();
}

void TransferManagedReferencesBlock(TypeTreeBuildTransfer& transfer, ManagedReferencesRegistry& registry, ScriptingClassPtr)
{
    DescribeManagedReferences(transfer, registry);
}

// Ties the set and its mutex to static start-up and shutdown. Before the first and after the
// second, NoteClass and IsClassNoted fall back to their answers for a missing set.
static StaticInitCleanupEntry gManagedReferencesBlockStaticInit(&CreateNotedClasses, &DestroyNotedClasses, 0);
