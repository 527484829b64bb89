/*
 * Keeps a sorted table from a (type name, current field name) pair to the set of old names stored
 * data may use for that field. Add and Find reach a pair by the same binary search, and the names
 * inside a set are searched the same way, so both arrays must stay in strcmp order. The
 * process-wide registry is made on first use and filled through RegisterAllowNameConversion. All
 * registries share one atomic change counter, which lets a reader notice that answers it
 * remembered may be out of date.
 */
#include "Runtime/Serialize/TransferNameConversions.h"
#include <atomic>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/TransferNameConversions";

bool IsValidName(const char* name) { return name && name[0] != '\0'; }

// The type name every rename of an any-type registry is kept under.
constexpr const char kAnyTypeKey[] = "*";

// Orders pairs by type first, so the field name decides only between entries of one type: ("A",
// "z") sorts before ("B", "a").
int CompareField(const char* typeA, const char* nameA, const char* typeB, const char* nameB)
{
    const int byType = std::strcmp(typeA, typeB);
    return byType ? byType : std::strcmp(nameA, nameB);
}

// First index whose name is not below `name`.
uint64_t LowerBoundName(const dynamic_array<const char*>& names, const char* name)
{
    // With names a, c, e and the search text d: half is 1 and c is below d, so first becomes 2 and
    // count 1; then e is not below d, count drops to 0 and 2 is returned. When every name is below
    // the text the result equals size(), which callers must test before indexing.
    uint64_t first = 0;
    uint64_t count = names.size();
    while (count > 0)
    {
        const uint64_t half = count / 2;
        if (std::strcmp(names[first + half], name) < 0)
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

// The global registry keeps literals as given.
struct GlobalNameConversions
{
    GlobalNameConversions() : registry(kMemSerialization, false) {}
    TransferNameConversions registry;
};

// Bumped by every change of any registry, its making and its end included:
// a reader that recorded what the registries answered compares it to know
// whether the answers may have changed, even for a registry made again at
// the address of a freed one.
std::atomic<uint64_t> gNameConversionsChanges{1};

// Relaxed order suits a bare counter; it publishes no registry contents, so seeing a new count
// gives another thread no ordering guarantee for the table itself.
void NoteNameConversionsChange() { gNameConversionsChanges.fetch_add(1, std::memory_order_relaxed); }

RuntimeStatic<GlobalNameConversions> gNameConversions(kMemSerialization, "Serialize", "TransferNameConversions",
                                                      RuntimeStaticCreation::kOnFirstUse);
} // namespace

TransferNameConversions::TransferNameConversions(MemLabelId label, bool ownsStrings, bool anyType)
    : m_Fields(label), m_Label(label), m_OwnsStrings(ownsStrings), m_AnyType(anyType)
{
    NoteNameConversionsChange();
}

TransferNameConversions::~TransferNameConversions() { Clear(); }

uint64_t TransferNameConversions::GetChangeCount() { return gNameConversionsChanges.load(std::memory_order_relaxed); }

const char* TransferNameConversions::Keep(const char* text)
{
    // Without ownership the caller's pointer itself is stored, so Release must skip it in the same
    // mode.
    if (!m_OwnsStrings)
        return text;
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(AllocateMemory(length, 1, m_Label, 1, kSourceFile, __LINE__));
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}

void TransferNameConversions::Release(const char* text)
{
    if (m_OwnsStrings && text)
        FreeMemory(const_cast<char*>(text), m_Label);
}

uint64_t TransferNameConversions::LowerBound(const char* typeName, const char* newName) const
{
    uint64_t first = 0;
    uint64_t count = m_Fields.size();
    while (count > 0)
    {
        const uint64_t half = count / 2;
        const Field& field = m_Fields[first + half];
        if (CompareField(field.typeName, field.newName, typeName, newName) < 0)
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

bool TransferNameConversions::Add(const char* typeName, const char* oldName, const char* newName)
{
    // Swapped before the check below, so an any-type registry accepts a null or empty typeName.
    if (m_AnyType)
        typeName = kAnyTypeKey;
    if (!IsValidName(typeName) || !IsValidName(oldName) || !IsValidName(newName))
    {
        SubmitLogEntry(MakeLogEntry("Field rename needs a type name, an old and a new field name", kLogModeError, kSourceFile, __LINE__));
        return false;
    }
    uint64_t index = LowerBound(typeName, newName);
    if (index == m_Fields.size() || CompareField(m_Fields[index].typeName, m_Fields[index].newName, typeName, newName) != 0)
    {
        // The three allocations are made and tested together before m_Fields changes, so a failure
        // here leaves the table as it was.
        void* memory = AllocateMemory(sizeof(NameSet), alignof(NameSet), m_Label, 1, kSourceFile, __LINE__);
        const char* keptType = Keep(typeName);
        const char* keptNew = Keep(newName);
        if (!memory || !keptType || !keptNew)
        {
            if (memory)
                FreeMemory(memory, m_Label);
            Release(keptType);
            Release(keptNew);
            SubmitLogEntry(MakeLogEntry("Out of memory registering a field rename", kLogModeError, kSourceFile, __LINE__));
            return false;
        }
        // The set lives in its own block and Field holds only its address: later inserts that
        // shift or move m_Fields leave the pointers handed out by Find valid.
        Field field{keptType, keptNew, new (memory) NameSet(m_Label)};
        m_Fields.insert(m_Fields.begin() + index, field);
    }
    dynamic_array<const char*>& names = m_Fields[index].oldNames->m_Names;
    // The duplicate test comes before Keep, so registering the same old name again copies nothing,
    // leaves the change count alone and still answers true.
    const uint64_t at = LowerBoundName(names, oldName);
    if (at < names.size() && std::strcmp(names[at], oldName) == 0)
        return true;
    const char* keptOld = Keep(oldName);
    if (!keptOld)
    {
        SubmitLogEntry(MakeLogEntry("Out of memory registering a field rename", kLogModeError, kSourceFile, __LINE__));
        return false;
    }
    names.insert(names.begin() + at, keptOld);
    NoteNameConversionsChange();
    return true;
}

void TransferNameConversions::Clear()
{
    // Names are released before their set is destroyed, since NameSet holds plain pointers and
    // frees no strings itself.
    for (Field& field : m_Fields)
    {
        for (const char* name : field.oldNames->m_Names)
            Release(name);
        field.oldNames->~NameSet();
        FreeMemory(field.oldNames, m_Label);
        Release(field.typeName);
        Release(field.newName);
    }
    m_Fields.clear_dealloc();
    NoteNameConversionsChange();
}

const TransferNameConversions::NameSet* TransferNameConversions::Find(const TransferNameConversions* registry, const char* typeName,
                                                                      const char* newName)
{
    if (!registry || !typeName || !newName)
        return nullptr;
    // Must mirror the swap in Add, because the pair was stored under the any-type key. The null
    // test above still comes first, so a null typeName finds nothing even here.
    if (registry->m_AnyType)
        typeName = kAnyTypeKey;
    const uint64_t index = registry->LowerBound(typeName, newName);
    if (index == registry->m_Fields.size())
        return nullptr;
    const Field& field = registry->m_Fields[index];
    return CompareField(field.typeName, field.newName, typeName, newName) == 0 ? field.oldNames : nullptr;
}

bool TransferNameConversions::Contains(const NameSet* set, const char* name)
{
    if (!set || !name)
        return false;
    const uint64_t at = LowerBoundName(set->m_Names, name);
    return at < set->m_Names.size() && std::strcmp(set->m_Names[at], name) == 0;
}

TransferNameConversions* GetTransferNameConversions()
{
    GlobalNameConversions* global = gNameConversions.Get();
    return global ? &global->registry : nullptr;
}

void ResetTransferNameConversionsForTests()
{
    if (TransferNameConversions* registry = GetTransferNameConversions())
        registry->Clear();
}

void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    TransferNameConversions* registry = GetTransferNameConversions();
    if (!registry)
    {
        SubmitLogEntry(MakeLogEntry("Field rename registry is not available", kLogModeError, kSourceFile, __LINE__));
        return;
    }
    registry->Add(typeName, oldName, newName);
}
