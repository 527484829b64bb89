/*
 * Builds and edits the tree of groups and the chain of units inside each one. Signal runs from a
 * group's fader up through its stacked units to its head, and from the head into the parent's
 * fader, so the parent and child lists must change together with the unit connections. Tree
 * changes are made under the system's graph lock. Calls that report to the recorder do so before
 * they change anything, so a scripted failure leaves the group as it was.
 */
#include "Platform/Audio/KitChannelGroup.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "Platform/Audio/KitCallRecord.h"
#include "Platform/Audio/KitChannel.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSystem.h"

using KitGroupGuard = std::lock_guard<std::recursive_mutex>;

KitChannelGroup::KitChannelGroup(KitSystem* system, const char* name) : m_System(system), m_Name(name ? name : "")
{
}

KitChannelGroup::~KitChannelGroup() = default;

// Takes the group out of the tree and deletes it, so the caller's pointer is invalid after
// success. Children and voices are moved away first, while the group is still connected; the fader
// is released only after that.
KitResult KitChannelGroup::Release()
{
    KitSystem* system = m_System;
    // The master takes over the children of released groups, so it cannot be released itself.
    if (this == system->m_Master)
        return kKitErrInvalidHandle;
    if (const KitResult recorded = RecordKitCallIfRecording("ChannelGroup.Release", [&] { return m_Name; }))
        return recorded;
    {
        KitGroupGuard guard(system->GraphLock());
        // Adopt detaches the child from this group, which shortens the list and ends the loop.
        // Taking from the back means the children join the master in reverse order.
        while (!m_Children.empty())
            system->m_Master->Adopt(m_Children.back());
        system->MoveChannelsToMaster(this);
        // Has to come before the head is cleared below, because detaching disconnects the head
        // from the parent's fader.
        DetachFromParent();
    }
    // The units stacked on the group stay with the caller; the fader goes.
    if (m_Head != m_Fader && m_Head->m_HeadOf == this)
        m_Head->m_HeadOf = nullptr;
    m_Head = nullptr;
    // The fader's links back to this group are cut before it is released, so that they do not
    // outlive the group.
    m_Fader->m_Fader = nullptr;
    m_Fader->m_HeadOf = nullptr;
    m_Fader->ReleaseUnit();
    m_Fader = nullptr;
    system->ForgetGroup(this);
    delete this;
    return kKitOK;
}

KitResult KitChannelGroup::GetSystemObject(KitSystem** system) const
{
    if (!system)
        return kKitErrInvalidParam;
    *system = m_System;
    return kKitOK;
}

KitResult KitChannelGroup::GetName(char* name, int32_t nameLength) const
{
    if (!name || nameLength <= 0)
        return kKitErrInvalidParam;
    // Cuts a long name to fit and still terminates it: a length of 4 turns Master into Mas.
    std::snprintf(name, static_cast<size_t>(nameLength), "%s", m_Name.c_str());
    return kKitOK;
}

// Undoes both halves of a parent link, the unit connection and the entry in the parent's list. The
// callers hold the graph lock. It does nothing for a group without a parent, and otherwise relies
// on the parent's list containing this group.
void KitChannelGroup::DetachFromParent()
{
    if (!m_Parent)
        return;
    m_Head->DisconnectFrom(m_Parent->m_Fader);
    auto& siblings = m_Parent->m_Children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    m_Parent = nullptr;
}

KitResult KitChannelGroup::AddGroup(KitChannelGroup* child)
{
    // Refused arguments return before the recorder is told, so they leave no line. Groups of
    // another system cannot be mixed into this tree, and the master has to stay its root.
    if (!child || child == this || child->m_System != m_System || child == m_System->m_Master)
        return kKitErrInvalidParam;
    if (const KitResult recorded = RecordKitCallIfRecording("ChannelGroup.AddGroup", [&] { return m_Name + " " + child->m_Name; }))
        return recorded;
    return Adopt(child);
}

