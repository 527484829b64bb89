// The audio kit's mixer: groups, units and connections shape the mixed
// block and an inactive unit renders nothing below it; headless updates mix
// the blocks that start before the virtual clock, and the WAV sink holds
// those of one start; SDL device events reach the system callback inside
// the update, and without a sound device the SDL output lists no driver.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitErrors.h"
#include "Platform/Audio/KitOutputSelection.h"
#include "Platform/Audio/KitSystem.h"
#include "Platform/Audio/Output/Sdl/SdlOutput.h"
#include "Platform/Shell/ShellClock.h"

namespace KitSystemTestSupport
{
// Doubled, this level is 1.6, above full scale, so the active-unit row also shows that the mixed
// block is not clamped to 1.0.
constexpr float kToneLevel = 0.8f;
int gToneReads = 0;

// A unit that writes a constant level, whatever its input.
KitResult ToneRead(KitDSPState*, float*, float* out, uint32_t length, int32_t, int32_t outChannels)
{
    ++gToneReads;
    // The length counts frames and the samples are interleaved: 1024 frames of two channels make
    // 2048 floats to fill.
    for (uint32_t i = 0; i < length * static_cast<uint32_t>(outChannels); ++i)
        out[i] = kToneLevel;
    return kKitOK;
}

// A unit that doubles its input.
KitResult DoubleRead(KitDSPState*, float* in, float* out, uint32_t length, int32_t, int32_t outChannels)
{
    // The loop indexes the input by the output's channel count, so the unit needs an input with as
    // many channels as its output.
    for (uint32_t i = 0; i < length * static_cast<uint32_t>(outChannels); ++i)
        out[i] = in[i] * 2.0f;
    return kKitOK;
}

KitDSPDescription Unit(const char* name, KitDSPReadCallback read)
{
    // Value-initialising leaves every member that is not set below at zero or null.
    KitDSPDescription description{};
    // A name longer than the array is cut, and still ends with a terminator.
    std::snprintf(description.name, sizeof(description.name), "%s", name);
    description.read = read;
    return description;
}

// The callback is a plain function, so what it records lives in a global; SetUp empties it so that
// no test sees another's events.
std::vector<int32_t> gCallbackTypes;
KitResult RecordCallback(KitSystem*, int32_t type, void*, void*)
{
    gCallbackTypes.push_back(type);
    return kKitOK;
}

// Gives each test its own system over a shell clock set back to zero. The clock outlives the
// system, so it is reset on both sides of a test.
class KitSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetShellClockForTests();
        gCallbackTypes.clear();
        ASSERT_EQ(KitSystem::Create(&m_System), kKitOK);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, when the pointer may still
        // be null.
        if (m_System)
            m_System->Release();
        ResetShellClockForTests();
    }
    // Brings the system up in order: the output is chosen, Init starts it, and then the master
    // group is fetched.
    void Start(int32_t output)
    {
        ASSERT_EQ(m_System->SetOutput(output), kKitOK);
        ASSERT_EQ(m_System->Init(32, 0, nullptr), kKitOK);
        ASSERT_EQ(m_System->GetMasterChannelGroup(&m_Master), kKitOK);
    }
    // Renders one block directly, with neither Update nor the shell clock involved. Start must
    // have run, since the block's size comes from the system.
    std::vector<float> Mix()
    {
        uint32_t length = 0;
        m_System->GetDSPBufferSize(&length, nullptr);
        // MixBlock gets a bare pointer without a size, so the buffer must hold length times
        // channels floats.
        std::vector<float> block(length * static_cast<size_t>(m_System->GetOutputChannels()));
        m_System->MixBlock(block.data());
        return block;
    }
    uint64_t Clock() const
    {
        uint32_t high = 0, low = 0;
        m_System->GetDSPClock(&high, &low);
        // The high half is widened before the shift, as shifting a 32-bit value by 32 is
        // undefined. High 1 and low 5 give 4294967301.
        return (static_cast<uint64_t>(high) << 32) | low;
    }

    KitSystem* m_System = nullptr;
    KitChannelGroup* m_Master = nullptr;
};

