// The array of traits tables, how a table is filled, and the row lookup.
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingCollections.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRecordMemory.h"

namespace
{
// Holds one traits table per transfer kind in a single heap array, and answers which row of a
// table serves a given class. A new table is filled completely from the kind's routines and the
// current class pointers before it is stored, and the table it replaces is freed. The array owns
// the stored tables and frees them when it is destroyed. Rows are matched by class pointer, so a
// table is only of use while the classes it was filled with are current. A static initialization
// entry creates and destroys the array.
const char kTraitsSourceFile[] = "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraitsCache";
// The row lookup reports where the field's commands are chosen.
const char kEnumErrorSourceFile[] = "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/EmitSerializationCommandsForField";
constexpr int32_t kEnumErrorLine = 152;

using TraitsArray = dynamic_array<TransferFunctionScriptingTraits*>;
// Null before Create and after Destroy. No lock guards it, so tables must not be stored or freed
// while another thread looks one up.
TraitsArray* gTraitsCache = nullptr;

// The row classes of the running domain, in table order (the style row's
// class comes from the immediate-mode GUI module).
void GetBuiltinRowClasses(ScriptingClassPtr (&classes)[kBuiltinRowCount])
{
    // A class that is not available leaves its row with a null class. The row stays in place, so
    // row numbers still match the enum, and it never matches a lookup because
    // FindBuiltinTypeTraits turns null classes away first.
    for (ScriptingClassPtr& klass : classes)
        klass = nullptr;
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (common)
    {
        classes[kBuiltinRowInt32] = common->int32;
        classes[kBuiltinRowBoolean] = common->boolean;
        classes[kBuiltinRowSingle] = common->single;
        classes[kBuiltinRowString] = common->string;
        classes[kBuiltinRowByte] = common->byteClass;
        classes[kBuiltinRowInt16] = common->int16;
        classes[kBuiltinRowInt64] = common->int64;
        classes[kBuiltinRowChar] = common->charClass;
        classes[kBuiltinRowSByte] = common->sByte;
        classes[kBuiltinRowUInt16] = common->uInt16;
        classes[kBuiltinRowUInt32] = common->uInt32;
        classes[kBuiltinRowUInt64] = common->uInt64;
        classes[kBuiltinRowDouble] = common->doubleClass;
    }
    if (core)
    {
        classes[kBuiltinRowVector3] = core->Vector3;
        classes[kBuiltinRowVector3Int] = core->Vector3Int;
        classes[kBuiltinRowVector2] = core->Vector2;
        classes[kBuiltinRowVector2Int] = core->Vector2Int;
        classes[kBuiltinRowQuaternion] = core->Quaternion;
        classes[kBuiltinRowColor] = core->Color;
        classes[kBuiltinRowBounds] = core->Bounds;
        classes[kBuiltinRowBoundsInt] = core->BoundsInt;
        classes[kBuiltinRowVector4] = core->Vector4;
        classes[kBuiltinRowRect] = core->Rect;
        classes[kBuiltinRowRectInt] = core->RectInt;
        classes[kBuiltinRowMatrix4x4] = core->Matrix4x4;
        classes[kBuiltinRowColor32] = core->Color32;
        classes[kBuiltinRowLayerMask] = core->LayerMask;
        classes[kBuiltinRowPropertyName] = core->PropertyName;
        classes[kBuiltinRowSphericalHarmonicsL2] = core->SphericalHarmonicsL2;
        classes[kBuiltinRowAnimationCurve] = core->AnimationCurve;
        classes[kBuiltinRowGradient] = core->Gradient;
        classes[kBuiltinRowRectOffset] = core->RectOffset;
    }
}

uint32_t BuiltinRowMetaFlags(int32_t row)
{
    if (row == kBuiltinRowBoolean)
        return kFieldMetaFlagBooleanInByte;
    if (row == kBuiltinRowChar)
        return kFieldMetaFlagCharInUInt16;
    return 0;
}

// Byte and UInt16 move exactly as Boolean and Char do; only the flags differ.
int32_t RoutineSourceRow(int32_t row)
{
    if (row == kBuiltinRowByte)
        return kBuiltinRowBoolean;
    if (row == kBuiltinRowUInt16)
        return kBuiltinRowChar;
    return row;
}

// Meta flags and the reference mark keep their defaults here; the filling routine sets them
// afterwards where a row needs them.
BuiltinTypeTraits MakeRow(ScriptingClassPtr klass, const BuiltinTypeRoutines& routines, bool withFixedBuffer)
{
    BuiltinTypeTraits row;
    row.klass = klass;
    row.transferValue = routines.transferValue;
    row.transferArray = routines.transferArray;
    row.transferFixedBuffer = withFixedBuffer ? routines.transferFixedBuffer : nullptr;
    return row;
}

void CreateTraitsCache(void*)
{
    TransferFunctionScriptingTraitsCache::Create();
}

void DestroyTraitsCache(void*)
{
    TransferFunctionScriptingTraitsCache::Destroy();
}
} // namespace

