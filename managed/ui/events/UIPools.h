#pragma once
// The UI package's small building blocks, all managed objects the collector
// scans: IndexedSet (a list without duplicates, with a dictionary by identity
// for constant-time membership and swap removal), ObjectPool (a stack of reusable
// objects) and ListPool (the process-wide pool of object lists). Main thread only.
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine::UI
{
struct IndexedSet : KavexObject
{
    ObjectList* m_List;
    // Each item's index in m_List.
    System::Collections::Generic::Dictionary<KavexObject*, int32_t>* m_Indices;

    void ctor();
    // The item must not be present (AddUnique for callers that may add twice).
    void Add(KavexObject* item);
    bool AddUnique(KavexObject* item);
    bool Remove(KavexObject* item);
    // Moves the last item into the index's place.
    void RemoveAt(int32_t index);
    void Clear();
    bool Contains(KavexObject* item);
    int32_t get_Count() { return m_List->m_Size; }
    KavexObject* get_Item(int32_t index) { return m_List->get_Item(index); }
    // Sorts the list (not stable) and maps every item to its new place.
    void Sort(int32_t (*comparison)(KavexObject* lhs, KavexObject* rhs));
    // Puts the items in this order: the set's own items, each once.
    void Reorder(KavexObject* const* items, int32_t count);
    // The index the set maps the item to, or -1.
    int32_t IndexOf(KavexObject* item);
};

using PoolAction = void (*)(KavexObject* element);
using PoolFactory = KavexObject* (*)();

struct ObjectPool : KavexObject
{
    ObjectList* m_Stack;
    intptr_t m_Factory;
    intptr_t m_ActionOnGet;
    intptr_t m_ActionOnRelease;
    int32_t m_CountAll;

    // A pool making its elements with the factory; either action may be null.
    static ObjectPool* New(PoolFactory factory, PoolAction actionOnGet, PoolAction actionOnRelease);
    KavexObject* Get();
    // Releasing the element released last logs an error and keeps the stack as it is.
    void Release(KavexObject* element);
    int32_t get_countAll() { return m_CountAll; }
    int32_t get_countInactive() { return m_Stack->m_Size; }
    int32_t get_countActive() { return m_CountAll - m_Stack->m_Size; }
};

// The pool of object lists (components, handlers, transforms), made on first use.
struct ListPool : KavexObject
{
    // An empty list.
    static ObjectList* Get();
    // Empties the list and returns it to the pool.
    static void Release(ObjectList* list);
    static ObjectPool* Pool();
};
} // namespace QuarnEngine::UI
