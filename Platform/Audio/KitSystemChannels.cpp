// The system's side of voices: starting them, linking their units into the
// mix tree, ranking them into real and virtual, and reporting their end.
#include <algorithm>
#include <cstring>
#include "Platform/Audio/KitChannel.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitSystem.h"

namespace KitSystemChannelsDetail
{
using Guard = std::lock_guard<std::recursive_mutex>;

// Builds the unit that stands for a voice in the mix tree. The channel travels as user data for
// the read callback, so the unit has to be released before its channel is deleted.
KitDSPDescription VoiceDescription(KitChannel* channel, KitDSPReadCallback read)
{
    KitDSPDescription description{};
    // The description starts zeroed and one byte fewer than the array is copied, so the name stays
    // terminated.
    std::strncpy(description.name, "Voice", sizeof(description.name) - 1);
    description.read = read;
    description.userData = channel;
    return description;
}

// The unit the voice's output leaves from: its newest effect, else its own unit.
KitDSP* VoiceTop(KitDSP* voiceUnit, const std::vector<KitDSP*>& effects)
{
    // AddChannelEffect inserts at the front: adding A, then B gives [B, A] and the chain voice, A,
    // B, fader, so B is the one linked to the group.
    return effects.empty() ? voiceUnit : effects.front();
}
} // namespace KitSystemChannelsDetail

KitResult KitSystem::PlaySound(KitSound* sound, KitChannelGroup* group, bool paused, KitChannel** channel)
{
    if (sound == nullptr || channel == nullptr)
        return kKitErrInvalidParam;
    *channel = nullptr;
    if (!m_Initialized)
        return kKitErrNotReady;
    // Starting from the loading state means that a query which writes nothing ends in
    // kKitErrNotReady.
    int32_t state = kKitOpenStateLoading;
    sound->GetOpenState(&state, nullptr, nullptr, nullptr);
    if (state != kKitOpenStateReady)
        return kKitErrNotReady;
    int32_t subSounds = 0;
    // A sound that only holds sub-sounds has no frames of its own to play; user sounds are exempt
    // because their frame count may be zero.
    if (sound->FrameCount() == 0 && !sound->IsUserSound() && sound->GetNumSubSounds(&subSounds) == kKitOK && subSounds > 0)
        return kKitErrInvalidParam;
    if (sound->IsStream())
    {
        // Marking the older voices before StartChannel runs keeps them out of its live count, so
        // restarting a stream does not cost another voice its place.
        KitSystemChannelsDetail::Guard guard(m_GraphLock);
        for (KitChannel* other : m_Channels)
            if (other->m_Sound == sound)
                other->MarkEnded();
    }
    KitChannel* made = new KitChannel(this, sound, nullptr, group, paused);
    // StartChannel takes ownership and has already deleted the channel when it fails, so it must
    // not be touched or freed here.
    const KitResult started = StartChannel(made, group);
    if (started != kKitOK)
        return started;
    *channel = made;
    return kKitOK;
}

KitResult KitSystem::PlayDSP(KitDSP* dsp, KitChannelGroup* group, bool paused, KitChannel** channel)
{
    if (dsp == nullptr || channel == nullptr)
        return kKitErrInvalidParam;
    *channel = nullptr;
    if (!m_Initialized)
        return kKitErrNotReady;
    KitChannel* made = new KitChannel(this, nullptr, dsp, group, paused);
    // Set before StartChannel, since the mixer may pull the voice as soon as it is linked and the
    // graph lock is released.
    made->m_Frequency = static_cast<float>(m_Rate);
    const KitResult started = StartChannel(made, group);
    if (started != kKitOK)
        return started;
    *channel = made;
    return kKitOK;
}

