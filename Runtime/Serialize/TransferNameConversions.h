#pragma once
// Field renames that stored data may still use. A class registers, under its
// type name and a field's current name, the old names that field had; the
// tolerant reader and the JSON reader accept a stored field under any of them
// when the current name is not stored.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

// Adds oldName to the old names of field newName of type typeName in the
// global registry. Called from start-up registrations with string literals,
// which the global registry keeps as given. Invalid names are logged.
void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName);

class TransferNameConversions
{
public:
    // The old names of one field, ordered by strcmp.
    class NameSet
    {
    public:
        explicit NameSet(MemLabelId label) : m_Names(label) {}
        uint64_t size() const { return m_Names.size(); }
        const char* operator[](uint64_t i) const { return m_Names[i]; }

    private:
        friend class TransferNameConversions;
        dynamic_array<const char*> m_Names;
    };

    // ownsStrings: every name is copied under the label and freed with the
    // registry; otherwise the given pointers are kept and must outlive it.
    // anyType: the renames hold under every type name (one object's own
    // fields, whatever type name it is read under); Add's typeName is ignored.
    TransferNameConversions(MemLabelId label, bool ownsStrings, bool anyType = false);
    ~TransferNameConversions();
    TransferNameConversions(const TransferNameConversions&) = delete;
    TransferNameConversions& operator=(const TransferNameConversions&) = delete;

    // Records oldName as an old name of (typeName, newName); an old name
    // already there is not added twice. False (after logging) for a null or
    // empty name or when memory ran out. Registrations happen before reads:
    // the sets handed out by Find stay valid until Clear.
    bool Add(const char* typeName, const char* oldName, const char* newName);
    // Every registration is forgotten (tests, shut-down).
    void Clear();
    // Number of (type, field) pairs with old names.
    uint64_t GetFieldCount() const { return m_Fields.size(); }

    // The old names of (typeName, newName), or null (also for a null registry).
    static const NameSet* Find(const TransferNameConversions* registry, const char* typeName, const char* newName);
    static bool Contains(const NameSet* set, const char* name);
    // Changes with every registration, clearing, making and ending of any
    // registry: equal counts mean every registry answers as it did.
    static uint64_t GetChangeCount();

private:
    struct Field
    {
        const char* typeName;
        const char* newName;
        NameSet* oldNames;
    };
    uint64_t LowerBound(const char* typeName, const char* newName) const;
    const char* Keep(const char* text);
    void Release(const char* text);

    dynamic_array<Field> m_Fields;
    MemLabelId m_Label;
    bool m_OwnsStrings;
    bool m_AnyType;
};

// The process-wide registry (created on first use, destroyed by the static
// clean-up; null only when memory ran out); it keeps the given pointers.
TransferNameConversions* GetTransferNameConversions();
// Empties the global registry (tests).
void ResetTransferNameConversionsForTests();
