// The player's start-up and its frames on the game's Data folder, run twice,
// each time in a process of its own: straight on the device ("force-gfx-direct")
// and behind the render thread ("force-gfx-mt"). On a null device each run
// prints the hashes of the device calls of each frame, and lists the objects
// the device made outside the command stream; on the player's own OpenGL ES
// device the hashes of the back buffer's pixels at each present. The two
// runs' hashes, and their lists, must be equal.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>
#include <xxhash.h>
#include "Classes/ProcessEntry.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxThreadingMode.h"
#include "Platform/Shell/ShellGLContext.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "tests/Support/GLESBackBufferReadback.h"

namespace
{
namespace threadfs = std::filesystem;

constexpr int kPlayerRenderThreadFrames = 30;

// Written where the device runs (the render thread in the threaded run), read
// once the player has ended.
std::vector<uint64_t> gPresentedFrameHashes;
std::vector<std::string> gPresentedFrameLines;
// Written on whichever thread made the object, under the null device's log lock.
std::vector<std::string> gCreationLines;
std::string gFrameLines;
uint64_t gFrameHash = 0;
bool gInverted = false;
GfxThreadingMode gRunMode = kGfxThreadingModeDirect;

// Left out of a frame: what the device client answers on the calling thread
// by contract. The present-timing flush runs on the client, and so do the
// display and back-buffer activations no command carries; a projection
// inversion equal to the last one is not sent; a present with interval -1 is
// the plain present that follows it.
bool IsAnsweredByTheClient(const GfxDeviceCall& call)
{
    switch (call.op)
    {
        case GfxDeviceOp::kFlushPresentIfTiming:
        case GfxDeviceOp::kSetActiveDisplay:
        case GfxDeviceOp::kSetBackBufferActive:
            return true;
        case GfxDeviceOp::kSetInvertProjectionMatrix:
        {
            const bool inverted = std::strstr(call.line.c_str(), "true") != nullptr;
            const bool repeated = inverted == gInverted;
            gInverted = inverted;
            return repeated;
        }
        case GfxDeviceOp::kPresentFrameWithInterval:
            return std::strcmp(call.line.c_str(), "PresentFrameWithInterval -1") == 0;
        default:
            return false;
    }
}

// Made outside the command stream by contract: the client makes a buffer on
// the real device at once on the calling thread (its data follows through the
// stream), and a GPU program on the render thread's queue while the caller
// waits. Where their lines fall among the render thread's commands, even in
// which frame, differs between the runs; what must agree is what was made,
// kind by kind in the order made (the null device numbers each kind's objects
// in that order, and the frames' commands name them by those numbers).
bool IsMadeOutsideTheStream(const GfxDeviceCall& call)
{
    return call.op == GfxDeviceOp::kCreateBuffer || call.op == GfxDeviceOp::kCreateDynamicBuffer ||
           call.op == GfxDeviceOp::kCreateGpuProgram;
}

void FoldFrameLine(const GfxDeviceCall& call)
{
    if (IsAnsweredByTheClient(call))
        return;
    if (IsMadeOutsideTheStream(call))
    {
        gCreationLines.emplace_back(call.line.c_str());
        return;
    }
    const uint64_t pair[2] = {gFrameHash, XXH64(call.line.c_str(), call.line.size(), 0)};
    gFrameHash = XXH64(pair, sizeof(pair), 0);
    gFrameLines += call.line.c_str();
    gFrameLines += "; ";
}

// A null device that hashes the calls of each presented frame.
class FrameHashDevice final : public GfxDeviceNull
{
public:
    FrameHashDevice() { SetCallListener(&FoldFrameLine); }
    // Each device waits for its own jobs; the engine asks the device behind
    // the client from the main thread, which must not log there.
    void SyncPendingJobs() override { GfxDevice::SyncPendingJobs(); }
    void PresentFrame() override
    {
        GfxDeviceNull::PresentFrame();
        gPresentedFrameHashes.push_back(gFrameHash);
        gPresentedFrameLines.push_back(gFrameLines);
        gFrameHash = 0;
        gFrameLines.clear();
        gRunMode = GetGfxThreadingMode();
    }
};

GfxDevice* MakeFrameHashDevice(int32_t /*deviceType*/)
{
    void* memory = AllocateMemory(sizeof(FrameHashDevice), alignof(FrameHashDevice), kMemGfxDevice, 0, __FILE__, __LINE__);
    return new (memory) FrameHashDevice();
}

// The player's OpenGL ES device that hashes the pixels of the shell's back
// buffer before each present.
class PixelHashDeviceGLES final : public GfxDeviceGLES
{
public:
    void PresentFrame() override
    {
        gPresentedFrameHashes.push_back(ReadGLESBackBuffer(*this, m_Pixels) ? XXH64(m_Pixels.rgba.data(), m_Pixels.rgba.size(), 0) : 0);
        gPresentedFrameLines.emplace_back();
        gRunMode = GetGfxThreadingMode();
        GfxDeviceGLES::PresentFrame();
    }

private:
    GLESBackBufferPixels m_Pixels;
};

// The child's whole life: the player over the Data folder, its frame hashes
// printed and written to the file, its exit status the player's.
[[noreturn]] void RunPlayerPrintingFrameHashes(const std::string& data, const std::string& hashFile, GLESGfxDeviceFactory factory)
{
    SetGLESGfxDeviceFactoryForTests(factory);
    std::string frames = std::to_string(kPlayerRenderThreadFrames);
    std::vector<char*> arguments = {const_cast<char*>("quarn-player"), const_cast<char*>("--frames"), frames.data(),
                                    const_cast<char*>(data.c_str()), nullptr};
    const int status = QuarnPlayerMain(static_cast<int>(arguments.size()) - 1, arguments.data());
    std::ofstream file(hashFile);
    std::ofstream lines(hashFile + ".lines");
    file << "mode " << int(gRunMode) << "\n";
    for (size_t frame = 0; frame < gPresentedFrameHashes.size(); ++frame)
    {
        std::printf("frame %zu hash %016llx\n", frame, static_cast<unsigned long long>(gPresentedFrameHashes[frame]));
        file << std::hex << gPresentedFrameHashes[frame] << "\n";
        lines << gPresentedFrameLines[frame] << "\n";
    }
    // Each kind's creations keep their order; the kinds' interleaving is the threads'.
    std::stable_sort(gCreationLines.begin(), gCreationLines.end(), [](const std::string& a, const std::string& b) {
        return a.substr(0, a.find(' ')) < b.substr(0, b.find(' '));
    });
    std::ofstream creations(hashFile + ".creations");
    for (const std::string& line : gCreationLines)
        creations << line << "\n";
    file.close();
    lines.close();
    creations.close();
    std::fflush(stdout);
    std::_Exit(status);
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

class PlayerRenderThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* data = std::getenv("QUARN_PLAYER_DATA");
        if (!data)
            GTEST_SKIP() << "QUARN_PLAYER_DATA names the build's Data folder";
        m_Data = data;
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Each run is this program started again: it finds the folder of the
        // run that started it in the environment.
        if (const char* root = std::getenv(kRootVariable))
        {
            m_Root = root;
            return;
        }
        char pattern[] = "/tmp/quarn-render-thread-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_OwnsRoot = true;
        setenv(kRootVariable, m_Root.c_str(), 1);
    }
    void TearDown() override
    {
        if (!m_OwnsRoot)
            return;
        unsetenv(kRootVariable);
        threadfs::remove_all(m_Root);
    }