// Links the new voice first and picks a victim second, all under one lock, so no block mixes a
// half-built voice. The channel joins m_Channels only on success.
KitResult KitSystem::StartChannel(KitChannel* channel, KitChannelGroup* group)
{
    KitSystemChannelsDetail::Guard guard(m_GraphLock);
    channel->m_Group = group != nullptr ? group : m_Master;
    channel->m_VoiceUnit = new KitDSP(this, KitSystemChannelsDetail::VoiceDescription(channel, &KitChannel::ReadVoice), nullptr);
    m_Units.push_back(channel->m_VoiceUnit);
    KitResult result = kKitOK;
    if (channel->m_DSP != nullptr)
        result = channel->m_VoiceUnit->Connect(channel->m_DSP, nullptr);
    if (result == kKitOK)
        result = channel->m_Group->m_Fader->Connect(channel->m_VoiceUnit, nullptr);
    KitChannel* stolen = nullptr;
    // A channel limit of zero or less turns stealing off. The new voice is not in the list yet, so
    // it is not counted.
    if (result == kKitOK && m_MaxChannels > 0)
    {
        // Past the voice count the least important live voice is stolen,
        // unless every live voice matters more than the new one.
        size_t live = 0;
        KitChannel* weakest = nullptr;
        for (KitChannel* other : m_Channels)
        {
            if (other->m_Ended.load(std::memory_order_relaxed))
                continue;
            ++live;
            // A larger priority number matters less. Among equals the quieter voice loses, and on
            // a full tie the later one in the list, which is the newest; this agrees with the last
            // place in RankChannels.
            if (weakest == nullptr || other->m_Priority > weakest->m_Priority ||
                (other->m_Priority == weakest->m_Priority && other->RankingAudibility() <= weakest->RankingAudibility()))
                weakest = other;
        }
        if (live >= static_cast<size_t>(m_MaxChannels) && weakest != nullptr)
        {
            // With the weakest at 128, a newcomer at 200 is refused, while one at 128 or 0 takes
            // its place. Loudness of the newcomer plays no part.
            if (weakest->m_Priority < channel->m_Priority)
                result = kKitErrChannelAlloc;
            else
                stolen = weakest;
        }
    }
    if (result != kKitOK)
    {
        channel->m_VoiceUnit->ReleaseUnit();
        delete channel;
        return result;
    }
    // Marked only once nothing can fail any more, so a refused start ends no voice here. The
    // stolen voice stays listed until its end is reported.
    if (stolen != nullptr)
        stolen->MarkEnded();
    channel->m_Order = m_ChannelOrder++;
    m_Channels.push_back(channel);
    return kKitOK;
}

KitResult KitSystem::MoveChannel(KitChannel* channel, KitChannelGroup* group)
{
    KitSystemChannelsDetail::Guard guard(m_GraphLock);
    KitChannelGroup* target = group != nullptr ? group : m_Master;
    if (target == nullptr)
        return kKitErrNotReady;
    if (target == channel->m_Group)
        return kKitOK;
    // Only the link between the top of the chain and the group's fader changes, so the voice's
    // effects move along with it.
    KitDSP* top = KitSystemChannelsDetail::VoiceTop(channel->m_VoiceUnit, channel->m_Effects);
    if (channel->m_Group != nullptr && channel->m_Group->m_Fader != nullptr)
        top->DisconnectFrom(channel->m_Group->m_Fader);
    channel->m_Group = target;
    return target->m_Fader->Connect(top, nullptr);
}

void KitSystem::MoveChannelsToMaster(const KitChannelGroup* from)
{
    KitSystemChannelsDetail::Guard guard(m_GraphLock);
    // MoveChannel leaves m_Channels itself alone, so the loop stays valid, and the recursive lock
    // lets it lock again.
    for (KitChannel* channel : m_Channels)
        if (channel->m_Group == from)
            MoveChannel(channel, m_Master);
}

KitResult KitSystem::AddChannelEffect(KitChannel* channel, KitDSP* dsp, KitDSPConnection** connection)
{
    if (dsp == nullptr)
        return kKitErrInvalidParam;
    KitSystemChannelsDetail::Guard guard(m_GraphLock);
    if (std::find(channel->m_Effects.begin(), channel->m_Effects.end(), dsp) != channel->m_Effects.end())
        return kKitErrDSPConnection;
    KitDSP* top = KitSystemChannelsDetail::VoiceTop(channel->m_VoiceUnit, channel->m_Effects);
    KitDSP* fader = channel->m_Group->m_Fader;
    // The direct link goes first; left in place, the voice would reach the fader both with and
    // without the new effect.
    top->DisconnectFrom(fader);
    KitResult result = dsp->Connect(top, connection);
    if (result == kKitOK)
        result = fader->Connect(dsp, nullptr);
    if (result != kKitOK)
    {
        // Restores the direct link. m_Effects has not changed yet, so it still describes the
        // graph.
        dsp->DisconnectFrom(top);
        fader->Connect(top, nullptr);
        return result;
    }
    channel->m_Effects.insert(channel->m_Effects.begin(), dsp);
    return kKitOK;
}

