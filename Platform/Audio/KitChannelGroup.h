#pragma once
// A group of the kit's mix tree: its children's chains feed its fader unit,
// which applies the group's volume (silence while muted); units added to the
// group stack above the fader, the newest at the chain's head.
#include <string>
#include <vector>
#include "Platform/Audio/KitTypes.h"

class KitChannel;
class KitDSPConnection;

class KitChannelGroup
{
public:
    // Children go to the system's master group.
    KitResult Release();
    KitResult GetSystemObject(KitSystem** system) const;
    KitResult GetName(char* name, int32_t nameLength) const;

    // Moves the child (with its subtree) below this group.
    KitResult AddGroup(KitChannelGroup* child);
    KitResult GetParentGroup(KitChannelGroup** parent) const;
    KitResult GetNumGroups(int32_t* count) const;
    KitResult GetGroup(int32_t index, KitChannelGroup** child) const;

    KitResult SetVolume(float volume);
    KitResult GetVolume(float* volume) const;
    KitResult SetMute(bool mute);
    KitResult GetMute(bool* mute) const;
    KitResult SetPitch(float pitch);
    KitResult GetPitch(float* pitch) const;
    // The product of the volumes and audibility factors from here to the
    // master group; 0 under a muted group. Voices are ranked by it.
    KitResult GetAudibility(float* audibility) const;
    // A factor the group's voices are ranked by as if their volume held it; the mix does not change.
    KitResult SetAudibilityFactor(float factor);
    KitResult GetAudibilityFactor(float* factor) const;

    // The voices playing directly in the group (not in its children).
    KitResult GetNumChannels(int32_t* count) const;
    KitResult GetChannel(int32_t index, KitChannel** channel) const;

    KitResult GetDSPHead(KitDSP** head) const;
    // The unit becomes the chain's head: it takes the old head's outputs and
    // the old head becomes its input.
    KitResult AddDSP(KitDSP* dsp, KitDSPConnection** connection);

    // The mixer's side: what the fader multiplies by.
    float GetFaderGain() const;

private:
    friend class KitSystem;
    friend class KitDSP;
    KitChannelGroup(KitSystem* system, const char* name);
    ~KitChannelGroup();
    // AddGroup without a record: the kit's own parenting.
    KitResult Adopt(KitChannelGroup* child);
    void DetachFromParent();
    // The head unit is being released: the chain closes over it.
    void HeadReleased(KitDSP* head);

    KitSystem* m_System;
    std::string m_Name;
    KitChannelGroup* m_Parent = nullptr;
    std::vector<KitChannelGroup*> m_Children;
    KitDSP* m_Fader = nullptr;
    KitDSP* m_Head = nullptr;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    float m_AudibilityFactor = 1.0f;
    bool m_Mute = false;
};