// Shared by AddGroup and Release; since it does not record, the moves made during a release add no
// lines of their own.
KitResult KitChannelGroup::Adopt(KitChannelGroup* child)
{
    KitGroupGuard guard(m_System->GraphLock());
    // Walks from here to the root to refuse a cycle. If A holds B, then adding A to B meets A on
    // the way up and fails, before anything has been detached.
    for (const KitChannelGroup* up = this; up; up = up->m_Parent)
        if (up == child)
            return kKitErrDSPConnection;
    // The old link goes first, so that the child's head does not feed two faders. A child that is
    // already here moves to the end of the list.
    child->DetachFromParent();
    const KitResult result = m_Fader->Connect(child->m_Head, nullptr);
    if (result != kKitOK)
        return result;
    child->m_Parent = this;
    m_Children.push_back(child);
    return kKitOK;
}

KitResult KitChannelGroup::GetParentGroup(KitChannelGroup** parent) const
{
    if (!parent)
        return kKitErrInvalidParam;
    *parent = m_Parent;
    return kKitOK;
}

KitResult KitChannelGroup::GetNumGroups(int32_t* count) const
{
    if (!count)
        return kKitErrInvalidParam;
    *count = static_cast<int32_t>(m_Children.size());
    return kKitOK;
}

KitResult KitChannelGroup::GetGroup(int32_t index, KitChannelGroup** child) const
{
    if (!child || index < 0 || static_cast<size_t>(index) >= m_Children.size())
        return kKitErrInvalidParam;
    *child = m_Children[index];
    return kKitOK;
}

KitResult KitChannelGroup::SetVolume(float volume)
{
    KitGroupGuard guard(m_System->GraphLock());
    m_Volume = volume;
    return kKitOK;
}

KitResult KitChannelGroup::GetVolume(float* volume) const
{
    if (!volume)
        return kKitErrInvalidParam;
    *volume = m_Volume;
    return kKitOK;
}

KitResult KitChannelGroup::SetMute(bool mute)
{
    if (const KitResult recorded = RecordKitCallIfRecording("ChannelGroup.SetMute", [&] { return m_Name + (mute ? " 1" : " 0"); }))
        return recorded;
    // The volume is left alone, so unmuting brings back the earlier level, including one set while
    // muted.
    KitGroupGuard guard(m_System->GraphLock());
    m_Mute = mute;
    return kKitOK;
}

KitResult KitChannelGroup::GetMute(bool* mute) const
{
    if (!mute)
        return kKitErrInvalidParam;
    *mute = m_Mute;
    return kKitOK;
}

KitResult KitChannelGroup::SetPitch(float pitch)
{
    if (const KitResult recorded = RecordKitCallIfRecording("ChannelGroup.SetPitch", [&] { return m_Name + " " + KitCallNumber(pitch); }))
        return recorded;
    // The call has already been recorded at this point, so a negative or NaN pitch still appears
    // in the record.
    if (!(pitch >= 0.0f))
        return kKitErrInvalidParam;
    KitGroupGuard guard(m_System->GraphLock());
    m_Pitch = pitch;
    return kKitOK;
}

KitResult KitChannelGroup::GetPitch(float* pitch) const
{
    if (!pitch)
        return kKitErrInvalidParam;
    *pitch = m_Pitch;
    return kKitOK;
}

KitResult KitChannelGroup::GetAudibility(float* audibility) const
{
    if (!audibility)
        return kKitErrInvalidParam;
    KitGroupGuard guard(m_System->GraphLock());
    // With volume 0.5 and factor 2 here, and a master at volume 0.8 and factor 1, the result is
    // 1.0 × 0.8 = 0.8. One muted group on the way makes it 0.
    float product = 1.0f;
    for (const KitChannelGroup* up = this; up; up = up->m_Parent)
        product *= up->GetFaderGain() * up->m_AudibilityFactor;
    *audibility = product;
    return kKitOK;
}

KitResult KitChannelGroup::SetAudibilityFactor(float factor)
{
    if (const KitResult recorded =
            RecordKitCallIfRecording("ChannelGroup.SetAudibilityFactor", [&] { return m_Name + " " + KitCallNumber(factor); }))
        return recorded;
    // Factors above 1 are allowed. Infinity is refused, since multiplied by a muted group's 0 it
    // would make the audibility NaN.
    if (!(factor >= 0.0f) || !std::isfinite(factor))
        return kKitErrInvalidParam;
    KitGroupGuard guard(m_System->GraphLock());
    m_AudibilityFactor = factor;
    return kKitOK;
}

