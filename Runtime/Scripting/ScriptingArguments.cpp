/*
 * Fills the argument block of a managed call one slot at a time. Every typed add ends in AddValue,
 * which copies the bytes into the block, or in AddReference, which stores the given pointer; both
 * ask HasRoom first and raise the count last. Value arguments point into the block itself, so a
 * bytewise copy would still point at the source block. Copying therefore replays the adds through
 * CopyFrom.
 */
#include "Runtime/Scripting/ScriptingArguments.h"
#include <cstring>
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Scripting/ScriptingArguments";

bool IsManagedReferenceKind(int32_t kind)
{
    return kind == ScriptingArguments::kString || kind == ScriptingArguments::kObject || kind == ScriptingArguments::kArray;
}

// Kinds whose stored pointer is the caller's own memory: it takes no write barrier, and a copied
// block shares that memory with its source.
bool IsPassedPointerKind(int32_t kind)
{
    return kind == ScriptingArguments::kStruct || kind == ScriptingArguments::kOutArgument;
}
} // namespace

// Only the first m_Count slots are ever read (the invoke refuses a block with
// fewer arguments than the method takes), so a new block clears nothing: an
// invocation is built for every per-frame script call.
ScriptingArguments::ScriptingArguments() : m_Count(0)
{
}

ScriptingArguments::ScriptingArguments(const ScriptingArguments& other) : ScriptingArguments()
{
    CopyFrom(other);
}

ScriptingArguments& ScriptingArguments::operator=(const ScriptingArguments& other)
{
    // Without this test a self-assignment would zero the count before CopyFrom reads it, losing
    // every argument.
    if (this == &other)
        return *this;
    memset(m_Arguments, 0, sizeof(m_Arguments));
    // CopyFrom appends, so the count has to be 0 first; the copy then always fits, as the source
    // holds at most 12.
    m_Count = 0;
    CopyFrom(other);
    return *this;
}

// A value slot is copied whole whatever its kind: a boolean travels as its one byte and the seven
// zero bytes AddValue left after it.
void ScriptingArguments::CopyFrom(const ScriptingArguments& other)
{
    for (int i = 0; i < other.m_Count; ++i)
    {
        const int32_t kind = other.m_Kinds[i];
        if (IsManagedReferenceKind(kind))
            AddReference(kind, other.m_Arguments[i], true);
        else if (IsPassedPointerKind(kind))
            AddReference(kind, other.m_Arguments[i], false);
        else
            AddValue(kind, &other.m_Values[i], sizeof(uint64_t));
    }
}

bool ScriptingArguments::HasRoom() const
{
    if (m_Count < kMaxArguments)
        return true;
    // A 13th argument would write past the block.
    SubmitLogEntry(MakeLogEntry("A managed call takes at most 12 arguments: the argument was dropped", kLogModeError,
                                kSourceFile, __LINE__));
    return false;
}

bool ScriptingArguments::AddValue(int32_t kind, const void* value, uint32_t size)
{
    if (!HasRoom())
        return false;
    // The callers pass 1, 4 or 8 bytes; clearing first keeps old bytes out of the rest of the
    // slot.
    m_Values[m_Count] = 0;
    memcpy(&m_Values[m_Count], value, size);
    m_Arguments[m_Count] = &m_Values[m_Count];
    m_Kinds[m_Count] = kind;
    ++m_Count;
    return true;
}

bool ScriptingArguments::AddReference(int32_t kind, void* reference, bool managed)
{
    if (!HasRoom())
        return false;
    if (managed)
        Scripting::GCWriteBarrier(&m_Arguments[m_Count], static_cast<ScriptingObjectPtr>(reference));
    else
        m_Arguments[m_Count] = reference;
    m_Kinds[m_Count] = kind;
    ++m_Count;
    return true;
}

bool ScriptingArguments::AddBoolean(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    return AddValue(kBoolean, &byte, sizeof(byte));
}

bool ScriptingArguments::AddInt(int32_t value) { return AddValue(kInt, &value, sizeof(value)); }
bool ScriptingArguments::AddFloat(float value) { return AddValue(kFloat, &value, sizeof(value)); }
bool ScriptingArguments::AddEnum(int32_t value) { return AddValue(kEnum, &value, sizeof(value)); }
bool ScriptingArguments::AddInt64(int64_t value) { return AddValue(kInt64, &value, sizeof(value)); }
bool ScriptingArguments::AddPointer(intptr_t value) { return AddValue(kPointer, &value, sizeof(value)); }
// The bytes copied are the pointer itself, so the runtime receives the address of a slot holding
// it, whereas AddStruct hands over its pointer directly.
bool ScriptingArguments::AddRawPointer(const void* value) { return AddValue(kRawPointer, &value, sizeof(value)); }

bool ScriptingArguments::AddString(const char* utf8)
{
    // Checked first: a refused argument allocates no string.
    if (!HasRoom())
        return false;
    return AddReference(kString, Scripting::NewString(utf8), true);
}

bool ScriptingArguments::AddString(ScriptingStringPtr string) { return AddReference(kString, string, true); }
bool ScriptingArguments::AddObject(ScriptingObjectPtr object) { return AddReference(kObject, object, true); }
bool ScriptingArguments::AddStruct(const void* value) { return AddReference(kStruct, const_cast<void*>(value), false); }
bool ScriptingArguments::AddArray(ScriptingArrayPtr array) { return AddReference(kArray, array, true); }
bool ScriptingArguments::AddOutArgument(void* variable) { return AddReference(kOutArgument, variable, false); }

// Reads the slot as it is now, so a boolean written through the argument pointer during the call
// shows up here. The kind is not checked, and an index outside the count gives false.
bool ScriptingArguments::GetBooleanAt(int index) const
{
    if (index < 0 || index >= m_Count)
        return false;
    uint8_t byte;
    memcpy(&byte, &m_Values[index], sizeof(byte));
    return byte == 1;
}
