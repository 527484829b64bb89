/*
 * Looks up, removes and front-inserts entries by object identity in managed lists, and makes a
 * slot's list the first time it is asked for.
 */
#include "managed/ui/events/UIObjectLists.h"
#include <cassert>
#include <thread>

namespace QuarnEngine::UI
{
void UIAssertMainThread()
{
#ifndef NDEBUG
    static const std::thread::id mainThread = std::this_thread::get_id();
    assert(std::this_thread::get_id() == mainThread && "the UI package's shared state is main-thread only");
#endif
}

UIObjectList* UIObjectListIn(UIObjectList** slot)
{
    UIAssertMainThread();
    if (!*slot)
        KavexGCWriteBarrier(slot, static_cast<UIObjectList*>(KavexObjectNew(gKavexClassSlot<UIObjectList>)));
    return *slot;
}

int32_t UIObjectListIndexOf(const UIObjectList* list, const KavexObject* object)
{
    // A null list counts as empty, so the answer is -1 and a removal from it returns false.
    for (int32_t i = 0; list && i < list->m_Size; ++i)
    {
        if ((*list->m_Items)[i] == object)
            return i;
    }
    return -1;
}

bool UIObjectListRemove(UIObjectList* list, const KavexObject* object)
{
    const int32_t index = UIObjectListIndexOf(list, object);
    if (index < 0)
        return false;
    list->RemoveAt(index);
    return true;
}

void UIObjectListInsertFront(UIObjectList* list, KavexObject* object)
{
    // The append makes the room, then entries shift from the end so none is overwritten before it
    // is copied: [A, B] with X goes [A, B, X], [A, B, B], [A, A, B], [X, A, B].
    list->Add(object);
    for (int32_t i = list->m_Size - 1; i > 0; --i)
        KavexGCWriteBarrier(&(*list->m_Items)[i], (*list->m_Items)[i - 1]);
    KavexGCWriteBarrier(&(*list->m_Items)[0], object);
}
} // namespace QuarnEngine::UI
