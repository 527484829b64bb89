/*
 * Keeps two kinds of shared container for the UI package: a set that pairs a list with a
 * dictionary of positions, and stacks of reusable objects. The set's methods change list and
 * dictionary together, because lookups trust the dictionary while iteration reads the list. A pool
 * takes an element from its stack or makes one, and cleans it on release, before it is stacked
 * again. The list pool is one such pool, made on first use and reached through static calls.
 */
#include "managed/ui/events/UIPools.h"
#include <algorithm>
#include "managed/ui/events/UIObjectLists.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
ObjectPool* gUIListPool = nullptr;

using IndexedSetIndices = System::Collections::Generic::Dictionary<KavexObject*, int32_t>;
} // namespace

void IndexedSet::ctor()
{
    KavexGCWriteBarrier(&m_List, KavexObjectNew(gKavexClassSlot<ObjectList>));
    KavexGCWriteBarrier(&m_Indices, KavexObjectNew(gKavexClassSlot<IndexedSetIndices>));
}

int32_t IndexedSet::IndexOf(KavexObject* item)
{
    int32_t index = -1;
    // Null is answered here because a dictionary raises on a null key.
    return item && m_Indices->TryGetValue(item, KavexOut<int32_t>{&index}) ? index : -1;
}

void IndexedSet::Add(KavexObject* item)
{
    UIAssertMainThread();
    // The dictionary raises for an item already present, before the list changes.
    m_Indices->Add(item, m_List->m_Size);
    m_List->Add(item);
}

bool IndexedSet::AddUnique(KavexObject* item)
{
    // Tested first because Add raises for an item already present; null is refused too.
    if (!item || Contains(item))
        return false;
    Add(item);
    return true;
}

bool IndexedSet::Remove(KavexObject* item)
{
    const int32_t index = IndexOf(item);
    if (index < 0)
        return false;
    RemoveAt(index);
    return true;
}

void IndexedSet::RemoveAt(int32_t index)
{
    UIAssertMainThread();
    KavexObject* removed = m_List->get_Item(index);
    m_Indices->Remove(removed);
    const int32_t last = m_List->m_Size - 1;
    // The last item fills the gap, so removal shifts nothing but changes the order. Removing index
    // 1 from [A, B, C, D] unmaps B, puts D at 1, maps D to 1 and drops slot 3, leaving [A, D, C].
    if (index != last)
    {
        KavexObject* moved = (*m_List->m_Items)[last];
        m_List->set_Item(index, moved);
        m_Indices->set_Item(moved, index);
    }
    m_List->RemoveAt(last);
}

void IndexedSet::Clear()
{
    UIAssertMainThread();
    m_List->Clear();
    m_Indices->Clear();
}

bool IndexedSet::Contains(KavexObject* item)
{
    return IndexOf(item) >= 0;
}

void IndexedSet::Sort(int32_t (*comparison)(KavexObject* lhs, KavexObject* rhs))
{
    UIAssertMainThread();
    if (m_List->m_Size > 1)
    {
        KavexObject** begin = &(*m_List->m_Items)[0];
        // Only a negative result puts lhs first. The comparison must be a consistent ordering,
        // since std::sort has undefined behaviour without one.
        std::sort(begin, begin + m_List->m_Size,
                  [comparison](KavexObject* lhs, KavexObject* rhs) { return comparison(lhs, rhs) < 0; });
    }
    for (int32_t i = 0; i < m_List->m_Size; ++i)
        m_Indices->set_Item((*m_List->m_Items)[i], i);
}

void IndexedSet::Reorder(KavexObject* const* items, int32_t count)
{
    UIAssertMainThread();
    // Entries are overwritten in place and no mapping is dropped, so an item left out of the new
    // order would keep an outdated index.
    for (int32_t i = 0; i < count && i < m_List->m_Size; ++i)
    {
        KavexGCWriteBarrier(&(*m_List->m_Items)[i], items[i]);
        m_Indices->set_Item(items[i], i);
    }
}