// Every row builds the same chain: the tone feeds the group's fader, and the doubler sits above
// the fader as the group's head. The pull runs from the head down to the tone, and the samples
// come back up.
TEST_F(KitSystemTest, GroupsUnitsAndConnectionsShapeTheMix)
{
    struct Case
    {
        const char* name;
        float groupVolume;
        bool bypassDoubler;
        bool inactiveHead;
        float toneMix;
        float expected;
    };
    // The factors multiply along the chain: volume 0.5 gives 0.8 * 0.5 = 0.4, the active doubler
    // 1.6, and a mix of 0.25 gives 0.2.
    const Case cases[] = {
        {"plain tone", 1.0f, true, false, 1.0f, kToneLevel},
        {"group volume 0.5 halves it", 0.5f, true, false, 1.0f, kToneLevel * 0.5f},
        {"a bypassed unit passes its input", 1.0f, true, false, 1.0f, kToneLevel},
        {"an active unit processes", 1.0f, false, false, 1.0f, kToneLevel * 2.0f},
        {"an inactive head gives silence", 1.0f, false, true, 1.0f, 0.0f},
        {"a connection's mix 0.25", 1.0f, true, false, 0.25f, kToneLevel * 0.25f},
    };
    // One system serves all rows, so each row must release what it made, or its tone could add to
    // the next row's block.
    Start(kKitOutputNoSound);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KitChannelGroup* group = nullptr;
        ASSERT_EQ(m_System->CreateChannelGroup("test", &group), kKitOK);
        const KitDSPDescription toneDescription = Unit("tone", &ToneRead);
        const KitDSPDescription doublerDescription = Unit("doubler", &DoubleRead);
        KitDSP* tone = nullptr;
        KitDSP* doubler = nullptr;
        ASSERT_EQ(m_System->CreateDSP(&toneDescription, &tone), kKitOK);
        ASSERT_EQ(m_System->CreateDSP(&doublerDescription, &doubler), kKitOK);
        KitDSP* fader = nullptr;
        // The head is fetched before the doubler is added, while it is still the fader. After
        // AddDSP the same call answers the doubler.
        group->GetDSPHead(&fader);
        KitDSPConnection* toneLink = nullptr;
        ASSERT_EQ(fader->AddInput(tone, &toneLink), kKitOK);
        // The mix belongs to the link between the two units, so it scales what the fader receives
        // and leaves the tone's own output alone.
        toneLink->SetMix(c.toneMix);
        ASSERT_EQ(group->AddDSP(doubler, nullptr), kKitOK);
        KitDSP* head = nullptr;
        group->GetDSPHead(&head);
        EXPECT_EQ(head, doubler);
        // Bypass and inactivity differ: a bypassed unit hands its input on unchanged, while an
        // inactive one gives silence and stops the pull, so the tone is not even read.
        doubler->SetBypass(c.bypassDoubler);
        doubler->SetActive(!c.inactiveHead);
        group->SetVolume(c.groupVolume);
        float audibility = 0.0f;
        group->GetAudibility(&audibility);
        // Audibility follows the group's volume alone: in the last row it stays 1.0 although the
        // connection's mix is 0.25.
        EXPECT_FLOAT_EQ(audibility, c.groupVolume);

        // Cleared just before the mix, so the count covers this one block; a second pull of the
        // tone would show as 2.
        gToneReads = 0;
        const std::vector<float> block = Mix();
        EXPECT_EQ(gToneReads, c.inactiveHead ? 0 : 1) << "an inactive unit renders nothing below it";
        ASSERT_FALSE(block.empty());
        // Checking both ends shows that the level holds through the block: a volume set just
        // before the mix applies from the first sample, without a ramp.
        EXPECT_FLOAT_EQ(block.front(), c.expected);
        EXPECT_FLOAT_EQ(block.back(), c.expected);
        doubler->Release();
        tone->Release();
        group->Release();
    }
    // With everything released the mix is silent again, and the master's head is its fader.
    EXPECT_FLOAT_EQ(Mix().front(), 0.0f);
}

