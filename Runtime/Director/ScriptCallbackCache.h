#pragma once
// The script methods a playable's managed behaviour object may implement,
// found once per managed class and kept in one table per class. A playable
// keeps the index of its class's table, which decodes to the table without
// a lookup: ((table position + 1) << 2) | generation. -1 marks a class with
// none of the methods, 0 a playable not looked up yet. Clearing the cache
// moves the generation on, so indices kept from before lead to the empty
// table. Main thread only.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Utilities/dynamic_array.h"

// The table's entries, in this order.
enum ScriptPlayableCallback : int32_t
{
    kScriptPrepareData = 0,
    kScriptPrepareFrame,
    kScriptProcessFrame,
    kScriptOnPlayableDestroy,
    kScriptOnPlayableCreate,
    kScriptOnBehaviourDelay,
    kScriptOnBehaviourPlay,
    kScriptOnBehaviourPause,
    kScriptOnGraphStart,
    kScriptOnGraphStop,
    kScriptPlayableCallbackCount,
};

// The method names of the entries above.
extern const char* const kScriptPlayableCallbackNames[kScriptPlayableCallbackCount];

// Null: the class does not implement that method.
struct ScriptCallbackTable
{
    ScriptingMethodPtr methods[kScriptPlayableCallbackCount];
};

class ScriptCallbackCache
{
public:
    ScriptCallbackCache();

    // The index of the class's table, looked up on the first call for a class.
    int16_t GetCallbackIndex(ScriptingClassPtr klass);
    // The table of an index of the current generation, else the empty table.
    const ScriptCallbackTable& GetCallbackTable(int16_t index) const;
    void ClearCallbackCache();
    uint8_t GetGeneration() const { return m_Generation; }

private:
    struct ClassEntry
    {
        ScriptingClassPtr klass;
        int16_t index;
    };
    // The entry of the class, or where it belongs in the ordered list.
    ClassEntry* FindEntry(ScriptingClassPtr klass);
    int16_t Enter(ScriptingClassPtr klass, int16_t index);

    dynamic_array<ClassEntry> m_Classes; // ordered by class
    dynamic_array<ScriptCallbackTable> m_Tables;
    ScriptCallbackTable m_Empty;
    uint8_t m_Generation = 0;
};