ObjectPool* ObjectPool::New(PoolFactory factory, PoolAction actionOnGet, PoolAction actionOnRelease)
{
    auto* pool = static_cast<ObjectPool*>(KavexObjectNew(gKavexClassSlot<ObjectPool>));
    KavexGCWriteBarrier(&pool->m_Stack, KavexObjectNew(gKavexClassSlot<ObjectList>));
    // The functions are held as plain integers, which the collector does not follow, and are cast
    // back to their own types at the call.
    pool->m_Factory = reinterpret_cast<intptr_t>(factory);
    pool->m_ActionOnGet = reinterpret_cast<intptr_t>(actionOnGet);
    pool->m_ActionOnRelease = reinterpret_cast<intptr_t>(actionOnRelease);
    pool->m_CountAll = 0;
    return pool;
}

KavexObject* ObjectPool::Get()
{
    UIAssertMainThread();
    KavexObject* element;
    if (m_Stack->m_Size == 0)
    {
        element = reinterpret_cast<PoolFactory>(m_Factory)();
        // Counts the elements made, not the calls: with 3 made and 1 on the stack, 2 are active.
        ++m_CountAll;
    }
    else
    {
        // The element released last is handed out first.
        element = (*m_Stack->m_Items)[m_Stack->m_Size - 1];
        m_Stack->RemoveAt(m_Stack->m_Size - 1);
    }
    if (m_ActionOnGet)
        reinterpret_cast<PoolAction>(m_ActionOnGet)(element);
    return element;
}

void ObjectPool::Release(KavexObject* element)
{
    UIAssertMainThread();
    // Only the top is compared: a cheap guard against the common double release.
    if (m_Stack->m_Size > 0 && (*m_Stack->m_Items)[m_Stack->m_Size - 1] == element)
    {
        DebugLogError(KavexStringNew("Internal error. Trying to release an object that is already released to the pool."));
        return;
    }
    // Runs after the check above, so a refused release does not run the action again, and before
    // the push, so a stacked element is already cleaned.
    if (m_ActionOnRelease)
        reinterpret_cast<PoolAction>(m_ActionOnRelease)(element);
    m_Stack->Add(element);
}

ObjectPool* ListPool::Pool()
{
    UIAssertMainThread();
    if (!gUIListPool)
    {
        PoolFactory makeList = [] { return KavexObjectNew(gKavexClassSlot<ObjectList>); };
        PoolAction clearList = [](KavexObject* list) { static_cast<ObjectList*>(list)->Clear(); };
        KavexGCWriteBarrier(&gUIListPool, ObjectPool::New(makeList, nullptr, clearList));
    }
    return gUIListPool;
}

// The list is emptied on release and not here, so a caller must drop its reference once it has
// released the list.
ObjectList* ListPool::Get()
{
    return static_cast<ObjectList*>(Pool()->Get());
}

void ListPool::Release(ObjectList* list)
{
    Pool()->Release(list);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI.Collections", "IndexedSet", IndexedSet, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_List", &Self::m_List, kKavexFieldPrivate);
    kx.Field("m_Indices", &Self::m_Indices, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    // IndexOf, Sort and Reorder are not in this table; they serve C++ callers.
    KX_METHOD(Add)
    KX_METHOD(AddUnique)
    KX_METHOD(Remove)
    KX_METHOD(RemoveAt)
    KX_METHOD(Clear)
    KX_METHOD(Contains)
    KX_METHOD(get_Count)
    KX_METHOD(get_Item)
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ObjectPool", ObjectPool, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Stack", &Self::m_Stack, kKavexFieldPrivate);
    kx.Field("m_Factory", &Self::m_Factory, kKavexFieldPrivate);
    kx.Field("m_ActionOnGet", &Self::m_ActionOnGet, kKavexFieldPrivate);
    kx.Field("m_ActionOnRelease", &Self::m_ActionOnRelease, kKavexFieldPrivate);
    kx.Field("m_CountAll", &Self::m_CountAll, kKavexFieldPrivate);
    KX_METHOD(Get)
    KX_METHOD(Release)
    KX_METHOD(get_countAll)
    KX_METHOD(get_countInactive)
    KX_METHOD(get_countActive)
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ListPool", ListPool, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    // Exposes the global as a static field, which lets the collector see the pool and the lists
    // stacked in it.
    kx.StaticField("s_ListPool", &gUIListPool, kKavexFieldPrivate);
    KX_STATIC(Get)
    KX_STATIC(Release)
KX_END()