TEST_F(KitSystemTest, HeadlessUpdatesMixTheWholeBlocksThatStartBeforeTheVirtualTime)
{
    Start(kKitOutputNoSound);
    int32_t rate = 0;
    m_System->GetSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    uint32_t length = 0;
    m_System->GetDSPBufferSize(&length, nullptr);
    // The table below is worked out for this rate and block length, so both are pinned first.
    ASSERT_EQ(rate, 48000);
    ASSERT_EQ(length, 1024u);
    m_System->Update();
    EXPECT_EQ(Clock(), 0u) << "no time, no block";
    const struct
    {
        double seconds;
        uint64_t blocks;
    } steps[] = {{0.001, 1}, {0.02, 1}, {1024.0 / 48000.0, 1}, {1025.0 / 48000.0, 2}, {1.0, 47}};
    for (const auto& step : steps)
    {
        // Each step's time is absolute, hence the reset before the advance. The DSP clock is not
        // reset: the times rise, and an update adds only the blocks still due, none at the second
        // step and 45 at the last.
        ResetShellClockForTests();
        ShellClockAdvance(step.seconds);
        m_System->Update();
        EXPECT_EQ(Clock(), step.blocks * length) << step.seconds;
    }
}

TEST_F(KitSystemTest, ErrorTextsCoverTheTableAndAnUnknownCodeReadsAsSuch)
{
    EXPECT_STREQ(KitErrorString(kKitOK), "No errors.");
    EXPECT_STREQ(KitErrorString(kKitErrFileNotFound), "The file could not be found.");
    // Codes 95 and 96 lie on either side of the table's upper end, and -1 lies below its start.
    EXPECT_STREQ(KitErrorString(95), "The wave bank could not be found.");
    EXPECT_STREQ(KitErrorString(96), "Unknown error.");
    EXPECT_STREQ(KitErrorString(-1), "Unknown error.");
}

// The SDL back ends run on SDL's dummy driver: no sound device is needed.
class KitSdlOutputTest : public KitSystemTest
{
protected:
    void SetUp() override
    {
        // Set before the base class creates the system, so that SDL finds the driver's name
        // whenever it opens its audio.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        KitSystemTest::SetUp();
    }
};

// A machine without a sound device, as ALSA with an empty configuration
// sees it: the window's output lists no driver, and ALSA's library writes
// none of its error lines to the standard error stream.
TEST(KitSdlOutputWithoutADevice, ListsNoDriverAndAlsaWritesNothing)
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/quarn-kit-alsa-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string configuration = std::string(folder) + "/asound.conf";
    const std::string captured = std::string(folder) + "/stderr.txt";
    std::fclose(std::fopen(configuration.c_str(), "w"));
    setenv("ALSA_CONFIG_PATH", configuration.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    // Text already buffered must go to the real stream before descriptor 2 is pointed elsewhere.
    std::fflush(stderr);
    // The swap is made on the descriptor, because a C library's writes to stderr would pass by a
    // replaced C++ stream buffer. The duplicate keeps the way back.
    const int saved = dup(2);
    const int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, 2);
    // Starts at -1 so that a count that was never taken cannot pass for 0.
    int32_t drivers = -1;
    {
        // The inner scope destroys the output while the capture still runs, so lines written on
        // its way down are caught too.
        KitSdlOutput output;
        drivers = output.GetDriverCount();
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    unsetenv("ALSA_CONFIG_PATH");
    // The environment belongs to the whole process; later tests get the dummy driver again.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::ifstream in(captured);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(folder);
    EXPECT_EQ(drivers, 0);
    EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
}