TransferFunctionScriptingTraits::TransferFunctionScriptingTraits() : rows(kMemSerialization)
{
}

// Depends on the order of the enum: Int32 to Single gives three rows, Byte to Char four and SByte
// to Double five, twelve in all. A new row placed inside one of these ranges would count as
// primitive and keep its fixed-buffer routine.
bool IsPrimitiveBuiltinRow(int32_t row)
{
    return (row >= kBuiltinRowInt32 && row <= kBuiltinRowSingle) || (row >= kBuiltinRowByte && row <= kBuiltinRowChar) ||
           (row >= kBuiltinRowSByte && row <= kBuiltinRowDouble);
}

// Refilling releases the old rows, so row pointers obtained earlier from FindBuiltinTypeTraits
// become invalid.
void FillTransferFunctionScriptingTraits(TransferFunctionScriptingTraits& traits, const TransferKindRoutines& routines,
                                         ScriptingClassPtr styleClass)
{
    traits.rows.clear_dealloc();
    ScriptingClassPtr classes[kBuiltinRowCount];
    GetBuiltinRowClasses(classes);
    classes[kBuiltinRowGUIStyle] = styleClass;
    // The style row is the last one, so stopping at its index drops it without shifting any other
    // row: 33 rows with a style class, 32 without.
    const int32_t rowCount = styleClass ? kBuiltinRowCount : kBuiltinRowGUIStyle;
    traits.rows.reserve(static_cast<size_t>(rowCount), true);
    for (int32_t row = 0; row < rowCount; ++row)
    {
        // The class comes from the row itself and the routines from its source row. UInt16 is
        // keyed by its own class, moves with Char's routines, and gets flags of 0 below because
        // the flags too are taken from the row itself.
        BuiltinTypeTraits& entry = traits.rows.emplace_back(
            MakeRow(classes[row], routines.rows[RoutineSourceRow(row)], IsPrimitiveBuiltinRow(row)));
        entry.metaFlags = BuiltinRowMetaFlags(row);
        entry.mayHoldReferences = row == kBuiltinRowGUIStyle;
    }
    traits.invokeCallback = routines.invokeCallback;
    traits.transferArrayOrList = routines.transferArrayOrList;
    // Nested objects and managed references have no class key, so the class lookup never returns
    // them; their users take them from the table by name.
    traits.nestedObjectTraits = MakeRow(nullptr, routines.nestedObject, false);
    traits.managedReferenceTraits = MakeRow(nullptr, routines.managedReference, false);
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    // Without core classes the key is null, which switches off the object-reference fallback in
    // FindBuiltinTypeTraits.
    traits.objectReferenceTraits = MakeRow(core ? core->Object : nullptr, routines.objectReference, false);
    traits.objectReferenceTraits.mayHoldReferences = true;
}

// The returned table belongs to the cache, not to the caller. It stays valid until another table
// is stored for the same index or the cache is destroyed.
TransferFunctionScriptingTraits* CreateTransferFunctionScriptingTraits(TransferKindId kind, const TransferKindRoutines& routines,
                                                                       ScriptingClassPtr styleClass)
{
    void* memory = AllocateScriptingRecord(sizeof(TransferFunctionScriptingTraits), alignof(TransferFunctionScriptingTraits), kMemSerialization, kTraitsSourceFile, __LINE__);
    TransferFunctionScriptingTraits* traits = new (memory) TransferFunctionScriptingTraits();
    FillTransferFunctionScriptingTraits(*traits, routines, styleClass);
    // Set hands back the table it displaced, or null for a fresh index, and the destroy function
    // accepts null. The old table is freed only after the new one has taken its place.
    DestroyTransferFunctionScriptingTraits(TransferFunctionScriptingTraitsCache::Set(kind, traits));
    return traits;
}

