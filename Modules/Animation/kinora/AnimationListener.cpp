/*
 * Keeps a listener record and its list in step: copying, assigning and setting all run through
 * Set, which leaves the old list before joining the new one.
 */
#include "Modules/Animation/kinora/AnimationListener.h"
#include "Modules/Animation/AnimationListenerList.h"

AnimationListener::AnimationListener(const AnimationListener& other)
{
    Set(other.m_List, other.m_UserData, other.m_Callback);
}

AnimationListener& AnimationListener::operator=(const AnimationListener& other)
{
    // Without this test, self-assignment would leave the list and join it again.
    if (this != &other)
        Set(other.m_List, other.m_UserData, other.m_Callback);
    return *this;
}

void AnimationListener::Set(AnimationListenerList* list, void* userData, Callback callback)
{
    Clear();
    m_List = list;
    m_UserData = userData;
    m_Callback = callback;
    if (m_List)
        m_List->Add(*this);
}

void AnimationListener::Clear()
{
    // Has to come before Forget, which drops the list pointer needed to unregister.
    if (m_List)
        m_List->Remove(*this);
    Forget();
}

void AnimationListener::Forget()
{
    m_List = nullptr;
    m_UserData = nullptr;
    m_Callback = nullptr;
}