void KitSystem::FinishChannel(KitChannel* channel)
{
    // A nested call for the same voice, for instance from its end callback, stops here instead of
    // erasing and deleting it twice.
    if (channel->m_Finishing)
        return;
    channel->m_Finishing = true;
    {
        KitSystemChannelsDetail::Guard guard(m_GraphLock);
        // The channel must be in the list, as erasing the end iterator is undefined; StartChannel
        // therefore deletes a failed voice itself.
        m_Channels.erase(std::find(m_Channels.begin(), m_Channels.end(), channel));
        channel->MarkEnded();
        // The effects stay with their owner, cut loose from the voice.
        KitDSP* below = channel->m_VoiceUnit;
        // Reverse order walks from the oldest effect up: for [B, A], A is cut from the voice, then
        // B from A, and B is left to be cut from the fader.
        for (auto effect = channel->m_Effects.rbegin(); effect != channel->m_Effects.rend(); ++effect)
        {
            (*effect)->DisconnectFrom(below);
            below = *effect;
        }
        if (channel->m_Group != nullptr && channel->m_Group->m_Fader != nullptr)
            below->DisconnectFrom(channel->m_Group->m_Fader);
        channel->m_Effects.clear();
        // Released under the lock and before the delete, so the mixer cannot call ReadVoice with a
        // freed channel.
        channel->m_VoiceUnit->ReleaseUnit();
        channel->m_VoiceUnit = nullptr;
    }
    // Called outside this function's lock while the channel still exists; the pointer is dead once
    // the callback returns.
    if (channel->m_Callback != nullptr)
        channel->m_Callback(channel, kKitChannelCallbackEnd, nullptr, nullptr);
    delete channel;
}

void KitSystem::FinishEndedChannels()
{
    // Gathered first because FinishChannel erases from m_Channels, which would break a loop over
    // it.
    std::vector<KitChannel*> ended;
    {
        KitSystemChannelsDetail::Guard guard(m_GraphLock);
        for (KitChannel* channel : m_Channels)
            if (channel->m_Ended.load(std::memory_order_acquire))
                ended.push_back(channel);
    }
    for (KitChannel* channel : ended)
        FinishChannel(channel);
}

// Finishes the voices at once rather than marking them, so their end callbacks have run before
// this returns. Voices already marked but not yet reported are included.
void KitSystem::StopChannelsOf(const KitSound* sound)
{
    std::vector<KitChannel*> playing;
    {
        KitSystemChannelsDetail::Guard guard(m_GraphLock);
        for (KitChannel* channel : m_Channels)
            if (channel->m_Sound == sound)
                playing.push_back(channel);
    }
    for (KitChannel* channel : playing)
        FinishChannel(channel);
}

// Takes no lock itself, so the caller has to hold the graph lock.
void KitSystem::ForgetChannelUnit(const KitDSP* dsp)
{
    for (KitChannel* channel : m_Channels)
    {
        if (channel->m_DSP == dsp)
        {
            channel->m_DSP = nullptr;
            channel->MarkEnded();
        }
        auto effect = std::find(channel->m_Effects.begin(), channel->m_Effects.end(), dsp);
        if (effect == channel->m_Effects.end())
            continue;
        // The unit has been disconnected already: close the chain over it.
        const size_t index = static_cast<size_t>(effect - channel->m_Effects.begin());
        // Neighbours are looked up before the erase shifts the indices. Removing B from [C, B, A]
        // joins C to A; at the ends of the list the fader or the voice's own unit steps in.
        KitDSP* below = index + 1 < channel->m_Effects.size() ? channel->m_Effects[index + 1] : channel->m_VoiceUnit;
        KitDSP* above = index == 0 ? channel->m_Group->m_Fader : channel->m_Effects[index - 1];
        channel->m_Effects.erase(effect);
        above->Connect(below, nullptr);
    }
}

KitResult KitSystem::GetChannelsPlaying(int32_t* count) const
{
    if (count == nullptr)
        return kKitErrInvalidParam;
    KitSystemChannelsDetail::Guard guard(m_GraphLock);
    int32_t live = 0;
    // A voice leaves the count as soon as it is marked ended, before its callback runs; paused and
    // virtual voices still count.
    for (const KitChannel* channel : m_Channels)
        if (!channel->m_Ended.load(std::memory_order_relaxed))
            ++live;
    *count = live;
    return kKitOK;
}

void KitSystem::RankChannels()
{
    m_Ranking.clear();
    for (KitChannel* channel : m_Channels)
        if (!channel->m_Ended.load(std::memory_order_relaxed))
            m_Ranking.push_back(channel);
    // Lower priority number first, then louder, then older. The order number is unique, so equal
    // voices keep their places from block to block.
    std::sort(m_Ranking.begin(), m_Ranking.end(), [](const KitChannel* a, const KitChannel* b) {
        if (a->m_Priority != b->m_Priority)
            return a->m_Priority < b->m_Priority;
        const float audibleA = a->RankingAudibility(), audibleB = b->RankingAudibility();
        if (audibleA != audibleB)
            return audibleA > audibleB;
        return a->m_Order < b->m_Order;
    });
    // With two software channels, ranks 0 and 1 are real and the rest virtual. The clamp keeps a
    // negative count from becoming a huge unsigned one. Both values are written, so a voice can
    // turn real again.
    for (size_t i = 0; i < m_Ranking.size(); ++i)
        m_Ranking[i]->m_Virtual = i >= static_cast<size_t>(std::max(m_SoftwareChannels, 0));
}