KitResult KitChannelGroup::GetAudibilityFactor(float* factor) const
{
    if (!factor)
        return kKitErrInvalidParam;
    *factor = m_AudibilityFactor;
    return kKitOK;
}

KitResult KitChannelGroup::GetNumChannels(int32_t* count) const
{
    if (!count)
        return kKitErrInvalidParam;
    KitGroupGuard guard(m_System->GraphLock());
    int32_t found = 0;
    // Groups keep no list of voices; membership is found by going through all voices of the
    // system.
    for (const KitChannel* channel : m_System->m_Channels)
        found += channel->m_Group == this ? 1 : 0;
    *count = found;
    return kKitOK;
}

KitResult KitChannelGroup::GetChannel(int32_t index, KitChannel** channel) const
{
    if (!channel || index < 0)
        return kKitErrInvalidParam;
    KitGroupGuard guard(m_System->GraphLock());
    // The index counts down only on voices of this group, because the second test is skipped for
    // the others. Index 1 passes over the first match and returns the second; an index past the
    // last match falls through to the error.
    for (KitChannel* candidate : m_System->m_Channels)
        if (candidate->m_Group == this && index-- == 0)
        {
            *channel = candidate;
            return kKitOK;
        }
    return kKitErrInvalidParam;
}

float KitChannelGroup::GetFaderGain() const
{
    return m_Mute ? 0.0f : m_Volume;
}

KitResult KitChannelGroup::GetDSPHead(KitDSP** head) const
{
    if (!head)
        return kKitErrInvalidParam;
    *head = m_Head;
    return kKitOK;
}

KitResult KitChannelGroup::AddDSP(KitDSP* dsp, KitDSPConnection** connection)
{
    // A unit that serves as a fader is refused, as is one from another system.
    if (!dsp || dsp->m_System != m_System || dsp->m_Fader)
        return kKitErrInvalidParam;
    if (const KitResult recorded = RecordKitCallIfRecording("ChannelGroup.AddDSP", [&] { return m_Name + " " + KitDSP::NameOf(dsp); }))
        return recorded;
    KitGroupGuard guard(m_System->GraphLock());
    // The unit is freed from its former inputs and outputs, so that it enters the chain with only
    // the links made here.
    dsp->DisconnectAllLocked(true, true);
    KitDSP* oldHead = m_Head;
    // The outputs move before the old head is connected to the new unit; the other way round, this
    // loop would pick up that new link as well. Adding A and then B gives fader, A, B, parent.
    while (!oldHead->m_Outputs.empty())
    {
        KitDSPConnection* link = oldHead->m_Outputs.back();
        // Target and mix are read before the unlink, because the link is not to be used
        // afterwards. The mix is then carried over, so the level into the target stays the same.
        KitDSP* target = link->GetOutput();
        const float mix = link->m_Mix;
        oldHead->Unlink(link);
        KitDSPConnection* moved = nullptr;
        target->Connect(dsp, &moved);
        moved->m_Mix = mix;
    }
    const KitResult result = dsp->Connect(oldHead, connection);
    oldHead->m_HeadOf = nullptr;
    dsp->m_HeadOf = this;
    m_Head = dsp;
    return result;
}

// Runs while the head still has its inputs, since the first of them names the unit below; without
// inputs the fader becomes the head. With fader, A, B, releasing B makes A the head, feeding what
// B fed.
void KitChannelGroup::HeadReleased(KitDSP* head)
{
    // The unit below takes the head's outputs.
    KitDSP* below = head->m_Inputs.empty() ? m_Fader : head->m_Inputs.front()->GetInput();
    while (!head->m_Outputs.empty())
    {
        KitDSPConnection* link = head->m_Outputs.back();
        KitDSP* target = link->GetOutput();
        head->Unlink(link);
        target->Connect(below, nullptr);
    }
    // The mark moves with the head, so that only the current head points back to the group.
    head->m_HeadOf = nullptr;
    below->m_HeadOf = this;
    m_Head = below;
}
