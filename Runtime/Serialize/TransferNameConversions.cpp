#include "Runtime/Serialize/TransferNameConversions.h"
#include <cstring>
#include "Runtime/Containers/ConstantString.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/TransferNameConversions";

struct Rename
{
    ConstantString className;
    ConstantString oldName;
    ConstantString newName;
};
} // namespace

// The element holds only ConstantStrings, which relocate bytewise.
template <>
struct IsTriviallyRelocatable<Rename> : std::true_type
{
};

namespace
{

int CompareKey(const Rename& rename, const char* className, const char* oldName)
{
    const int byClass = strcmp(rename.className.c_str(), className);
    return byClass ? byClass : strcmp(rename.oldName.c_str(), oldName);
}

// Renames sorted by (class name, old name). Registrations happen at start-up;
// the tolerant reader may look up from loading threads.
class RenameTable
{
public:
    RenameTable() : m_Renames(kMemSerialization) {}

    bool Add(const char* className, const char* oldName, const char* newName)
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
        const uint64_t index = LowerBound(className, oldName);
        if (index < m_Renames.size() && CompareKey(m_Renames[index], className, oldName) == 0)
            return m_Renames[index].newName == newName;
        m_Renames.insert(m_Renames.begin() + index, Rename{ConstantString(className, kMemSerialization), ConstantString(oldName, kMemSerialization),
                                                           ConstantString(newName, kMemSerialization)});
        return true;
    }

    const char* Find(const char* className, const char* oldName)
    {
        ReadWriteSpinLock::AutoReadLock lock(m_Lock);
        const uint64_t index = LowerBound(className, oldName);
        if (index < m_Renames.size() && CompareKey(m_Renames[index], className, oldName) == 0)
            return m_Renames[index].newName.c_str();
        return nullptr;
    }

    unsigned GetCount()
    {
        ReadWriteSpinLock::AutoReadLock lock(m_Lock);
        return static_cast<unsigned>(m_Renames.size());
    }

    void Clear()
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
        m_Renames.clear_dealloc();
    }

private:
    uint64_t LowerBound(const char* className, const char* oldName) const
    {
        uint64_t first = 0;
        uint64_t count = m_Renames.size();
        while (count > 0)
        {
            const uint64_t half = count / 2;
            if (CompareKey(m_Renames[first + half], className, oldName) < 0)
            {
                first += half + 1;
                count -= half + 1;
            }
            else
            {
                count = half;
            }
        }
        return first;
    }

    dynamic_array<Rename> m_Renames;
    ReadWriteSpinLock m_Lock;
};

bool IsValidName(const char* name) { return name && name[0] != '\0'; }

RuntimeStatic<RenameTable> gRenameTable(kMemSerialization, "Serialize", "TransferNameConversions", RuntimeStaticCreation::kOnFirstUse);
} // namespace

bool TransferNameConversions::Add(const char* className, const char* oldName, const char* newName)
{
    if (!IsValidName(className) || !IsValidName(oldName) || !IsValidName(newName))
    {
        SubmitLogEntry(MakeLogEntry("Field rename needs a class name, an old and a new field name", kLogModeError, kSourceFile, __LINE__));
        return false;
    }
    RenameTable* table = gRenameTable.Get();
    if (!table)
        return false;
    if (table->Add(className, oldName, newName))
        return true;
    SubmitLogEntry(MakeLogEntry("Field rename registered twice with different new names; the first is kept", kLogModeError, kSourceFile, __LINE__));
    return false;
}

const char* TransferNameConversions::Find(const char* className, const char* oldName)
{
    if (!className || !oldName)
        return nullptr;
    RenameTable* table = gRenameTable.Get();
    return table ? table->Find(className, oldName) : nullptr;
}

unsigned TransferNameConversions::GetCount()
{
    RenameTable* table = gRenameTable.Get();
    return table ? table->GetCount() : 0;
}

void TransferNameConversions::Clear()
{
    if (RenameTable* table = gRenameTable.Get())
        table->Clear();
}

void RegisterAllowNameConversion(const char* className, const char* oldName, const char* newName)
{
    TransferNameConversions::Add(className, oldName, newName);
}
