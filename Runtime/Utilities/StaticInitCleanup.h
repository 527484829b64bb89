#pragma once
// Ordered start-up and shut-down work of the engine's global services.
//
// Engine code never builds its services in static constructors. A unit that owns
// global state ends with its static initialiser: the entries that register the
// work, and nothing else. Constructing an entry only links it into a list; the
// runtime start-up runs the init callbacks in ascending order once the memory
// manager exists, and the shut-down runs the clean-ups in reverse.
//
//     // ... last lines of Runtime/Foo/FooRegistry.cpp
//     static StaticInitCleanupEntry gFooRegistryStaticInit(&CreateFooRegistry, &DestroyFooRegistry, 0);
//
// A holder that only needs a clean-up passes a null init callback; the entry is
// still marked by the initialiser pass, so its clean-up runs at shut-down:
//
//     m_Entry(nullptr, &ResetKey, -1000000, this)
#include <cstdint>

class StaticInitCleanupEntry;

// Head of a doubly linked list of entries, newest first. Constant-initialised so
// entries constructed during program load can link themselves in any unit order.
struct StaticInitCleanupList
{
    StaticInitCleanupEntry* head = nullptr;
};

// The process-wide list that the runtime start-up and shut-down walk.
extern StaticInitCleanupList gStaticInitCleanupList;

class StaticInitCleanupEntry
{
public:
    using Callback = void (*)(void* userData);

    // Fills the entry and links it at the head of the list; does no other work.
    StaticInitCleanupEntry(Callback init, Callback cleanup, int32_t order, void* userData = nullptr,
                           StaticInitCleanupList& list = gStaticInitCleanupList);
    // Unlinks the entry (at process exit for static entries).
    ~StaticInitCleanupEntry();

    StaticInitCleanupEntry(const StaticInitCleanupEntry&) = delete;
    StaticInitCleanupEntry& operator=(const StaticInitCleanupEntry&) = delete;

    int32_t GetOrder() const { return m_Order; }
    bool IsInitialized() const { return m_Initialized; }
    StaticInitCleanupEntry* GetNext() const { return m_Next; }

private:
    friend void RunStaticInitializers(StaticInitCleanupList& list);
    friend void RunStaticCleanups(StaticInitCleanupList& list);
    friend bool CompareStaticInitCleanupEntries(const StaticInitCleanupEntry* lhs, const StaticInitCleanupEntry* rhs);

    int32_t m_Order;
    void* m_UserData;
    Callback m_Init;
    Callback m_Cleanup;
    bool m_Initialized;
    StaticInitCleanupEntry* m_Next;
    StaticInitCleanupEntry* m_Previous;
    StaticInitCleanupList* m_List;
};

// Ascending order value; equal orders by ascending entry address.
bool CompareStaticInitCleanupEntries(const StaticInitCleanupEntry* lhs, const StaticInitCleanupEntry* rhs);

// Runs the init callback of every entry not yet initialised, lowest order first,
// and marks each entry initialised. Calling it again runs only entries added since.
void RunStaticInitializers(StaticInitCleanupList& list = gStaticInitCleanupList);

// Runs the clean-up callback of every initialised entry, highest order first, and
// clears the initialised marks. Entries stay listed, so a later initialiser pass
// starts them again; this is also how tests reset a list.
void RunStaticCleanups(StaticInitCleanupList& list = gStaticInitCleanupList);
