#pragma once
// The legacy Animation components to update: a frame list, walked from
// "PreLateUpdate/LegacyAnimationUpdate", and a fixed-step list for the
// components that animate physics, walked from
// "FixedUpdate/LegacyFixedAnimationUpdate", while the world plays. A
// component joins and leaves the lists itself. With the manager lives the
// network provider, through which a networking layer reads and writes the
// components' states. Main thread only.
#include <cstdint>

class Animation;

// A component's link into one of the lists; a list's head is a node without owner.
struct AnimationManagerNode
{
    AnimationManagerNode* prev = nullptr;
    AnimationManagerNode* next = nullptr;
    Animation* owner = nullptr;

    bool IsLinked() const { return prev != nullptr; }
    void Unlink();
    // Appends the node before the head (at the list's end).
    void InsertBefore(AnimationManagerNode& head);
};

class AnimationManager
{
public:
    AnimationManager();
    ~AnimationManager();
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    // Makes the current instance, publishes the network provider and
    // installs the two player-loop systems; Destroy takes all of it back.
    static void Create();
    static void Destroy();
    // Null outside the Animation class's lifetime.
    static AnimationManager* Get();

    void AddToFrameList(AnimationManagerNode& node) { node.InsertBefore(m_FrameList); }
    void AddToFixedList(AnimationManagerNode& node) { node.InsertBefore(m_FixedList); }
    // Nothing unless the world plays this frame; else UpdateList.
    void Update();
    // The fixed-step list while fixed steps run, else the frame list, each
    // member once at the time manager's current time.
    void UpdateList();
    // The walk of one list at a given time: members that join during the
    // walk wait for the next one; members that leave are passed over.
    void UpdateList(double time, bool fixedStep);
    uint64_t CountFrameList() const { return Count(m_FrameList); }
    uint64_t CountFixedList() const { return Count(m_FixedList); }

private:
    static uint64_t Count(const AnimationManagerNode& head);

    AnimationManagerNode m_FrameList;
    AnimationManagerNode m_FixedList;
};