    // A copy of the Data folder under a bundle of its own whose boot.config
    // ends with the option.
    std::string DataWithOption(const std::string& name, const char* option) const
    {
        const threadfs::path copy = threadfs::path(m_Root) / name / "Data";
        if (!m_OwnsRoot)
            return copy.string();
        threadfs::create_directories(copy.parent_path());
        threadfs::copy(m_Data, copy, threadfs::copy_options::recursive);
        std::ofstream(copy / "boot.config", std::ios::app) << "\n" << option << "=1\n";
        return copy.string();
    }

    // Both runs with the factory's device; the direct run's hashes, one per
    // present after the mode line, and its creations are what the threaded
    // run must print. Gives the direct run's lines.
    std::vector<std::string> ExpectEqualHashesOfBothRuns(const std::string& name, GLESGfxDeviceFactory factory)
    {
        const std::string direct = m_Root + "/" + name + "-direct.hashes";
        const std::string threaded = m_Root + "/" + name + "-threaded.hashes";
        const std::string directData = DataWithOption(name + "-direct", "force-gfx-direct");
        const std::string threadedData = DataWithOption(name + "-threaded", "force-gfx-mt");
        EXPECT_EXIT(RunPlayerPrintingFrameHashes(directData, direct, factory), testing::ExitedWithCode(0), "");
        EXPECT_EXIT(RunPlayerPrintingFrameHashes(threadedData, threaded, factory), testing::ExitedWithCode(0), "");

        const std::vector<std::string> directLines = ReadLines(direct);
        const std::vector<std::string> threadedLines = ReadLines(threaded);
        EXPECT_GT(directLines.size(), size_t(kPlayerRenderThreadFrames));
        EXPECT_EQ(threadedLines.size(), directLines.size());
        if (directLines.size() <= size_t(kPlayerRenderThreadFrames) || threadedLines.size() != directLines.size())
            return directLines;
        EXPECT_EQ(ReadLines(threaded + ".creations"), ReadLines(direct + ".creations"));
        EXPECT_EQ(directLines[0], "mode " + std::to_string(int(kGfxThreadingModeDirect)));
        EXPECT_EQ(threadedLines[0], "mode " + std::to_string(int(kGfxThreadingModeThreaded)));
        const std::vector<std::string> directFrames = ReadLines(direct + ".lines");
        const std::vector<std::string> threadedFrames = ReadLines(threaded + ".lines");
        for (size_t frame = 1; frame < directLines.size(); ++frame)
            EXPECT_EQ(threadedLines[frame], directLines[frame]) << "present " << frame - 1 << "\ndirect:   " << directFrames[frame - 1]
                                                                << "\nthreaded: " << threadedFrames[frame - 1];
        return directLines;
    }

    static constexpr const char* kRootVariable = "QUARN_RENDER_THREAD_TEST_ROOT";
    bool m_OwnsRoot = false;

    std::string m_Data;
    std::string m_Root;
};

TEST_F(PlayerRenderThreadTest, DirectAndThreadedRunsPresentEqualFrameHashes)
{
    ExpectEqualHashesOfBothRuns("calls", &MakeFrameHashDevice);
}

TEST_F(PlayerRenderThreadTest, DirectAndThreadedRunsOnTheOpenGLESDevicePresentEqualPixelHashes)
{
    if (const char* reason = ShellGLUnavailableReason())
        GTEST_SKIP() << "no OpenGL ES context on this machine: " << reason;
    const std::vector<std::string> lines = ExpectEqualHashesOfBothRuns("pixels", &MakeGLESDeviceForTests<PixelHashDeviceGLES>);
    // 0 stands for a back buffer that could not be read.
    for (size_t present = 1; present < lines.size(); ++present)
        EXPECT_NE(lines[present], "0") << "present " << present - 1;
}
} // namespace
