#pragma once
// Per transfer kind, the routines that move script fields of the built-in
// types (numbers, strings, the engine's math and colour types, curves,
// gradients, styles) and the routines every field list needs (callbacks,
// arrays and lists, nested objects, objects held by reference, engine object
// references). One table per kind, all in one array indexed by the kind.
// Tables are written on the main thread while the scripting domain is set up
// and only read afterwards.
#include <cstdint>
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SerializationCommand.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferKindId.h"

// Meta flags that rows and commands hand to the transfer with a field.
enum : uint32_t
{
    kFieldMetaFlagBooleanInByte = 0x100,
    kFieldMetaFlagCharInUInt16 = 0x2000000,
    kFieldMetaFlagFixedBuffer = 0x8000000,
};

// The transfer option bit that keeps serialization callbacks from running.
inline constexpr uint32_t kTransferOptionNoSerializationCallbacks = 1u << 7;

// The built-in types in table order; every kind's table has the same rows.
// The style row exists only while the immediate-mode GUI module provides its
// style class.
enum BuiltinTypeRow : int32_t
{
    kBuiltinRowInt32,
    kBuiltinRowBoolean,
    kBuiltinRowSingle,
    kBuiltinRowString,
    kBuiltinRowVector3,
    kBuiltinRowVector3Int,
    kBuiltinRowVector2,
    kBuiltinRowVector2Int,
    kBuiltinRowQuaternion,
    kBuiltinRowColor,
    kBuiltinRowBounds,
    kBuiltinRowBoundsInt,
    kBuiltinRowByte,
    kBuiltinRowInt16,
    kBuiltinRowInt64,
    kBuiltinRowChar,
    kBuiltinRowVector4,
    kBuiltinRowRect,
    kBuiltinRowRectInt,
    kBuiltinRowMatrix4x4,
    kBuiltinRowColor32,
    kBuiltinRowLayerMask,
    kBuiltinRowPropertyName,
    kBuiltinRowSphericalHarmonicsL2,
    kBuiltinRowAnimationCurve,
    kBuiltinRowGradient,
    kBuiltinRowRectOffset,
    kBuiltinRowSByte,
    kBuiltinRowUInt16,
    kBuiltinRowUInt32,
    kBuiltinRowUInt64,
    kBuiltinRowDouble,
    kBuiltinRowGUIStyle,
    kBuiltinRowCount,
};

struct BuiltinTypeTraits
{
    ScriptingClassPtr klass = nullptr;
    // One field in place; all elements of an array through the run's ArraySlot;
    // a fixed-size buffer of this element type (primitive rows only).
    SerializationCommandRoutine transferValue = nullptr;
    SerializationCommandRoutine transferArray = nullptr;
    SerializationCommandRoutine transferFixedBuffer = nullptr;
    uint32_t metaFlags = 0;
    bool mayHoldReferences = false;
};

struct TransferFunctionScriptingTraits
{
    TransferFunctionScriptingTraits();

    dynamic_array<BuiltinTypeTraits> rows;
    SerializationCommandRoutine invokeCallback = nullptr;
    SerializationCommandRoutine transferArrayOrList = nullptr;
    BuiltinTypeTraits nestedObjectTraits;
    BuiltinTypeTraits managedReferenceTraits;
    // Fields and arrays of engine object references; keyed by QuarnEngine.Object.
    BuiltinTypeTraits objectReferenceTraits;
};

// What one kind brings to its table. Filling enforces the shape every table
// has: rows Byte and UInt16 take the routines of rows Boolean and Char, only
// the twelve primitive rows keep a fixed-buffer routine, the special rows
// none.
struct BuiltinTypeRoutines
{
    SerializationCommandRoutine transferValue = nullptr;
    SerializationCommandRoutine transferArray = nullptr;
    SerializationCommandRoutine transferFixedBuffer = nullptr;
};

struct TransferKindRoutines
{
    BuiltinTypeRoutines rows[kBuiltinRowCount];
    SerializationCommandRoutine invokeCallback = nullptr;
    SerializationCommandRoutine transferArrayOrList = nullptr;
    BuiltinTypeRoutines nestedObject;
    BuiltinTypeRoutines managedReference;
    BuiltinTypeRoutines objectReference;
};

// Whether a row is one of the twelve primitive number, boolean and character types.
bool IsPrimitiveBuiltinRow(int32_t row);

// Clears the table's rows, then fills every row and special member with the
// kind's routines, the row classes of the running domain and the rows' meta
// flags. A null style class (no immediate-mode GUI module) leaves out the
// style row.
void FillTransferFunctionScriptingTraits(TransferFunctionScriptingTraits& traits, const TransferKindRoutines& routines,
                                         ScriptingClassPtr styleClass);
// A new filled table stored at the kind's index; a table stored there before is destroyed.
TransferFunctionScriptingTraits* CreateTransferFunctionScriptingTraits(TransferKindId kind, const TransferKindRoutines& routines,
                                                                       ScriptingClassPtr styleClass);
void DestroyTransferFunctionScriptingTraits(TransferFunctionScriptingTraits* traits);

// The tables of all kinds, indexed by a kind's low byte.
namespace TransferFunctionScriptingTraitsCache
{
// Start-up and shutdown: an empty array, and the array with every table freed.
void Create();
void Destroy();
// Stores the table at the kind's index, growing the array with null entries;
// returns the table that was there (the caller's to free).
TransferFunctionScriptingTraits* Set(TransferKindId kind, TransferFunctionScriptingTraits* traits);
// The table at the kind's index; null for an index without one, also past the array's end.
TransferFunctionScriptingTraits* Get(TransferKindId kind);
uint32_t GetSize();
} // namespace TransferFunctionScriptingTraitsCache

// The engine's tables of kinds 1, 3, 6, 7 and 5, in this order, with the
// style row keyed by the given class (null: no style row).
void RegisterEngineTransferFunctionScriptingTraits(ScriptingClassPtr styleClass);

// The row serving a class: an enum by its underlying integer type (a 64-bit
// one is refused with an error naming the field, and gets null), else the row
// of that class, else for classes of kind class deriving from QuarnEngine.Object
// the object-reference row, else null.
const BuiltinTypeTraits* FindBuiltinTypeTraits(const TransferFunctionScriptingTraits& traits, ScriptingClassPtr klass,
                                               ScriptingFieldPtr field);
