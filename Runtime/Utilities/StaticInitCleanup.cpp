/*
 * Keeps entries in an intrusive list and runs their callbacks over a sorted copy of it.
 * Construction pushes an entry at the head; each pass gathers the list into a temporary array,
 * sorts it, and walks it forwards for init or backwards for clean-up. The initialized mark joins
 * the two passes, as a clean-up runs only for an entry marked earlier. Nothing here takes a lock,
 * so linking, unlinking and passes must not overlap between threads.
 */
#include "Runtime/Utilities/StaticInitCleanup.h"
#include <algorithm>
#include <functional>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

// With constinit the compiler rejects a head that needs run-time initialisation, which could reset
// the list after entries had linked.
constinit StaticInitCleanupList gStaticInitCleanupList{};

namespace
{
const char* const kSourceFile = "Runtime/Utilities/StaticInitCleanup";

// The entries of the list sorted by run order, in one array under the given label.
class SortedEntries
{
public:
    SortedEntries(StaticInitCleanupList& list, MemLabelId label) : m_Label(label)
    {
        // The first walk counts and the second fills, so one allocation of the exact size is
        // enough.
        for (StaticInitCleanupEntry* entry = list.head; entry; entry = entry->GetNext())
            ++m_Count;
        if (m_Count == 0)
            return;
        m_Entries = static_cast<StaticInitCleanupEntry**>(
            AllocateMemory(m_Count * sizeof(StaticInitCleanupEntry*), alignof(StaticInitCleanupEntry*), m_Label,
                           kAllocateOptionReturnNullIfOutOfMemory, kSourceFile, __LINE__));
        if (!m_Entries)
        {
            SubmitLogEntry(MakeLogEntry("Out of memory while ordering the static initialisers.", kLogModeError, kSourceFile, __LINE__));
            // With a count of zero the pass loops do nothing, so after a failed allocation no
            // callback runs and no mark changes.
            m_Count = 0;
            return;
        }
        size_t index = 0;
        for (StaticInitCleanupEntry* entry = list.head; entry; entry = entry->GetNext())
            m_Entries[index++] = entry;
        std::sort(m_Entries, m_Entries + m_Count, CompareStaticInitCleanupEntries);
    }
    ~SortedEntries()
    {
        if (m_Entries)
            FreeMemory(m_Entries, m_Label);
    }
    SortedEntries(const SortedEntries&) = delete;
    SortedEntries& operator=(const SortedEntries&) = delete;

    size_t Count() const { return m_Count; }
    StaticInitCleanupEntry* operator[](size_t index) const { return m_Entries[index]; }

private:
    MemLabelId m_Label;
    StaticInitCleanupEntry** m_Entries = nullptr;
    size_t m_Count = 0;
};
}

StaticInitCleanupEntry::StaticInitCleanupEntry(Callback init, Callback cleanup, int32_t order, void* userData,
                                               StaticInitCleanupList& list)
    : m_Order(order), m_UserData(userData), m_Init(init), m_Cleanup(cleanup), m_Initialized(false),
      m_Next(list.head), m_Previous(nullptr), m_List(&list)
{
    if (m_Next)
        m_Next->m_Previous = this;
    list.head = this;
}

StaticInitCleanupEntry::~StaticInitCleanupEntry()
{
    // An entry without a predecessor is the head, so the list itself has to be moved on.
    if (m_Previous)
        m_Previous->m_Next = m_Next;
    else
        m_List->head = m_Next;
    if (m_Next)
        m_Next->m_Previous = m_Previous;
}

bool CompareStaticInitCleanupEntries(const StaticInitCleanupEntry* lhs, const StaticInitCleanupEntry* rhs)
{
    if (lhs->m_Order != rhs->m_Order)
        return lhs->m_Order < rhs->m_Order;
    // std::less orders unrelated pointers consistently, which the built-in comparison does not
    // promise and std::sort needs.
    return std::less<const StaticInitCleanupEntry*>()(lhs, rhs);
}

void RunStaticInitializers(StaticInitCleanupList& list)
{
    // The snapshot also keeps the walk stable when an init callback links new
    // entries: those run on the next pass.
    const SortedEntries entries(list, kMemTempAlloc);
    for (size_t i = 0; i < entries.Count(); ++i)
    {
        // The array holds plain pointers, so a callback must not destroy an entry that is still to
        // be visited.
        StaticInitCleanupEntry* entry = entries[i];
        if (entry->m_Init && !entry->m_Initialized)
            entry->m_Init(entry->m_UserData);
        entry->m_Initialized = true;
    }
}

void RunStaticCleanups(StaticInitCleanupList& list)
{
    const SortedEntries entries(list, kMemManager);
    // Counts down to 0 without wrapping the unsigned index. Orders -5, 0 and 10 are cleaned up as
    // 10, 0, -5.
    for (size_t i = entries.Count(); i-- > 0;)
    {
        StaticInitCleanupEntry* entry = entries[i];
        if (entry->m_Cleanup && entry->m_Initialized)
            entry->m_Cleanup(entry->m_UserData);
        entry->m_Initialized = false;
    }
}
