#pragma once
// The event package's diagnostic texts: composite formatting with the
// invariant culture over boxed values; an object gives its own text, none
// gives nothing.
#include <initializer_list>
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine::UI
{
KavexString* UIFormatText(const char* format, std::initializer_list<KavexObject*> parts);

template <class T>
KavexObject* UIBoxed(T value)
{
    return KavexValueBox(gKavexClassSlot<T>, &value);
}
} // namespace QuarnEngine::UI
