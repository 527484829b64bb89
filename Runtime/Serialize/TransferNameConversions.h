#pragma once
// Field renames that stored data may still use. Classes register at start-up
// that a stored field named with an old name is read as the field with the
// new name; the tolerant reader asks the table when a field is not found
// under its current name.

// Records that a stored field `oldName` of class `className` is read as the
// field `newName`. Called at start-up; errors are logged.
void RegisterAllowNameConversion(const char* className, const char* oldName, const char* newName);

class TransferNameConversions
{
public:
    // Adds the rename (class name, old field name) -> new field name. An
    // identical registration is accepted again; a different new name for a
    // pair already present is refused with an error and the first one kept.
    // Returns true when the rename is in the table afterwards.
    static bool Add(const char* className, const char* oldName, const char* newName);
    // The new name for a stored field of the class, or null. The text stays
    // valid until the table is cleared.
    static const char* Find(const char* className, const char* oldName);
    // Renames registered so far.
    static unsigned GetCount();
    // Forgets every rename (tests, and shut-down).
    static void Clear();
};
