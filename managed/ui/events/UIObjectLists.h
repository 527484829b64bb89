#pragma once
// The process-wide lists of the UI package (event systems, raycasters): managed
// lists held in static fields, so the collector sees what they hold. Created
// on first use; main thread only.
#include "managed/corlib/CorlibCollections.h"

namespace QuarnEngine::UI
{
using UIObjectList = System::Collections::Generic::List<KavexObject*>;

// Debug builds stop when a thread other than the main one (the first that
// touches the package's shared state) changes that state; release builds do nothing.
void UIAssertMainThread();

// The list in the slot, made when the slot is empty.
UIObjectList* UIObjectListIn(UIObjectList** slot);
// The first index holding the object, or -1.
int32_t UIObjectListIndexOf(const UIObjectList* list, const KavexObject* object);
// Removes the first entry holding the object; false when there is none.
bool UIObjectListRemove(UIObjectList* list, const KavexObject* object);
void UIObjectListInsertFront(UIObjectList* list, KavexObject* object);
} // namespace QuarnEngine::UI
