#pragma once
// The listeners of an animation asset that others build runtime data from (a
// clip, a controller), in registration order. The list owns none of them:
// each record lives inside its user. The asset tells them all when its data
// changes and detaches them all before it goes away.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class AnimationListener;

class AnimationListenerList
{
public:
    AnimationListenerList();
    // The asset detaches its listeners before it goes; any still here are
    // not told, but they forget the list, so none keeps a dead pointer.
    ~AnimationListenerList();
    AnimationListenerList(const AnimationListenerList&) = delete;
    AnimationListenerList& operator=(const AnimationListenerList&) = delete;

    // Records register themselves through AnimationListener::Set.
    void Add(AnimationListener& listener);
    // The first entry of the record goes, the later ones move down; absent ones are ignored.
    void Remove(AnimationListener& listener);

    // Every callback with (its user data, argument), over a copy of the list
    // taken first: callbacks may register or unregister listeners.
    void NotifyAll(int argument);
    // Every callback with (its user data, 1); the list ends empty and no
    // record keeps it.
    void NotifyAndDetachAll();

    uint64_t GetCount() const { return m_Listeners.size(); }
    bool IsEmpty() const { return m_Listeners.empty(); }

private:
    dynamic_array<AnimationListener*> m_Listeners;
};
