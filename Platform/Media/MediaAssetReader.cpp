/*
 * Pulls one video track's decoded pictures, one per call. After AddOutput and StartReading, the
 * output's CopyNextSampleBuffer forwards to NextSample, which feeds packets from the demuxer to
 * the decoder until a picture falls in the time range. The status gates the steps: an output is
 * added only while Unknown, and samples come only while Reading. The reader holds a reference to
 * its output, which points back without one.
 */
#include "Platform/Media/MediaAssetReader.h"
#include "Platform/Media/MediaFrameDecoder.h"
extern "C" {
#include <libavcodec/avcodec.h>
}

MediaSampleBuffer* MediaAssetReaderTrackOutput::CopyNextSampleBuffer()
{
    ++m_CopyCount;
    return m_Reader ? m_Reader->NextSample() : nullptr;
}

MediaAssetReader* MediaAssetReader::Create(MediaAsset* asset, std::string* error)
{
    if (!asset)
    {
        if (error)
            *error = "no asset";
        return nullptr;
    }
    return new MediaAssetReader(asset);
}

MediaAssetReader::MediaAssetReader(MediaAsset* asset) : m_Asset(asset)
{
}

MediaAssetReader::~MediaAssetReader()
{
    // The output may outlive the reader; with the pointer cleared it returns null samples.
    if (m_Output)
        m_Output->m_Reader = nullptr;
}

void MediaAssetReader::SetTimeRange(const MediaTime& start, const MediaTime& duration)
{
    m_StartSeconds = MediaTimeIsNumeric(start) ? MediaTimeGetSeconds(start) : 0.0;
    // A negative end means no end. Start 2 s with duration 3 s reads from 2 up to, but not
    // including, 5.
    m_EndSeconds = MediaTimeIsNumeric(duration) ? m_StartSeconds + MediaTimeGetSeconds(duration) : -1.0;
}

bool MediaAssetReader::CanAddOutput(const MediaAssetReaderTrackOutput& output) const
{
    return m_Status == kMediaAssetReaderStatusUnknown && !m_Output && output.GetTrack().type == MediaType::kVideo &&
           output.GetTrack().decodable && output.GetPixelFormat() == kMediaPixelFormat32BGRA && !output.m_Reader;
}

void MediaAssetReader::AddOutput(MediaAssetReaderTrackOutput* output)
{
    if (!output || !CanAddOutput(*output))
        return;
    m_Output = MediaRef<MediaAssetReaderTrackOutput>(output);
    output->m_Reader = this;
}

bool MediaAssetReader::StartReading()
{
    // A reader starts once; a second call turns even a running one to Failed.
    if (m_Status != kMediaAssetReaderStatusUnknown || !m_Output)
    {
        Fail("the reader has no output or has started before");
        return false;
    }
    std::string error;
    m_Demuxer = m_Asset->OpenDemuxer(&error);
    const AVStream* stream = m_Demuxer ? m_Demuxer->GetStream(m_Output->GetTrack().index) : nullptr;
    m_Decoder = stream ? MediaVideoDecoder::Create(*stream, &error) : nullptr;
    if (!m_Decoder)
    {
        Fail(error.empty() ? "the track is gone" : error);
        return false;
    }
    // The seek need not land exactly on the start, as NextSample drops earlier pictures.
    if (m_StartSeconds > 0.0)
        m_Demuxer->SeekToSeconds(m_StartSeconds, m_Output->GetTrack().index);
    m_Status = kMediaAssetReaderStatusReading;
    return true;
}

void MediaAssetReader::CancelReading()
{
    // A completed or failed reader keeps its status.
    if (m_Status == kMediaAssetReaderStatusReading || m_Status == kMediaAssetReaderStatusUnknown)
        m_Status = kMediaAssetReaderStatusCancelled;
    m_Decoder.reset();
    m_Demuxer.reset();
}

void MediaAssetReader::Fail(const std::string& error)
{
    m_Status = kMediaAssetReaderStatusFailed;
    m_Error = error;
}

MediaSampleBuffer* MediaAssetReader::NextSample()
{
    if (m_Status != kMediaAssetReaderStatusReading)
        return nullptr;
    AVPacket* packet = av_packet_alloc();
    MediaSampleBuffer* sample = nullptr;
    while (!sample && packet)
    {
        // Pictures are taken before more input is sent, since one packet may yield none or
        // several.
        if (MediaPixelBuffer* picture = m_Decoder->Receive())
        {
            const double seconds = MediaTimeGetSeconds(picture->GetPresentationTime());
            // The tolerance absorbs rounding: with a start of 2, a picture at 1.9999999999 is
            // kept.
            const bool before = seconds < m_StartSeconds - 1e-9;
            const bool after = m_EndSeconds >= 0.0 && seconds >= m_EndSeconds - 1e-9;
            if (!before && !after)
                sample = new MediaSampleBuffer(picture, picture->GetPresentationTime());
            picture->Release();
            if (after)
                break;
            continue;
        }
        if (m_Drained)
            break;
        if (!m_Demuxer->ReadPacket(packet))
        {
            if (!m_Demuxer->AtEnd())
            {
                Fail("the media could not be read");
                break;
            }
            // A null packet flushes the pictures the decoder still holds back; m_Drained lasts
            // across calls, so it is sent once.
            m_Decoder->Send(nullptr);
            m_Drained = true;
            continue;
        }
        if (packet->stream_index == m_Output->GetTrack().index)
            m_Decoder->Send(packet);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Fail has already changed the status, so an error is not overwritten with Completed.
    if (!sample && m_Status == kMediaAssetReaderStatusReading)
        m_Status = kMediaAssetReaderStatusCompleted;
    return sample;
}
