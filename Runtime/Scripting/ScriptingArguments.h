#pragma once
// The argument block of a managed call, on the caller's stack: inline value
// slots, the argument pointers the runtime's invoke receives, and each slot's
// kind. A value-type argument's pointer is the address of its slot, a
// reference-type argument's pointer is the reference itself, an out argument's
// pointer is the caller's variable. At most kMaxArguments.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

class ScriptingArguments
{
public:
    static constexpr int kMaxArguments = 12;

    enum Kind : int32_t
    {
        kBoolean = 0,
        kInt = 1,
        kFloat = 2,
        kValue8 = 3, // an 8-byte value; no add operation
        kString = 4,
        kObject = 5,
        kStruct = 6,
        kArray = 7,
        kEnum = 8,
        kInt64 = 9,
        kPointer = 10,
        kRawPointer = 11,
        kOutArgument = 12,
    };

    ScriptingArguments();
    // Slots are added again in order: value kinds point at this block's own
    // slots, references are stored through the write barrier, struct and out
    // pointers are copied as they are.
    ScriptingArguments(const ScriptingArguments& other);
    ScriptingArguments& operator=(const ScriptingArguments& other);

    // Each returns false, logging an error, once kMaxArguments are in: the
    // argument is dropped and the count stays.
    bool AddBoolean(bool value);
    bool AddInt(int32_t value);
    bool AddFloat(float value);
    // A managed string made from UTF-8 text.
    bool AddString(const char* utf8);
    bool AddString(ScriptingStringPtr string);
    bool AddObject(ScriptingObjectPtr object);
    // The caller keeps the value's memory alive for the call.
    bool AddStruct(const void* value);
    bool AddArray(ScriptingArrayPtr array);
    bool AddEnum(int32_t value);
    bool AddInt64(int64_t value);
    bool AddPointer(intptr_t value);
    bool AddPointer(const void* value) { return AddPointer(reinterpret_cast<intptr_t>(value)); }
    bool AddRawPointer(const void* value);
    // The variable that receives an out or by-reference result.
    bool AddOutArgument(void* variable);

    int GetCount() const { return m_Count; }
    // Drops the arguments from index count on; a larger count changes nothing.
    void TrimCount(int count)
    {
        if (count >= 0 && count < m_Count)
            m_Count = count;
    }
    Kind GetKind(int index) const { return static_cast<Kind>(m_Kinds[index]); }
    // What the runtime receives for the argument at index (below the count).
    void* GetArgument(int index) const { return m_Arguments[index]; }
    void* const* GetArguments() const { return m_Arguments; }
    bool GetBooleanAt(int index) const;

private:
    bool HasRoom() const;
    bool AddValue(int32_t kind, const void* value, uint32_t size);
    bool AddReference(int32_t kind, void* reference, bool managed);
    void CopyFrom(const ScriptingArguments& other);

    uint64_t m_Values[kMaxArguments];
    void* m_Arguments[kMaxArguments];
    int32_t m_Kinds[kMaxArguments];
    int32_t m_Count;
};
