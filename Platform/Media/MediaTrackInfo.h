#pragma once
// What the demuxer learns of one track of a container.
#include <cstdint>
#include <string>

enum class MediaType : uint8_t
{
    kVideo,
    kAudio,
    kOther,
};

struct MediaTrackInfo
{
    // The track's index among all tracks of the container.
    int32_t index = 0;
    MediaType type = MediaType::kOther;
    // A decoder for the track's codec is in the build.
    bool decodable = false;
    // Four-character code of the sample format (most significant byte
    // first), 32 for uncompressed 32-bit pixels; 0 when unknown.
    uint32_t mediaSubType = 0;
    // Bits per pixel the track declares; 0 when none.
    int32_t depth = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // Units per second of the track's own time stamps.
    int32_t naturalTimeScale = 0;
    double startSeconds = 0.0;
    double durationSeconds = 0.0;
    double nominalFrameRate = 0.0;
    // Bits per second.
    float estimatedDataRate = 0.0f;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    // ISO 639-2 code; empty when the track names none.
    std::string languageCode;
};
