#pragma once
// What the audio manager's lists hold (sources, listeners, mixers, reverb
// zones, playable outputs): each object keeps its own links and does its own
// per-frame, fixed-step and pause work. The lists are walked with the next
// element read first, so an object may unlink itself while it runs.
#include <cstddef>
#include <cstdint>

class AudioFrameClient;

class AudioListLink
{
public:
    explicit AudioListLink(AudioFrameClient* owner = nullptr) : m_Owner(owner) {}
    ~AudioListLink() { Unlink(); }
    AudioListLink(const AudioListLink&) = delete;
    AudioListLink& operator=(const AudioListLink&) = delete;

    bool IsLinked() const { return m_Prev != nullptr; }
    void Unlink()
    {
        if (!m_Prev)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
    }
    AudioFrameClient* GetOwner() const { return m_Owner; }

private:
    friend class AudioList;
    AudioFrameClient* m_Owner;
    AudioListLink* m_Prev = nullptr;
    AudioListLink* m_Next = nullptr;
};

class AudioList
{
public:
    AudioList() { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    ~AudioList() { Clear(); }
    AudioList(const AudioList&) = delete;
    AudioList& operator=(const AudioList&) = delete;

    bool IsEmpty() const { return m_Root.m_Next == &m_Root; }
    // Links at the head, unlinking it from wherever it was.
    void PushFront(AudioListLink& link) { InsertAfter(m_Root, link); }
    void PushBack(AudioListLink& link) { InsertAfter(*m_Root.m_Prev, link); }
    AudioFrameClient* Front() const { return IsEmpty() ? nullptr : m_Root.m_Next->m_Owner; }
    void Clear()
    {
        while (!IsEmpty())
            m_Root.m_Next->Unlink();
    }
    size_t Size() const
    {
        size_t count = 0;
        for (const AudioListLink* at = m_Root.m_Next; at != &m_Root; at = at->m_Next)
            ++count;
        return count;
    }
    // Calls function(owner) for each element; the next is read before each call.
    template <class Function>
    void ForEach(Function function)
    {
        for (AudioListLink* at = m_Root.m_Next; at != &m_Root;)
        {
            AudioListLink* next = at->m_Next;
            function(*at->m_Owner);
            at = next;
        }
    }

private:
    void InsertAfter(AudioListLink& where, AudioListLink& link)
    {
        if (&where == &link)
            return;
        link.Unlink();
        link.m_Prev = &where;
        link.m_Next = where.m_Next;
        where.m_Next->m_Prev = &link;
        where.m_Next = &link;
    }

    AudioListLink m_Root{nullptr};
};

class AudioFrameClient
{
public:
    AudioFrameClient() = default;
    virtual ~AudioFrameClient() = default;
    AudioFrameClient(const AudioFrameClient&) = delete;
    AudioFrameClient& operator=(const AudioFrameClient&) = delete;

    virtual void AudioFrameUpdate() {}
    virtual void AudioFixedStepUpdate() {}
    // Mixers: their frame update with the frame's scaled or unscaled delta.
    virtual bool UsesUnscaledTime() const { return false; }
    virtual void AudioMixerUpdate(float /*deltaTime*/) {}
    // Sources: the pause state reaches their channels.
    virtual void ApplyPause() {}
    // Listeners: the cached 4x4 transform (16 floats, column-major); null while none.
    virtual const float* GetListenerMatrix() const { return nullptr; }
    // Listeners: the world position and velocity last stored; false while none.
    virtual bool GetListenerMotion(float* /*position3*/, float* /*velocity3*/) const { return false; }
    // Scheduled sources: whether a kit channel exists, and its start delay in DSP ticks.
    virtual bool HasKitChannel() const { return false; }
    virtual void SetScheduledStartDelay(uint64_t /*dspTick*/) {}

    // Membership of the manager's main list of its kind.
    AudioListLink m_AudioLink{this};
    // Sources: the schedule, with the time in seconds (positive: absolute DSP
    // time; negative: a delay from now).
    AudioListLink m_ScheduleLink{this};
    double m_ScheduledTime = 0.0;
    bool m_HasScheduledStartDelay = false;
};
