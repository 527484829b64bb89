// The decoding thread of a current item: demuxes ahead of the item's clock,
// keeps a few pictures beyond it, and delivers the sound of the tracks that
// play (to their taps, or through the player's direct sink) a little ahead
// of the clock, resampled when the item plays faster than its source.
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <pthread.h>
#include "Platform/Media/MediaFrameDecoder.h"
#include "Platform/Media/MediaPlayerItem.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace
{
constexpr double kVideoLookaheadSeconds = 0.25;
constexpr double kAudioLookaheadSeconds = 0.25;
constexpr size_t kMaxQueuedFrames = 8;
// Pictures' packets read while only the sound needed reading wait here.
constexpr size_t kMaxQueuedPackets = 1024;
constexpr uint32_t kSliceFrames = 1024;
constexpr uint32_t kMaxSliceFrames = 4096;
constexpr double kNever = -std::numeric_limits<double>::infinity();

class PacketQueue
{
public:
    ~PacketQueue() { Clear(); }
    void Push(AVPacket* packet) { m_Packets.push_back(packet); }
    AVPacket* Pop()
    {
        AVPacket* packet = m_Packets.front();
        m_Packets.pop_front();
        return packet;
    }
    bool Empty() const { return m_Packets.empty(); }
    size_t Size() const { return m_Packets.size(); }
    void Clear()
    {
        for (AVPacket*& packet : m_Packets)
            av_packet_free(&packet);
        m_Packets.clear();
    }

private:
    std::deque<AVPacket*> m_Packets;
};

// One audio track's decoder and its decoded frames not delivered yet.
struct AudioTrack
{
    MediaTrackInfo info;
    std::unique_ptr<MediaAudioDecoder> decoder;
    std::vector<std::vector<float>> fifo;
    uint16_t channels = 0;
    uint32_t rate = 0;
    double fifoStart = 0.0;
    bool hasStart = false;
    // Frames into the fifo, fractional while resampling.
    double readPosition = 0.0;
    // Decoded sound before this source time is dropped.
    double discardBefore = kNever;
    bool ended = false;
    bool active = false;
    bool broken = false;
    MediaRef<MediaAudioTap> tap;

    size_t Frames() const { return fifo.empty() ? 0 : fifo[0].size(); }
    double ReadSeconds() const { return fifoStart + readPosition / rate; }
    double EndSeconds() const { return hasStart ? fifoStart + static_cast<double>(Frames()) / rate : kNever; }

    void Reset()
    {
        fifo.clear();
        hasStart = false;
        readPosition = 0.0;
        ended = false;
    }

    void Append(const MediaAudioBlock& block)
    {
        if (block.frames == 0 || block.channels == 0 || block.sampleRate == 0)
            return;
        const double blockEnd = block.startSeconds + static_cast<double>(block.frames) / block.sampleRate;
        if (blockEnd <= discardBefore)
            return;
        if (hasStart && (block.channels != channels || block.sampleRate != rate))
            Reset();
        // A block that starts inside what is held (read again after a resync)
        // adds only what follows it.
        uint32_t skip = 0;
        if (hasStart && EndSeconds() > block.startSeconds + 0.5 / rate)
            skip = static_cast<uint32_t>(std::min<double>(block.frames, std::lround((EndSeconds() - block.startSeconds) * rate)));
        if (skip >= block.frames)
            return;
        if (!hasStart)
        {
            channels = block.channels;
            rate = block.sampleRate;
            fifo.assign(channels, {});
            fifoStart = block.startSeconds;
            hasStart = true;
            readPosition = std::clamp((discardBefore - fifoStart) * rate, 0.0, static_cast<double>(block.frames));
        }
        for (uint16_t c = 0; c < channels; ++c)
            fifo[c].insert(fifo[c].end(), block.planar.begin() + size_t(c) * block.frames + skip, block.planar.begin() + size_t(c + 1) * block.frames);
    }

    void Compact()
    {
        const size_t consumed = static_cast<size_t>(readPosition);
        if (consumed < 16384)
            return;
        for (std::vector<float>& channel : fifo)
            channel.erase(channel.begin(), channel.begin() + consumed);
        fifoStart += static_cast<double>(consumed) / rate;
        readPosition -= consumed;
    }

    void Drain()
    {
        if (!decoder || ended)
            return;
        decoder->Send(nullptr);
        MediaAudioBlock block;
        while (decoder->Receive(block))
            Append(block);
        ended = true;
    }
};

// The next slice of a track at the speed: planar, interpolated linearly
// between source frames when the speed is not 1. Its frame count; 0 when
// the fifo holds too little.
uint32_t TakeSlice(AudioTrack& track, double deliverUntil, double speed, std::vector<float>& planar)
{
    const double readSeconds = track.ReadSeconds();
    if (!track.hasStart || readSeconds >= deliverUntil)
        return 0;
    const double available = static_cast<double>(track.Frames()) - track.readPosition;
    const double wanted = std::floor((deliverUntil - readSeconds) * track.rate / speed + 1e-6);
    const double fits = speed == 1.0 ? std::floor(available) : (available > 1.0 ? std::floor((available - 1.0) / speed) : 0.0);
    const uint32_t frames = static_cast<uint32_t>(std::max(0.0, std::min({wanted, fits, static_cast<double>(kSliceFrames)})));
    if (frames == 0)
        return 0;
    planar.resize(size_t(frames) * track.channels);
    for (uint16_t c = 0; c < track.channels; ++c)
    {
        const std::vector<float>& source = track.fifo[c];
        float* out = planar.data() + size_t(c) * frames;
        for (uint32_t j = 0; j < frames; ++j)
        {
            const double position = track.readPosition + j * speed;
            const size_t index = static_cast<size_t>(position);
            const float fraction = static_cast<float>(position - index);
            out[j] = fraction == 0.0f ? source[index] : source[index] + (source[index + 1] - source[index]) * fraction;
        }
    }
    track.readPosition += frames * speed;
    return frames;
}
} // namespace