void DestroyTransferFunctionScriptingTraits(TransferFunctionScriptingTraits* traits)
{
    if (!traits)
        return;
    // The table was built by placement new in separately allocated memory, so the destructor has
    // to run first, releasing the rows, before the memory is given back under the same label.
    traits->~TransferFunctionScriptingTraits();
    FreeMemory(traits, kMemSerialization);
}

void TransferFunctionScriptingTraitsCache::Create()
{
    if (gTraitsCache)
        return;
    void* memory = AllocateScriptingRecord(sizeof(TraitsArray), alignof(TraitsArray), kMemSerialization, kTraitsSourceFile, __LINE__);
    gTraitsCache = new (memory) TraitsArray(kMemSerialization);
}

// The tables go first because the array holds only plain pointers and would not free them itself.
// Resetting the pointer makes a second call harmless and lets Create start again.
void TransferFunctionScriptingTraitsCache::Destroy()
{
    if (!gTraitsCache)
        return;
    for (TransferFunctionScriptingTraits* traits : *gTraitsCache)
        DestroyTransferFunctionScriptingTraits(traits);
    gTraitsCache->~TraitsArray();
    FreeMemory(gTraitsCache, kMemSerialization);
    gTraitsCache = nullptr;
}

TransferFunctionScriptingTraits* TransferFunctionScriptingTraitsCache::Set(TransferKindId kind,
                                                                           TransferFunctionScriptingTraits* traits)
{
    // Makes sure the array exists, so a table can be stored even before the start-up entry has
    // run; Create does nothing when the array is already there.
    Create();
    const size_t index = kind.GetIndex();
    // Storing kind 0x003 in an empty array grows it to four entries, with 0 to 2 null. The index
    // comes from one byte, so the array never exceeds 256 entries.
    if (gTraitsCache->size() <= index)
        gTraitsCache->resize_filled(index + 1, nullptr);
    TransferFunctionScriptingTraits* previous = (*gTraitsCache)[index];
    (*gTraitsCache)[index] = traits;
    return previous;
}

// Only the low byte counts, so 0x007 and 0x107 get the same table; the variant affects the command
// list, not the routines.
TransferFunctionScriptingTraits* TransferFunctionScriptingTraitsCache::Get(TransferKindId kind)
{
    const size_t index = kind.GetIndex();
    return gTraitsCache && index < gTraitsCache->size() ? (*gTraitsCache)[index] : nullptr;
}

// This is the highest stored index plus one, not the number of tables, since gaps hold null.
uint32_t TransferFunctionScriptingTraitsCache::GetSize()
{
    return gTraitsCache ? static_cast<uint32_t>(gTraitsCache->size()) : 0;
}

// The result points into the table and must not be freed. The field is used only for the text of
// the enum error.
const BuiltinTypeTraits* FindBuiltinTypeTraits(const TransferFunctionScriptingTraits& traits, ScriptingClassPtr klass,
                                               ScriptingFieldPtr field)
{
    if (!klass)
        return nullptr;
    if (Scripting::ClassIsEnum(klass))
    {
        ScriptingTypePtr baseType = Scripting::GetEnumBaseType(klass);
        const int32_t baseKind = baseType ? Scripting::GetTypeKind(baseType) : 0;
        // Refused before the rows are searched, because the Int64 and UInt64 rows would otherwise
        // match and accept the enum.
        if (baseKind == kScriptingTypeKindI8 || baseKind == kScriptingTypeKindU8)
        {
            const core::string message = Scripting::FormatUnsupportedEnumTypeMessage(field, klass);
            SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kEnumErrorSourceFile, kEnumErrorLine));
            return nullptr;
        }
        // From here on the enum is treated as its underlying type: one based on a 16-bit signed
        // integer ends up at the Int16 row.
        klass = baseType ? Scripting::ClassFromType(baseType) : nullptr;
        if (!klass)
            return nullptr;
    }
    // Rows match the exact class only, and they are searched before the object-reference fallback,
    // so a class with its own row gets that row.
    for (const BuiltinTypeTraits& row : traits.rows)
    {
        if (row.klass == klass)
            return &row;
    }
    ScriptingClassPtr objectClass = traits.objectReferenceTraits.klass;
    if (objectClass && Scripting::GetTypeKind(Scripting::GetClassType(klass)) == kScriptingTypeKindClass &&
        Scripting::ClassHasParent(klass, objectClass))
        return &traits.objectReferenceTraits;
    return nullptr;
}

// The array exists before anything registers a table in it.
static StaticInitCleanupEntry gTransferFunctionScriptingTraitsCacheStaticInit(&CreateTraitsCache, &DestroyTraitsCache, 0);
