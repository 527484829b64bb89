#pragma once
// The record an animator or playable keeps inside itself to hear about a clip
// or controller it built data from: the list it is registered in, its user
// data and its callback. A record is in at most one list; assigning,
// clearing and destroying it keeps the list in step.
class AnimationListenerList;

class AnimationListener
{
public:
    // (user data, argument): 0 the asset's data was released, 1 the asset is gone.
    using Callback = void (*)(void* userData, int argument);

    AnimationListener() = default;
    AnimationListener(const AnimationListener& other);
    AnimationListener& operator=(const AnimationListener& other);
    ~AnimationListener() { Clear(); }

    // Leaves the old list, takes the three values and joins the new list (null: none).
    void Set(AnimationListenerList* list, void* userData, Callback callback);
    // Leaves the list; list, user data and callback become null.
    void Clear();
    // The same without leaving the list: for the list's own detach.
    void Forget();

    AnimationListenerList* GetList() const { return m_List; }
    void* GetUserData() const { return m_UserData; }
    Callback GetCallback() const { return m_Callback; }
    void Call(int argument) const
    {
        if (m_Callback)
            m_Callback(m_UserData, argument);
    }

private:
    AnimationListenerList* m_List = nullptr;
    void* m_UserData = nullptr;
    Callback m_Callback = nullptr;
};
