/*
 * Gives each shader property text an integer id, including names declared before the table has
 * been started. Init either queues such a name or resolves it at once through Intern, and
 * Initialize replays the queue as soon as the map exists. Intern looks the text up under the
 * shared lock, prepares its copy with no lock held and inserts under the exclusive lock, so the
 * insert itself settles races between threads. A static initialiser entry at the end starts and
 * clears the one global table.
 */
#include "Runtime/Shaders/ShaderImpl/PropertyNameTable.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/BuiltinShaderProperties.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderText.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char kNoPropertyName[] = "<noninit>";
} // namespace

// The map owns every key copy; the array points at the dynamic ones by id.
struct PropertyNameTable::Storage
{
    core::hash_map<const char*, int32_t, ShaderTextHash, ShaderTextEqual> ids{kMemShader};
    dynamic_array<const char*> names{kMemDynamicArray};
};

PropertyNameTable::~PropertyNameTable()
{
    if (m_GrownDeferred)
        FreeMemory(m_GrownDeferred, kMemShader);
}

void PropertyNameTable::Initialize()
{
    if (m_Map)
        return;
    void* memory = AllocateMemory(sizeof(Storage), alignof(Storage), kMemShader, 0, __FILE__, __LINE__);
    if (!memory)
        return;
    // Has to be set before the first Intern below, which returns -1 while the map is null.
    m_Map = new (memory) Storage();
    m_WasInitialized = true;
    m_NextDynamicID = 0;
    // Interned ahead of the recorded names, so none of them can take id 0.
    Intern("");
    const Deferred* records = m_GrownDeferred ? m_GrownDeferred : m_FixedDeferred;
    for (uint32_t i = 0; i < m_DeferredCount; ++i)
        records[i].name->index = Intern(records[i].text);
    // The records point into the units that made them: once filled they are spent.
    m_DeferredCount = 0;
}

void PropertyNameTable::Cleanup()
{
    if (!m_Map)
        return;
    ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
    // Walks the map and not the array, because copies of built-in texts are held only by the map.
    for (const auto& entry : m_Map->ids)
        FreeShaderText(entry.first);
    m_Map->~Storage();
    FreeMemory(m_Map, kMemShader);
    m_Map = nullptr;
    m_NextDynamicID = 0;
}

void PropertyNameTable::Defer(FastPropertyName& name, const char* text)
{
    if (m_DeferredCount == m_DeferredCapacity)
    {
        // More names than the fixed records hold: move them to a larger block.
        const uint32_t capacity = m_DeferredCapacity * 2;
        // Doubles from 500 to 1000, then 2000 and so on. If this fails, the new name goes
        // unrecorded while the earlier records and the capacity stay as they were.
        void* grown = ReallocateMemory(m_GrownDeferred, capacity * sizeof(Deferred), alignof(Deferred), kMemShader, 0, __FILE__, __LINE__);
        if (!grown)
            return;
        // Only the first growth has to bring over the fixed array; later ones start from a block
        // that already holds all the records.
        if (!m_GrownDeferred)
            std::memcpy(grown, m_FixedDeferred, sizeof(m_FixedDeferred));
        m_GrownDeferred = static_cast<Deferred*>(grown);
        m_DeferredCapacity = capacity;
    }
    Deferred* records = m_GrownDeferred ? m_GrownDeferred : m_FixedDeferred;
    records[m_DeferredCount++] = Deferred{&name, text};
}

int32_t PropertyNameTable::Lookup(const char* text) const
{
    // Needs a started table: the map is used untested, and Intern checks it before calling.
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    const auto found = m_Map->ids.find(text);
    return found != m_Map->ids.end() ? found->second : -1;
}

void PropertyNameTable::Init(FastPropertyName& name, const char* text)
{
    if (!m_Map)
    {
        // After a shut-down nothing would fill the record before its owner is gone.
        if (text && !m_WasInitialized)
            Defer(name, text);
        return;
    }
    name.index = Intern(text);
}

int32_t PropertyNameTable::Intern(const char* text)
{
    if (!m_Map || !text)
        return -1;
    const int32_t known = Lookup(text);
    // "<noninit>" never enters the map, so known texts skip its test.
    if (known != -1 || std::strcmp(text, kNoPropertyName) == 0)
        return known;

    // Classify and copy outside the lock; the write section only numbers and inserts.
    const int32_t builtin = ClassifyBuiltinShaderPropertyName(text);
    // The map keeps the pointer as its key, so it needs a copy that outlives the caller's text.
    char* copy = CopyShaderText(text);
    if (!copy)
        return -1;
    ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
    const int32_t id = builtin != -1 ? builtin : m_NextDynamicID;
    // The read lock was dropped after Lookup, so the text may have been added since. The insert
    // then reports the existing entry, and its id is returned so that both threads agree.
    const auto inserted = m_Map->ids.insert(copy, id);
    if (inserted.first == m_Map->ids.end() || !inserted.second)
    {
        // Another thread interned the text first (or the map could not grow).
        FreeShaderText(copy);
        return inserted.first == m_Map->ids.end() ? -1 : inserted.first->second;
    }
    if (builtin == -1)
    {
        // Array and counter grow together, which keeps an id equal to its index: after "" and two
        // new texts the ids are 0, 1 and 2 and the array has three entries. Built-in texts use up
        // no number.
        m_Map->names.push_back(copy);
        ++m_NextDynamicID;
    }
    return id;
}

const char* PropertyNameTable::GetDynamicName(int32_t id) const
{
    if (!m_Map || id < 0)
        return kNoPropertyName;
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    return static_cast<size_t>(id) < m_Map->names.size() ? m_Map->names[static_cast<size_t>(id)] : kNoPropertyName;
}

int32_t PropertyNameTable::FindByHash(uint32_t hash) const
{
    if (!m_Map)
        return -1;
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    const char* best = nullptr;
    int32_t id = -1;
    for (const auto& entry : m_Map->ids)
    {
        if (ComputePropertyNameHash(entry.first) != hash)
            continue;
        // Taking the greatest text makes the answer independent of the order in which the map is
        // walked.
        if (!best || std::strcmp(entry.first, best) > 0)
        {
            best = entry.first;
            id = entry.second;
        }
    }
    return id;
}

uint32_t PropertyNameTable::GetDynamicCount() const
{
    if (!m_Map)
        return 0;
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    return static_cast<uint32_t>(m_Map->names.size());
}

namespace
{
// Constant initialisation makes the table usable by constructors in other units, whatever order
// they run in.
constinit PropertyNameTable gPropertyNameTable;

void InitializePropertyNames(void*)
{
    BuiltinShaderParamNames::Initialize();
    gPropertyNameTable.Initialize();
}

void CleanupPropertyNames(void*)
{
    gPropertyNameTable.Cleanup();
}
} // namespace

PropertyNameTable& GetPropertyNameTable()
{
    return gPropertyNameTable;
}

static StaticInitCleanupEntry gPropertyNameTableStaticInit(&InitializePropertyNames, &CleanupPropertyNames, 0);
