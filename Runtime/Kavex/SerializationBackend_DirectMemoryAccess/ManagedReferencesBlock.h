#pragma once
// The references block: the objects that a script object's fields hold by
// reference, stored once after all of the host's fields as one record per
// reference id ("type": the class's "class", "ns" and "asm" strings; "data":
// the object's fields by its own class's list) and a terminator record. The
// operations here write it, read it (binary and tolerant), walk it for the
// reference remapper, and store the objects read into the fields and
// elements that wait for them.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class ManagedReferencesRegistry;
class PPtrRemapTransfer;
class SafeBinaryRead;
class TypeTreeBuildTransfer;

// Stands for the terminator record; never a class.
extern const ScriptingClassPtr kReferenceTerminatorClass;

// Stored-format values of the terminator record.
inline constexpr const char kReferenceTerminatorClassName[] = "Terminus";
inline constexpr const char kReferenceTerminatorNamespace[] = "QuarnEngine.DMAT";
inline constexpr const char kReferenceTerminatorAssembly[] = "FAKE_ASM";

// A record's "type": three empty strings for a null entry.
struct ReferencedManagedType
{
    core::string className{kMemSerialization};
    core::string nameSpace{kMemSerialization};
    core::string assemblyName{kMemSerialization};
};

// The strings of a class: a nested class is "Outer/Inner" (outermost first)
// with the outermost class's namespace. Null gives the empty strings,
// kReferenceTerminatorClass the terminator's.
ReferencedManagedType GetReferencedManagedType(ScriptingClassPtr klass);
// kReferenceTerminatorClass for the terminator's strings; null for empty
// strings and for strings that name no loaded class.
ScriptingClassPtr ResolveReferencedManagedType(const ReferencedManagedType& type);
bool IsNullReferencedManagedType(const ReferencedManagedType& type);
// Whether a class named by stored data may be created for a record: a class
// that may be held by reference, neither abstract nor an interface.
bool IsAcceptedReferencedClass(ScriptingClassPtr klass);

// Kind 3: every record in id order (objects met while writing a record join
// the registry and are written in the same pass), then the terminator. An
// object of a class the reader would refuse is written as a null entry, with
// one warning per class.
void WriteManagedReferencesRegistry(ManagedReferencesRegistry& registry, BinaryWriteTransfer& writer);
// Kind 1: the records, then the pending assignments. A record of a class that
// cannot be created ends the block: one error, the reader moves to the end of
// the object's data, and the objects not read stay null.
void ReadManagedReferencesRegistry(ManagedReferencesRegistry& registry, BinaryReadTransfer& reader);
// Kind 5: the records looked up by their ids' names under the open
// "references" node, then the pending assignments. hostClass names the host
// in the warning for a stored layout that names no record.
void SafeReadManagedReferencesRegistry(ManagedReferencesRegistry& registry, SafeBinaryRead& reader,
                                       ScriptingClassPtr hostClass);
// Kinds 0x007 and 0x107, with meta flag 1 pushed by the caller: each object
// goes to the managed-object visitor, then its fields are remapped.
void RemapManagedReferencesRegistry(ManagedReferencesRegistry& registry, PPtrRemapTransfer& remapper);

// Stores every id's object into the fields and elements waiting for it; an
// object that is not an instance of the declared class is stored as null.
void ApplyPendingManagedReferences(const ManagedReferencesRegistry& registry);

// What TransferScriptingObject does after the host's fields when the registry
// is not empty, per engine transfer.
void TransferManagedReferencesBlock(BinaryWriteTransfer& transfer, ManagedReferencesRegistry& registry, ScriptingClassPtr hostClass);
void TransferManagedReferencesBlock(BinaryReadTransfer& transfer, ManagedReferencesRegistry& registry, ScriptingClassPtr hostClass);
void TransferManagedReferencesBlock(SafeBinaryRead& transfer, ManagedReferencesRegistry& registry, ScriptingClassPtr hostClass);
void TransferManagedReferencesBlock(PPtrRemapTransfer& transfer, ManagedReferencesRegistry& registry, ScriptingClassPtr hostClass);
void TransferManagedReferencesBlock(TypeTreeBuildTransfer& transfer, ManagedReferencesRegistry& registry, ScriptingClassPtr hostClass);
