/*
 * Finds which script callbacks a managed class implements and hands out a small index that leads
 * back to its table of methods. A lookup first searches the ordered class list, then resolves the
 * methods by name between the class and a stop class, and stores the result, a class without
 * callbacks included. Decoding an index needs no class, only the table position and generation
 * packed into it. Clearing empties both lists and moves the generation on in one step.
 */
#include "Runtime/Director/ScriptCallbackCache.h"
#include <algorithm>
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"

// The order must match ScriptPlayableCallback, because the lookup loop uses the position as the
// table slot.
const char* const kScriptPlayableCallbackNames[kScriptPlayableCallbackCount] = {
    "PrepareData",     "PrepareFrame",    "ProcessFrame",     "OnPlayableDestroy", "OnPlayableCreate",
    "OnBehaviourDelay", "OnBehaviourPlay", "OnBehaviourPause", "OnGraphStart",      "OnGraphStop"};

namespace
{
// Table positions an i16 index can name: 14 bits minus the zero.
constexpr size_t kMaxTables = (1u << 13) - 1;

// "PlayableBehaviour" when the class derives from it, else the topmost class:
// the base's own empty methods never count as implemented.
ScriptingClassPtr StopClassOf(ScriptingClassPtr klass)
{
    const ScriptingClassPtr behaviour =
        Scripting::GetClassFromImage("QuarnEngine.CoreModule.dll", "QuarnEngine.Playables", "PlayableBehaviour");
    ScriptingClassPtr walk = klass;
    while (walk != behaviour)
    {
        const ScriptingClassPtr parent = Scripting::GetParentClass(walk);
        if (!parent)
            break;
        walk = parent;
    }
    return walk;
}
} // namespace

ScriptCallbackCache::ScriptCallbackCache() : m_Classes(kMemDirector), m_Tables(kMemDynamicArray), m_Empty{}
{
}

ScriptCallbackCache::ClassEntry* ScriptCallbackCache::FindEntry(ScriptingClassPtr klass)
{
    return std::lower_bound(m_Classes.begin(), m_Classes.end(), klass,
                            [](const ClassEntry& entry, ScriptingClassPtr key) { return entry.klass < key; });
}

int16_t ScriptCallbackCache::Enter(ScriptingClassPtr klass, int16_t index)
{
    // Inserting at the lower bound keeps the list ordered, which the binary search depends on.
    ClassEntry* at = FindEntry(klass);
    m_Classes.insert(at, ClassEntry{klass, index});
    return index;
}

int16_t ScriptCallbackCache::GetCallbackIndex(ScriptingClassPtr klass)
{
    if (!klass)
        return -1;
    ClassEntry* found = FindEntry(klass);
    if (found != m_Classes.end() && found->klass == klass)
        return found->index;
    const ScriptingClassPtr stop = StopClassOf(klass);
    // Generic classes share the table of the first class above them that is not.
    const ScriptingClassPtr key = Scripting::SkipGenericClasses(klass, stop);
    // Only the key is entered, so a generic class that was skipped misses the first search each
    // time and is found here.
    found = FindEntry(key);
    if (found != m_Classes.end() && found->klass == key)
        return found->index;

    ScriptCallbackTable table{};
    bool any = false;
    for (int32_t i = 0; i < kScriptPlayableCallbackCount; ++i)
    {
        table.methods[i] = Scripting::FindMethodBelow(kScriptPlayableCallbackNames[i], key, stop);
        any = any || table.methods[i] != nullptr;
    }
    if (!any)
        return Enter(key, -1);
    if (m_Tables.size() >= kMaxTables)
    {
        SubmitLogEntry(MakeLogEntry("Too many playable behaviour classes: their script callbacks are not raised", kLogModeError,
                                    "Runtime/Director/Core/ScriptCallbackCache", __LINE__));
        return Enter(key, -1);
    }
    m_Tables.push_back(table);
    // The size after the push is the position plus one, so no index is 0: the third table in
    // generation 1 gives (3 << 2) | 1 = 13. The cap of 8191 tables keeps the largest, (8191 << 2)
    // | 3 = 32767, inside int16_t.
    return Enter(key, static_cast<int16_t>((m_Tables.size() << 2) | m_Generation));
}

const ScriptCallbackTable& ScriptCallbackCache::GetCallbackTable(int16_t index) const
{
    // -1 has to be turned away by its sign: both its low bits are set, so it would pass as
    // generation 3.
    if (index <= 0 || (index & 3) != m_Generation)
        return m_Empty;
    // Undoes the packing: 13 >> 2 is 3, which reads m_Tables[2].
    const size_t position = static_cast<size_t>(static_cast<uint16_t>(index) >> 2);
    if (position == 0 || position > m_Tables.size())
        return m_Empty;
    return m_Tables[position - 1];
}

void ScriptCallbackCache::ClearCallbackCache()
{
    m_Classes.clear_dealloc();
    m_Tables.clear_dealloc();
    m_Generation = static_cast<uint8_t>((m_Generation + 1) % 4);
}
