/*
 * Keeps plain pointers to listener records and calls them back in the order they were added. Add
 * and Remove only edit the array, while both notify methods first copy what they need, so
 * callbacks can edit it too.
 */
#include "Modules/Animation/AnimationListenerList.h"
#include "Modules/Animation/kinora/AnimationListener.h"

AnimationListenerList::AnimationListenerList() : m_Listeners(kMemAnimation)
{
}

AnimationListenerList::~AnimationListenerList()
{
    for (AnimationListener* listener : m_Listeners)
        listener->Forget();
}

void AnimationListenerList::Add(AnimationListener& listener)
{
    m_Listeners.push_back(&listener);
}

void AnimationListenerList::Remove(AnimationListener& listener)
{
    for (uint64_t i = 0; i < m_Listeners.size(); ++i)
    {
        if (m_Listeners[i] != &listener)
            continue;
        // Returns after one match, so a record added twice needs two removals: removing A from A,
        // B, A leaves B, A.
        m_Listeners.erase(m_Listeners.begin() + i);
        return;
    }
}

void AnimationListenerList::NotifyAll(int argument)
{
    dynamic_array<AnimationListener*> walk(kMemTempAlloc);
    walk.insert(walk.end(), m_Listeners.data(), m_Listeners.size());
    for (AnimationListener* listener : walk)
        listener->Call(argument);
}

void AnimationListenerList::NotifyAndDetachAll()
{
    // Every record is detached before the first callback runs: a callback
    // may destroy its own record or another's, and none is touched after.
    struct Pending
    {
        AnimationListener::Callback callback;
        void* userData;
    };
    dynamic_array<Pending> pending(kMemTempAlloc);
    pending.reserve(m_Listeners.size());
    for (AnimationListener* listener : m_Listeners)
    {
        pending.push_back(Pending{listener->GetCallback(), listener->GetUserData()});
        listener->Forget();
    }
    // Emptied before the callbacks run, so a listener added by one of them stays registered.
    m_Listeners.clear_dealloc();
    for (const Pending& entry : pending)
    {
        if (entry.callback)
            entry.callback(entry.userData, 1);
    }
}
