#pragma once
// Reads an asset's video samples in order, decoding on the caller's thread:
// the pull reader beside a player that wants every frame as a picture.
#include <memory>
#include <string>
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaPixelBuffer.h"

class MediaVideoDecoder;

enum MediaAssetReaderStatus : int32_t
{
    kMediaAssetReaderStatusUnknown = 0,
    kMediaAssetReaderStatusReading = 1,
    kMediaAssetReaderStatusCompleted = 2,
    kMediaAssetReaderStatusFailed = 3,
    kMediaAssetReaderStatusCancelled = 4,
};

class MediaAssetReader;

// The samples of one video track, as pictures of one pixel format.
class MediaAssetReaderTrackOutput : public MediaRefCounted
{
public:
    MediaAssetReaderTrackOutput(const MediaTrackInfo& track, uint32_t pixelFormat) : m_Track(track), m_PixelFormat(pixelFormat) {}

    const MediaTrackInfo& GetTrack() const { return m_Track; }
    uint32_t GetPixelFormat() const { return m_PixelFormat; }
    // Our pictures are always the decoder's own copies; kept for callers that set it.
    void SetAlwaysCopiesSampleData(bool copies) { m_AlwaysCopies = copies; }
    // The next sample (the caller owns a reference); null at the end, on a
    // failure, or before the reader started.
    MediaSampleBuffer* CopyNextSampleBuffer();
    // How often CopyNextSampleBuffer was asked.
    uint64_t GetCopyCount() const { return m_CopyCount; }

private:
    friend class MediaAssetReader;
    MediaTrackInfo m_Track;
    uint32_t m_PixelFormat;
    bool m_AlwaysCopies = true;
    MediaAssetReader* m_Reader = nullptr;
    uint64_t m_CopyCount = 0;
};

class MediaAssetReader : public MediaRefCounted
{
public:
    // Takes a reference to the asset; null (with the reason) without one.
    static MediaAssetReader* Create(MediaAsset* asset, std::string* error);

    void SetTimeRange(const MediaTime& start, const MediaTime& duration);
    // A decodable video track of the asset in BGRA, before reading started, once.
    bool CanAddOutput(const MediaAssetReaderTrackOutput& output) const;
    void AddOutput(MediaAssetReaderTrackOutput* output);
    bool StartReading();
    void CancelReading();
    MediaAssetReaderStatus GetStatus() const { return m_Status; }
    const std::string& GetError() const { return m_Error; }

private:
    friend class MediaAssetReaderTrackOutput;
    explicit MediaAssetReader(MediaAsset* asset);
    ~MediaAssetReader() override;
    MediaSampleBuffer* NextSample();
    void Fail(const std::string& error);

    MediaRef<MediaAsset> m_Asset;
    MediaRef<MediaAssetReaderTrackOutput> m_Output;
    std::unique_ptr<MediaDemuxer> m_Demuxer;
    std::unique_ptr<MediaVideoDecoder> m_Decoder;
    double m_StartSeconds = 0.0;
    double m_EndSeconds = -1.0;
    bool m_Drained = false;
    MediaAssetReaderStatus m_Status = kMediaAssetReaderStatusUnknown;
    std::string m_Error;
};