void MediaPlayerItem::DecodeLoop()
{
    pthread_setname_np(pthread_self(), "MediaDecode");
    std::string error;
    std::unique_ptr<MediaDemuxer> demuxer = m_Asset->OpenDemuxer(&error);
    std::unique_ptr<MediaVideoDecoder> video;
    int32_t videoIndex = -1;
    std::vector<AudioTrack> audio;
    if (demuxer)
    {
        for (const MediaTrackInfo& track : demuxer->GetTracks())
        {
            if (track.type == MediaType::kVideo && track.decodable && videoIndex < 0)
            {
                if (const AVStream* stream = demuxer->GetStream(track.index))
                    video = MediaVideoDecoder::Create(*stream, &error);
                if (video)
                    videoIndex = track.index;
            }
            if (track.type == MediaType::kAudio && track.decodable && track.channels > 0 && track.sampleRate > 0)
            {
                AudioTrack state;
                state.info = track;
                audio.push_back(std::move(state));
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Status = demuxer ? kMediaPlayerItemStatusReadyToPlay : kMediaPlayerItemStatusFailed;
        if (!demuxer)
            m_Error = error;
    }
    NotifyObservers([this](MediaPlayerItemObserver& observer) { observer.ItemStatusChanged(*this); });

    AVPacket* packet = av_packet_alloc();
    PacketQueue videoPackets;
    std::vector<float> slice, interleaved;
    uint64_t seekHandled = 0;
    bool awaitingSeek = false, videoDrained = false, readFailed = false, resync = false;
    double seekTargetSource = 0.0, dropVideoUntil = kNever;
    while (demuxer && packet)
    {
        // What the other threads asked for, read once per turn.
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Wake.wait(lock, [this] { return m_Quit || !m_HeldForTests; });
        if (m_Quit)
            break;
        const uint64_t changes = m_Changes;
        const double speedUp = GetSpeedUp();
        const double source = MediaTimeGetSeconds(m_CurrentTime) * speedUp;
        const double speed = m_Rate * speedUp;
        const std::vector<bool> enabled = m_TrackEnabled;
        const std::shared_ptr<const MediaAudioMix> mix = m_AudioMix;
        MediaDirectAudioSink* const sink = m_DirectSink;
        const bool videoEnabled = video && static_cast<size_t>(videoIndex) < enabled.size() && enabled[videoIndex];
        m_VideoActive = videoEnabled;
        if (m_SeekPending && m_SeekGeneration != seekHandled)
        {
            seekHandled = m_SeekGeneration;
            seekTargetSource = MediaTimeGetSeconds(m_SeekTarget) * speedUp;
            m_Frames.clear();
            m_VideoEnded = false;
            lock.unlock();
            demuxer->SeekToSeconds(seekTargetSource, videoIndex);
            if (video)
                video->Flush();
            videoPackets.Clear();
            videoDrained = readFailed = false;
            dropVideoUntil = kNever;
            for (AudioTrack& track : audio)
            {
                if (track.decoder)
                    track.decoder->Flush();
                if (track.active && track.tap)
                {
                    // No frames and no time range, but the track's buffers, as a tap reading its channels expects.
                    MediaAudioSlice discontinuity;
                    discontinuity.channels = track.info.channels;
                    track.tap->Process(discontinuity);
                }
                track.Reset();
                track.discardBefore = seekTargetSource;
            }
            if (sink)
                sink->DirectAudioDiscontinuity();
            awaitingSeek = true;
            continue;
        }
        // The pictures the clock has passed go, except the one it shows.
        while (m_Frames.size() > 1 && MediaTimeGetSeconds(m_Frames[1]->GetPresentationTime()) <= source + 1e-6)
            m_Frames.pop_front();
        const size_t queued = m_Frames.size();
        const double newest = queued ? MediaTimeGetSeconds(m_Frames.back()->GetPresentationTime()) : kNever;
        const bool videoEnded = m_VideoEnded;
        if (awaitingSeek && (!videoEnabled || videoEnded || newest >= seekTargetSource - 1e-6))
        {
            awaitingSeek = false;
            MediaSeekCompletion completion;
            if (m_SeekPending && m_SeekGeneration == seekHandled)
            {
                m_SeekPending = false;
                completion = std::move(m_SeekCompletion);
                MarkChanged();
            }
            lock.unlock();
            if (completion)
                completion(true);
            continue;
        }
        lock.unlock();

        // The sound: tracks that start or stop playing, then the slices due.
        bool audioWants = false;
        for (AudioTrack& track : audio)
        {
            const MediaAudioMixInputParameters* parameters = mix ? mix->ParametersOf(track.info.index) : nullptr;
            MediaAudioTap* tap = parameters ? parameters->tap.Get() : nullptr;
            const bool trackEnabled = static_cast<size_t>(track.info.index) < enabled.size() && enabled[track.info.index];
            const bool plays = trackEnabled && !track.broken && (tap || sink);
            if (!plays)
            {
                if (track.active)
                {
                    track.Reset();
                    track.decoder.reset();
                    track.tap = MediaRef<MediaAudioTap>();
                    track.active = false;
                }
                continue;
            }
            if (!track.active)
            {
                const AVStream* stream = demuxer->GetStream(track.info.index);
                track.decoder = stream ? MediaAudioDecoder::Create(*stream, &error) : nullptr;
                if (!track.decoder)
                {
                    track.broken = true;
                    continue;
                }
                track.active = true;
                track.Reset();
                track.discardBefore = source;
                // The demuxer read past the clock: it reads again from there for this track.
                resync = true;
            }
            if (track.tap.Get() != tap)
                track.tap = MediaRef<MediaAudioTap>(tap);
            const MediaAudioFormat format{static_cast<double>(track.info.sampleRate), track.info.channels};
            if (tap && (!tap->IsPrepared() || tap->GetPreparedFormat().sampleRate != format.sampleRate ||
                        tap->GetPreparedFormat().channelsPerFrame != format.channelsPerFrame))
                tap->Prepare(kMaxSliceFrames, format);
            if (speed > 0.0 && !awaitingSeek)
            {
                const double deliverUntil = source + kAudioLookaheadSeconds * speed;
                while (uint32_t frames = TakeSlice(track, deliverUntil, speed, slice))
                {
                    const double start = track.ReadSeconds() - frames * speed / track.rate;
                    MediaAudioSlice delivered;
                    delivered.planar = slice.data();
                    delivered.frames = frames;
                    delivered.channels = track.channels;
                    delivered.range.start = MediaTimeMakeWithSeconds(start, static_cast<int32_t>(track.rate));
                    delivered.range.duration = MediaTimeMake(frames, static_cast<int32_t>(track.rate));
                    if (tap)
                        tap->Process(delivered);
                    else
                    {
                        interleaved.resize(size_t(frames) * track.channels);
                        for (uint32_t j = 0; j < frames; ++j)
                            for (uint16_t c = 0; c < track.channels; ++c)
                                interleaved[size_t(j) * track.channels + c] = slice[size_t(c) * frames + j] * (parameters ? parameters->volume : 1.0f);
                        sink->PlayDirectAudio(track.info.index, interleaved.data(), frames, track.channels, track.rate);
                    }
                }
                track.Compact();
            }
            if (!track.ended && track.EndSeconds() < source + kAudioLookaheadSeconds * std::max(speed, 1.0))
                audioWants = true;
        }
        if (resync)
        {
            // Reads again from the clock; the pictures and sound already
            // decoded are not decoded twice.
            resync = false;
            demuxer->SeekToSeconds(source, videoIndex);
            readFailed = false;
            if (video)
                video->Flush();
            videoPackets.Clear();
            videoDrained = false;
            dropVideoUntil = newest;
            for (AudioTrack& track : audio)
            {
                if (!track.active)
                    continue;
                track.decoder->Flush();
                track.ended = false;
                if (track.hasStart)
                    track.discardBefore = track.EndSeconds();
            }
            continue;
        }

        const bool videoWants = videoEnabled && !videoEnded && queued < kMaxQueuedFrames &&
                                (queued == 0 || newest < source + kVideoLookaheadSeconds * speedUp);
        const bool demuxerDone = demuxer->AtEnd() || readFailed;
        if (videoWants && (!videoPackets.Empty() || demuxerDone))
        {
            if (!videoPackets.Empty())
            {
                AVPacket* next = videoPackets.Pop();
                video->Send(next);
                av_packet_free(&next);
            }
            else if (!videoDrained)
            {
                video->Send(nullptr);
                videoDrained = true;
            }
            bool received = false;
            while (MediaPixelBuffer* picture = video->Receive())
            {
                received = true;
                MediaRef<MediaPixelBuffer> frame = MediaRef<MediaPixelBuffer>::Adopt(picture);
                if (MediaTimeGetSeconds(picture->GetPresentationTime()) <= dropVideoUntil + 1e-6)
                    continue;
                std::lock_guard<std::mutex> guard(m_Lock);
                m_Frames.push_back(frame);
            }
            if (videoDrained && !received && videoPackets.Empty())
            {
                std::lock_guard<std::mutex> guard(m_Lock);
                m_VideoEnded = true;
            }
            continue;
        }
        if ((videoWants || audioWants) && !demuxerDone && videoPackets.Size() < kMaxQueuedPackets)
        {
            if (demuxer->ReadPacket(packet))
            {
                AudioTrack* track = nullptr;
                for (AudioTrack& candidate : audio)
                    if (candidate.active && candidate.info.index == packet->stream_index)
                        track = &candidate;
                if (packet->stream_index == videoIndex && videoEnabled)
                {
                    AVPacket* queuedPacket = av_packet_alloc();
                    if (queuedPacket)
                    {
                        av_packet_move_ref(queuedPacket, packet);
                        videoPackets.Push(queuedPacket);
                    }
                }
                else if (track)
                {
                    track->decoder->Send(packet);
                    MediaAudioBlock block;
                    while (track->decoder->Receive(block))
                        track->Append(block);
                }
                av_packet_unref(packet);
            }
            else if (demuxer->AtEnd())
            {
                for (AudioTrack& candidate : audio)
                    if (candidate.active)
                        candidate.Drain();
            }
            else
            {
                readFailed = true;
                const std::string reason = "the media could not be read to its end";
                NotifyObservers([this, &reason](MediaPlayerItemObserver& observer) { observer.ItemFailedToPlayToEndTime(*this, reason); });
            }
            continue;
        }
        if (demuxerDone)
            for (AudioTrack& track : audio)
                if (track.active && !track.ended)
                    track.Drain();

        // Nothing to do until something changes.
        lock.lock();
        if (m_Changes == changes && !m_Quit)
        {
            m_Idle = true;
            m_Wake.notify_all();
            m_Wake.wait(lock, [this, changes] { return m_Quit || m_Changes != changes; });
        }
        m_Idle = false;
    }
    av_packet_free(&packet);
    std::unique_lock<std::mutex> lock(m_Lock);
    m_VideoActive = false;
    m_Idle = true;
    m_Wake.notify_all();
    m_Wake.wait(lock, [this] { return m_Quit; });
}
