#pragma once
// The table that hands out shader property ids. Each distinct text is copied
// once and kept until Cleanup; dynamic texts take dense ids in order of first
// interning ("" is always 0), built-in texts keep their flagged ids. Before
// Initialize, names interned through Init are recorded and filled in order
// when the table starts. Any thread once initialised: one read/write spin
// lock guards the map, the array and the counter.
#include <cstdint>
#include "Runtime/Threads/ReadWriteSpinLock.h"

struct FastPropertyName;

class PropertyNameTable
{
public:
    static constexpr uint32_t kFixedDeferredCount = 500;

    constexpr PropertyNameTable() = default;
    PropertyNameTable(const PropertyNameTable&) = delete;
    PropertyNameTable& operator=(const PropertyNameTable&) = delete;

    // Creates the empty table, interns "" and then the recorded names.
    void Initialize();
    // Frees every text and forgets every id; later interning is recorded again.
    void Cleanup();
    bool IsInitialized() const { return m_Map != nullptr; }

    // Sets the name's id for the text; before the first Initialize, records
    // the name (its text must outlive the start-up) and leaves the id as it
    // is; after Cleanup, leaves it as it is.
    void Init(FastPropertyName& name, const char* text);
    // The id of the text, or -1 when the table has not started.
    int32_t Intern(const char* text);
    // The interned text of a dynamic id; "<noninit>" beyond the array.
    const char* GetDynamicName(int32_t id) const;
    // The id of the interned text with that 28-bit hash (the greatest such
    // text, byte-wise, when several share it), or -1.
    int32_t FindByHash(uint32_t hash) const;
    uint32_t GetDynamicCount() const;
    uint32_t GetDeferredCount() const { return m_DeferredCount; }

    // Releases the records grown past the fixed array (process exit).
    ~PropertyNameTable();

private:
    struct Deferred
    {
        FastPropertyName* name;
        const char* text;
    };
    struct Storage;

    void Defer(FastPropertyName& name, const char* text);
    int32_t Lookup(const char* text) const;

    mutable ReadWriteSpinLock m_Lock;
    Storage* m_Map = nullptr;
    int32_t m_NextDynamicID = 0;
    bool m_WasInitialized = false;
    Deferred m_FixedDeferred[kFixedDeferredCount] = {};
    Deferred* m_GrownDeferred = nullptr;
    uint32_t m_DeferredCount = 0;
    uint32_t m_DeferredCapacity = kFixedDeferredCount;
};

// The process-wide table (started with order 0 of the static initialisers).
PropertyNameTable& GetPropertyNameTable();
