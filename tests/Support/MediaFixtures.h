#pragma once
// Test media made with the decoding library's own encoders: small MPEG-4
// video frames painted one grey each, so a read-back pixel tells the frame,
// and PCM tracks whose samples a function gives. Without sound the file is
// MP4; with PCM tracks it is the QuickTime form of the same family (the MP4
// writer takes no PCM). Also a temporary folder for them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TestMovieAudioTrack
{
    uint16_t channels = 2;
    uint32_t sampleRate = 48000;
    uint32_t frames = 48000;
    // Sample of the channel at the frame, in [-1, 1] (stored as 16 bits).
    std::function<float(uint32_t frame, uint16_t channel)> sample = [](uint32_t, uint16_t) { return 0.5f; };
    std::string language;
};

struct TestMovie
{
    bool video = true;
    uint32_t width = 64;
    uint32_t height = 48;
    uint32_t frames = 10;
    int32_t frameRate = 10;
    // A key frame every this many frames.
    int32_t keyFrameInterval = 5;
    std::vector<TestMovieAudioTrack> audio;
};

// False with the reason.
bool WriteTestMovie(const std::string& path, const TestMovie& movie, std::string& error);
std::vector<uint8_t> ReadTestFile(const std::string& path);
void WriteTestFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The grey frame n is painted with, and the frame a read-back grey carries
// (-1: none); greys repeat every 12 frames, so that is the frame modulo 12.
uint8_t TestMovieGreyOfFrame(uint32_t frame);
int32_t TestMovieFrameOfGrey(uint8_t grey);

// A folder removed with the object.
class TestMediaFolder
{
public:
    TestMediaFolder();
    ~TestMediaFolder();
    TestMediaFolder(const TestMediaFolder&) = delete;
    TestMediaFolder& operator=(const TestMediaFolder&) = delete;
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};