TEST_F(KitSdlOutputTest, APushedDeviceEventReachesTheSystemCallbackInsideUpdate)
{
    m_System->SetCallback(&RecordCallback);
    Start(kKitOutputSdl);
    SDL_Event event{};
    event.type = SDL_AUDIODEVICEADDED;
    event.adevice.which = 1;
    event.adevice.iscapture = 0;
    // SDL_PushEvent answers 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on an error.
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    EXPECT_TRUE(gCallbackTypes.empty()) << "nothing before the update";
    m_System->Update();
    ASSERT_FALSE(gCallbackTypes.empty());
    EXPECT_EQ(gCallbackTypes.front(), kKitSystemCallbackDeviceListChanged);
}

// Adds and releases a unit each round while blocks are being pulled, so graph changes and mixing
// overlap in time.
TEST_F(KitSdlOutputTest, TheMixerThreadPullsWhileTheMainThreadChangesTheGraph)
{
    Start(kKitOutputSdl);
    KitChannelGroup* group = nullptr;
    ASSERT_EQ(m_System->CreateChannelGroup("writer", &group), kKitOK);
    const KitDSPDescription toneDescription = Unit("tone", &ToneRead);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    int32_t round = 0;
    // Runs for at least 300 ms, and longer on a slow machine until the first block has moved the
    // clock. The cap on rounds ends the test if that never happens.
    while (std::chrono::steady_clock::now() < until || Clock() == 0)
    {
        KitDSP* tone = nullptr;
        ASSERT_EQ(m_System->CreateDSP(&toneDescription, &tone), kKitOK);
        group->AddDSP(tone, nullptr);
        // The volume steps through 0.0 to 0.9 and starts over every ten rounds.
        group->SetVolume((round++ % 10) / 10.0f);
        // Leaves the tone connected for a moment, so that a block can be pulled through it before
        // its release.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tone->Release();
        ASSERT_LT(round, 100000);
    }
    EXPECT_GT(Clock(), 0u);
    m_System->Close();
}
} // namespace KitSystemTestSupport

namespace KitSystemTestSupport
{
TEST_F(KitSystemTest, EachStartOfTheAudioSystemWritesTheWavSinkAnew)
{
    char pattern[] = "/tmp/quarn-kit-wav-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/mix.wav";
    SetKitAutomaticOutput(false, path.c_str());
    // Reads the data size from the 44-byte header, where it sits at offset 40, and checks that the
    // file holds exactly that many bytes after the header.
    const auto dataBytes = [&] {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        uint32_t size = 0;
        std::fseek(file, 40, SEEK_SET);
        EXPECT_EQ(std::fread(&size, sizeof(size), 1, file), 1u);
        std::fseek(file, 0, SEEK_END);
        const long length = std::ftell(file);
        std::fclose(file);
        EXPECT_EQ(length, static_cast<long>(44 + size));
        return size;
    };
    // 1024 frames of two float channels: 8192 bytes.
    const uint32_t blockBytes = 1024 * 2 * sizeof(float);
    Start(kKitOutputAutoDetect);
    // Exactly two blocks of time: the third would start at this very moment and is not mixed, so
    // 16384 bytes are expected.
    ShellClockAdvance(2 * 1024.0 / 48000.0);
    m_System->Update();
    m_System->Close();
    EXPECT_EQ(dataBytes(), 2 * blockBytes);
    // The audio system starts again: a new file holds only its own mix.
    ASSERT_EQ(m_System->SetOutput(kKitOutputAutoDetect), kKitOK);
    ASSERT_EQ(m_System->Init(32, 0, nullptr), kKitOK);
    // Half a block of time still gives one whole block, since its start has passed. A sink that
    // appended to the first run's data would hold 24576 bytes, not 8192.
    ShellClockAdvance(512.0 / 48000.0);
    m_System->Update();
    m_System->Close();
    EXPECT_EQ(dataBytes(), blockBytes);
    // The automatic output's setting outlives this system, so the path is taken back before its
    // folder goes.
    SetKitAutomaticOutput(false, nullptr);
    std::filesystem::remove_all(pattern);
}
} // namespace KitSystemTestSupport
