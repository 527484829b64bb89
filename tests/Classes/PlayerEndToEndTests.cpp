// The built quarn-player over Data folders that the test builds itself with
// quarn-content (the program beside the player, which also writes the
// runtime's metadata file):
// the probe scripts' lines in order, and one folder per start-up failure.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "Platform/Shell/ShellGLContext.h"
#include "tests/Classes/PlayerRunSupport.h"
#include "tests/Support/PNGReader.h"


namespace
{
namespace fs = std::filesystem;

using EndToEndRun = PlayerChildRun;

const char* const kProbeManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 30}, {"file": "globalgamemanagers.assets", "ref": 31}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.IMGUIModule.dll", "QuarnEngine.InputLegacyModule.dll", "QuarnEngine.UIModule.dll", "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 2, 2, 2, 2]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"]}}
])";

// The scripts, as every script, with the global managers' assets: loaded
// before any scene. "Late" runs after "Early".
const char* const kProbeAssets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 30}, {"ref": 31}]}},
    {"id": 30, "class": "KavexScript", "fields": {"m_Name": "ProbeLate", "m_ClassName": "LateProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 10}},
    {"id": 31, "class": "KavexScript", "fields": {"m_Name": "ProbeEarly", "m_ClassName": "Probe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": -5}}
])";

// "Late" comes first in the file. Realtime GI is off, as in the game's
// scenes: its workers would print their set-up line among the scripts' lines.
const char* const kProbeLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}],
        "m_Name": "Late", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 30}}},
    {"id": 4, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 5}}, {"component": {"ref": 6}}],
        "m_Name": "Early", "m_IsActive": 1}},
    {"id": 5, "class": "Transform", "fields": {"m_GameObject": {"ref": 4}}},
    {"id": 6, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 4}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 31}}},
    {"id": 7, "class": "LightmapSettings", "fields": {"m_GISettings": {"m_EnableBakedLightmaps": false, "m_EnableRealtimeLightmaps": false}}}
])";

// The probe level with every path id of its own raised by offset (the
// scripts' file references kept).
std::string ProbeLevelWithIDsRaisedBy(int64_t offset)
{
    const std::regex localID(R"((\"id\": |\{\"ref\": )(\d+))");
    const std::string level = kProbeLevel;
    std::string raised;
    size_t copied = 0;
    for (auto it = std::sregex_iterator(level.begin(), level.end(), localID); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& match = *it;
        raised += level.substr(copied, static_cast<size_t>(match.position(0)) - copied);
        raised += match[1].str() + std::to_string(std::stoll(match[2].str()) + offset);
        copied = static_cast<size_t>(match.position(0) + match.length(0));
    }
    return raised + level.substr(copied);
}

const char* const kPreloadData = R"([{"id": 1, "class": "PreloadData", "fields": {"m_Assets": []}}])";

const char* const kProbeManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json"},
        {"name": "level0", "source": "level0.json"},
        {"name": "sharedassets0.assets"}
    ]
})";

class PlayerEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* player = std::getenv("QUARN_PLAYER");
        if (!player)
            GTEST_SKIP() << "QUARN_PLAYER names the built player";
        m_Player = player;
        const fs::path tools = fs::path(m_Player).parent_path();
        m_Content = (tools / "quarn-content").string();
        char pattern[] = "/tmp/quarn-end-to-end-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    void TearDown() override
    {
        if (!m_Root.empty())
            fs::remove_all(m_Root);
    }

    EndToEndRun Spawn(const std::string& program, const std::vector<std::string>& arguments) const
    {
        return SpawnPlayerChild(program, arguments, m_Root + "/stdout");
    }

    // A content folder of these sources built into a Data folder of its own (the metadata file with it);
    // loose: the serialized files unpacked, without "data.quarn3d".
    std::string BuildData(const std::string& name, const std::string& manifest, const std::string& managers,
                          const std::vector<std::pair<std::string, std::string>>& others, bool loose = false)
    {
        const fs::path content = fs::path(m_Root) / name / "content";
        fs::create_directories(content);
        std::ofstream(content / "manifest.json") << manifest;
        std::ofstream(content / "globalgamemanagers.json") << managers;
        for (const auto& [file, text] : others)
            std::ofstream(content / file) << text;
        const fs::path data = fs::path(m_Root) / name / "bundle" / "Data";
        std::vector<std::string> arguments = {content.string(), data.string(), "--compression", "none"};
        if (loose)
            arguments.push_back("--loose");
        const EndToEndRun built = Spawn(m_Content, arguments);
        EXPECT_EQ(built.status, 0) << built.output;
        EXPECT_TRUE(fs::is_regular_file(data / "Managed" / "Metadata" / "global-metadata.dat"));
        return data.string();
    }

    // A data folder whose one object runs one probe script class.
    std::string OneProbeData(const std::string& name, const std::string& className, const std::string& objectName)
    {
        const std::string managers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 32}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.IMGUIModule.dll", "QuarnEngine.InputLegacyModule.dll", "QuarnEngine.UIModule.dll", "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 2, 2, 2, 2]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"]}}
])";
        const std::string assets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 32}]}},
    {"id": 32, "class": "KavexScript", "fields": {"m_Name": ")" + className + R"(", "m_ClassName": ")" + className + R"(",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}}
])";
        const std::string level = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}],
        "m_Name": ")" + objectName + R"(", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 32}}}
])";
        return BuildData(name, kProbeManifest, managers, {{"level0.json", level}, {"globalgamemanagers.assets.json", assets}});
    }
    std::string ProbeData(const std::string& name, bool loose = false)
    {
        return BuildData(name, kProbeManifest, kProbeManagers, ProbeSources(), loose);
    }
    static std::vector<std::pair<std::string, std::string>> ProbeSources()
    {
        return {{"level0.json", kProbeLevel}, {"globalgamemanagers.assets.json", kProbeAssets}};
    }
    // A first scene without the probes, which quit on their third frame: the
    // run lasts its frames (the game view's arrival draws frames of its own).
    std::string QuietData(const std::string& name)
    {
        return BuildData(name, kProbeManifest, kProbeManagers, {{"level0.json", "[]"}, {"globalgamemanagers.assets.json", kProbeAssets}});
    }

    static std::vector<std::string> ProbeLines(const std::string& output)
    {
        std::vector<std::string> lines;
        size_t at = 0;
        while ((at = output.find("probe ", at)) != std::string::npos)
        {
            const size_t end = output.find('\n', at);
            lines.push_back(output.substr(at, end - at));
            at = end;
        }
        return lines;
    }

    static bool EndsWith(const std::string& text, const std::string& end) { return OutputEndsWith(text, end); }

    std::string m_Player;
    std::string m_Content;
    std::string m_Root;
};

// The output without the allocator's notice that the heap lies above 16 GB:
// the address sanitizer's heap does, so its build prints it at start.
std::string WithoutSanitizerHeapNotices(std::string output)
{
    const std::string notice =
        "Using memoryadresses from more than 16GB of memory\n \n(Filename: Runtime/Allocator/QuarnDefaultAllocator Line: 120)\n\n";
    for (size_t at = output.find(notice); at != std::string::npos; at = output.find(notice, at))
        output.erase(at, notice.size());
    return output;
}

// True when the lines are the groups one after the other, each group's lines
// in any order.
bool ProbeLinesMatch(const std::vector<std::string>& lines, const std::vector<std::vector<std::string>>& groups)
{
    size_t at = 0;
    for (const std::vector<std::string>& group : groups)
    {
        if (lines.size() < at + group.size())
            return false;
        std::vector<std::string> got(lines.begin() + at, lines.begin() + at + group.size());
        std::vector<std::string> want = group;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        if (got != want)
            return false;
        at += group.size();
    }
    return at == lines.size();
}

// The probe level's run: its messages in order until the scripts quit.
void ExpectProbeMessagesInOrder(const EndToEndRun& run, const std::vector<std::string>& lines)
{
    EXPECT_EQ(run.status, 0) << DescribePlayerEnd(run) << "\n" << run.output;
    // Both Awakes before either Start, both Starts before the Updates; each
    // frame's Updates in execution order ("Early" -5 before "Late" 10); the
    // third frame asks to quit, so both quit notices end the run.
    const std::string earlyUpdate = "probe Early: Update";
    const std::string lateUpdate = "probe Late: Update";
    const std::vector<std::vector<std::string>> groups = {
        {"probe Late: Awake", "probe Early: Awake"},
        {"probe Late: Start", "probe Early: Start"},
        {earlyUpdate}, {lateUpdate}, {earlyUpdate}, {lateUpdate}, {earlyUpdate}, {lateUpdate},
        {"probe Late: OnApplicationQuit", "probe Early: OnApplicationQuit"},
    };
    EXPECT_TRUE(ProbeLinesMatch(lines, groups)) << run.output;
    EXPECT_EQ(WithoutSanitizerHeapNotices(run.output).find("(Filename:"), std::string::npos) << "no log entry:\n" << run.output;
    EXPECT_EQ(run.output.find("KAVEX initialization failed"), std::string::npos) << run.output;
    // Nothing runs after the quit's frame: the run ends with its frame count.
    const size_t last = lines.empty() ? std::string::npos : run.output.rfind(lines.back() + "\n");
    ASSERT_NE(last, std::string::npos) << run.output;
    static const std::regex count("Ran [0-9]+ frames\n");
    EXPECT_TRUE(std::regex_match(run.output.substr(last + lines.back().size() + 1), count)) << run.output;
}

TEST_F(PlayerEndToEndTest, TheProbeScriptsRunTheirMessagesInOrderUntilTheyQuit)
{
    // Verbose: a log entry would show its file and line.
    const EndToEndRun run = Spawn(m_Player, {"-v", "--frames", "100", ProbeData("probe")});
    ExpectProbeMessagesInOrder(run, ProbeLines(run.output));
}

TEST_F(PlayerEndToEndTest, ProbeScriptsAtHighPathIDsRunAsAtLowOnes)
{
    // Too sparse for one id block: the level loads under ids of its own.
    const std::string level = ProbeLevelWithIDsRaisedBy(5000);
    ASSERT_NE(level.find(R"({"ref": 5002})"), std::string::npos) << level;
    const std::string data =
        BuildData("probe-high", kProbeManifest, kProbeManagers, {{"level0.json", level}, {"globalgamemanagers.assets.json", kProbeAssets}});
    const EndToEndRun run = Spawn(m_Player, {"-v", "--frames", "100", data});
    ExpectProbeMessagesInOrder(run, ProbeLines(run.output));
}

TEST_F(PlayerEndToEndTest, EachBrokenDataFolderStopsAtItsStageWithItsText)
{
    struct Case
    {
        const char* name;
        std::string manifest;
        std::string managers;
        std::vector<std::pair<std::string, std::string>> others;
        std::string ending;
    };
    const std::string wrongManagers = R"([
        {"id": 1, "class": "PlayerSettings", "fields": {}},
        {"id": 2, "class": "TagManager", "fields": {}}
    ])";
    // The six managers read before graphics, and none of the others.
    const std::string firstPhaseManagers = R"([
        {"id": 1, "class": "PlayerSettings", "fields": {}},
        {"id": 2, "class": "InputManager", "fields": {}},
        {"id": 7, "class": "GraphicsSettings", "fields": {}},
        {"id": 11, "class": "BuildSettings", "fields": {}},
        {"id": 12, "class": "QualitySettings", "fields": {}},
        {"id": 17, "class": "RuntimeInitializeOnLoadManager", "fields": {}}
    ])";
    const std::string plainManifest = R"({"files": [{"name": "globalgamemanagers", "source": "globalgamemanagers.json"}]})";
    const std::string withPreloadManifest = R"({"files": [{"name": "globalgamemanagers", "source": "globalgamemanagers.json"},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json"}]})";
    const std::string noPreloadManifest =
        R"({"files": [{"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true}, {"name": "level0"}]})";
    const Case cases[] = {
        {"wrong-class", plainManifest, wrongManagers, {},
         "PlayerInitEngineNoGraphics settings: Failed to load InputManager (internal index #1).\r\nMost likely data file is corrupted, "
         "or built with mismatching\r\neditor and platform support versions.\n   engine initialization failed\n"},
        {"no-preload-data", noPreloadManifest, "[]", {},
         "PlayerInitEngineGraphics: PreloadData is missing. It should always be there.\n   gfx intialization failed\n"},
        {"missing-manager", withPreloadManifest, firstPhaseManagers, {{"globalgamemanagers.assets.json", kPreloadData}},
         "PlayerInitEngineGraphics: Failed to load TagManager (internal index #2).\r\nMost likely data file is corrupted, or built "
         "with mismatching\r\neditor and platform support versions.\n   gfx intialization failed\n"},
    };
    for (const Case& c : cases)
    {
        const EndToEndRun run = Spawn(m_Player, {"--frames", "3", BuildData(c.name, c.manifest, c.managers, c.others)});
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.output;
        EXPECT_TRUE(EndsWith(run.output, c.ending)) << c.name << "\n" << run.output;
    }

    // A broken archive is reported; without loose files the managers' check then stops the start.
    const std::string data = ProbeData("broken-archive");
    const std::string archive = data + "/data.quarn3d";
    std::ofstream(archive, std::ios::trunc) << "QuarnFS broken";
    const EndToEndRun broken = Spawn(m_Player, {"--frames", "3", data});
    EXPECT_EQ(broken.status, 1) << broken.output;
    EXPECT_NE(broken.output.find("Failed to install Player data archive: " + archive + "!\n"), std::string::npos) << broken.output;
    EXPECT_TRUE(EndsWith(broken.output, "   engine initialization failed\n")) << broken.output;

    // Loose files alone start without a word about an archive.
    const std::string loose = ProbeData("broken-archive-loose", true);
    ASSERT_FALSE(fs::exists(loose + "/data.quarn3d"));
    // Verbose: the start's line of the archive it loads would show.
    const EndToEndRun plain = Spawn(m_Player, {"-v", "--frames", "100", loose});
    EXPECT_EQ(plain.status, 0) << plain.output;
    EXPECT_EQ(plain.output.find("data.quarn3d"), std::string::npos) << plain.output;
    EXPECT_NE(plain.output.find("probe Early: Update"), std::string::npos) << plain.output;

    // Beside them the same broken archive is reported, and the player starts from them.
    const std::string besideLoose = loose + "/data.quarn3d";
    std::ofstream(besideLoose, std::ios::trunc) << "QuarnFS broken";
    const EndToEndRun started = Spawn(m_Player, {"--frames", "100", loose});
    EXPECT_EQ(started.status, 0) << started.output;
    EXPECT_NE(started.output.find("Failed to install Player data archive: " + besideLoose + "!\n"), std::string::npos) << started.output;
    EXPECT_NE(started.output.find("probe Early: Update"), std::string::npos) << started.output;
    EXPECT_NE(started.output.find("probe Late: OnApplicationQuit"), std::string::npos) << started.output;
}
TEST_F(PlayerEndToEndTest, TwoHeadlessFramesArePresentedAsOpaqueBlackPicturesOfTheScreensSize)
{
    if (const char* reason = ShellGLUnavailableReason())
        GTEST_SKIP() << "no OpenGL ES context on this machine: " << reason;
    const std::string data = QuietData("frames");
    const std::string first = m_Root + "/first.png", second = m_Root + "/second.png";
    const std::string script = m_Root + "/shots.txt";
    std::ofstream(script) << "1 screenshot \"" << second << "\"\n";
    const EndToEndRun run = Spawn(m_Player, {"--frames", "100", "--input", script, "--screenshot-at", "0", first, data});
    EXPECT_EQ(run.status, 0) << DescribePlayerEnd(run) << "\n" << run.output;
    // The headless main screen: 667 x 375 points at scale 2. Each frame
    // starts with the engine's colour buffer cleared to black; nothing draws
    // on the null device.
    for (const std::string& path : {first, second})
    {
        SCOPED_TRACE(path);
        EXPECT_NE(run.output.find("Screenshot " + path + " (1334 x 750)\n"), std::string::npos) << run.output;
        PNGPicture picture;
        std::string error;
        ASSERT_TRUE(ReadPNGForTests(path, picture, error)) << error;
        EXPECT_TRUE(picture.rgba8);
        ASSERT_EQ(picture.width, 1334u);
        ASSERT_EQ(picture.height, 750u);
        size_t notBlack = 0;
        for (size_t i = 0; i < picture.pixels.size(); i += 4)
            notBlack += picture.pixels[i] != 0 || picture.pixels[i + 1] != 0 || picture.pixels[i + 2] != 0 || picture.pixels[i + 3] != 255;
        EXPECT_EQ(notBlack, 0u);
    }
}

TEST_F(PlayerEndToEndTest, AHeadlessResizeLaysTheGameViewOutAndTheNextFramesAreOfItsSize)
{
    if (const char* reason = ShellGLUnavailableReason())
        GTEST_SKIP() << "no OpenGL ES context on this machine: " << reason;
    const std::string data = QuietData("resize");
    const std::string shot = m_Root + "/resized.png";
    const std::string script = m_Root + "/resize.txt";
    // 400 x 300 points at the main screen's scale 2.
    std::ofstream(script) << "1 resize 400 300\n1 screenshot \"" << shot << "\"\n";
    const EndToEndRun run = Spawn(m_Player, {"--frames", "100", "--input", script, data});
    EXPECT_EQ(run.status, 0) << DescribePlayerEnd(run) << "\n" << run.output;
    EXPECT_NE(run.output.find("Screenshot " + shot + " (800 x 600)\n"), std::string::npos) << run.output;
    PNGPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(shot, picture, error)) << error;
    EXPECT_EQ(picture.width, 800u);
    EXPECT_EQ(picture.height, 600u);
}
} // namespace

// The touch probe prints the touches each frame publishes.
TEST_F(PlayerEndToEndTest, AScriptReadsTheScriptedTouchesFrameByFrame)
{
    const std::string data = OneProbeData("touches", "TouchProbe", "Fingers");
    const std::string script = m_Root + "/touches.txt";
    std::ofstream(script) << "1 touch begin 0 10 20\n"
                             "2 touch move 0 30 20\n"
                             "3 touch end 0 30 25\n"
                             "4 tap 1 5 6\n";
    const EndToEndRun run = Spawn(m_Player, {"--frames", "100", "--input", script, data});
    EXPECT_EQ(run.status, 0) << DescribePlayerEnd(run) << "\n" << run.output;
    std::vector<std::string> updates;
    for (const std::string& line : ProbeLines(run.output))
        if (line.find("touches") != std::string::npos)
            updates.push_back(line);
    // The frames that show the game at launch and those after the last event
    // see no touches: one such frame before the first event is kept.
    const std::string noTouches = "probe Fingers: touches 0";
    while (updates.size() > 1 && updates[0] == noTouches && updates[1] == noTouches)
        updates.erase(updates.begin());
    while (updates.size() > 1 && updates.back() == noTouches)
        updates.pop_back();
    // The first input frame starts from no touches; each event reaches its
    // frame's scripts with deltas of the kit's 1/30 s step; a tap is Began,
    // then Ended, and the freed slot 0 takes it.
    const std::vector<std::string> expected = {
        "probe Fingers: touches 0",
        "probe Fingers: touches 1 0:0@10,20/0.0000",
        "probe Fingers: touches 1 0:1@30,20/0.0333",
        "probe Fingers: touches 1 0:3@30,25/0.0333",
        "probe Fingers: touches 1 0:0@5,6/0.0000",
        "probe Fingers: touches 1 0:3@5,6/0.0000",
    };
    EXPECT_EQ(updates, expected) << run.output;
}

// With no Java virtual machine the Android bridge's calls complete with zero
// handles and zero answers, and raise nothing.
TEST_F(PlayerEndToEndTest, AnAndroidBridgeObjectHasAZeroHandleAndItsCallsAnswerZero)
{
    const EndToEndRun run = Spawn(m_Player, {"--frames", "100", OneProbeData("jni", "AndroidJNIProbe", "Bridge")});
    EXPECT_EQ(run.status, 0) << DescribePlayerEnd(run) << "\n" << run.output;
    EXPECT_EQ(ProbeLines(run.output), std::vector<std::string>{"probe Bridge: 0 0"}) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
}

// The pad probe prints the default axes each frame.
TEST_F(PlayerEndToEndTest, AScriptedPadMovesTheDefaultAxes)
{
    const std::string data = OneProbeData("pads", "PadProbe", "Pads");
    const std::string script = m_Root + "/pads.txt";
    std::ofstream(script) << "1 pad 1 connect\n"
                             "1 accel 0 0 -1\n"
                             "2 pad 1 axis left-y 1\n"
                             "3 pad 1 axis left-x -1\n";
    const EndToEndRun run = Spawn(m_Player, {"--frames", "100", "--input", script, data});
    EXPECT_EQ(run.status, 0) << DescribePlayerEnd(run) << "\n" << run.output;
    std::vector<std::string> axes;
    for (const std::string& line : ProbeLines(run.output))
        if (line.find("axes") != std::string::npos && (axes.empty() || axes.back() != line))
            axes.push_back(line);
    // Stick up is "Vertical" 1: the joystick's y grows downward and the axis inverts it.
    const std::vector<std::string> expected = {"probe Pads: axes 0 0", "probe Pads: axes 0 1", "probe Pads: axes -1 1"};
    EXPECT_EQ(axes, expected) << run.output;
}

// The GUI event probe's OnGUI prints every event it sees.
TEST_F(PlayerEndToEndTest, AnOnGUIScriptSeesLayoutAndRepaintEachFrameAndATapsMouseDownAndUp)
{
    const std::string data = OneProbeData("gui", "GUIEventProbe", "Panel");
    const std::string script = m_Root + "/gui.txt";
    std::ofstream(script) << "4 tap 0 40 50\n";
    const EndToEndRun run = Spawn(m_Player, {"--frames", "100", "--input", script, data});
    EXPECT_EQ(run.status, 0) << DescribePlayerEnd(run) << "\n" << run.output;
    EXPECT_EQ(run.output.find("IMGUI module is stripped"), std::string::npos) << run.output;
    // Per frame: the events in the order the script saw them.
    std::map<int, std::vector<std::string>> frames;
    for (const std::string& line : ProbeLines(run.output))
    {
        std::istringstream fields(line.substr(line.find(':') + 1));
        std::string gui, type;
        int frame = 0;
        if (fields >> gui >> frame >> type && gui == "gui")
            frames[frame].push_back(type);
    }
    ASSERT_GE(frames.size(), 5u) << run.output;
    for (const auto& [frame, types] : frames)
    {
        // Every frame lays out and repaints, the layout first; once running,
        // each frame repaints once (the launch frames count as frame 0).
        const auto layout = std::find(types.begin(), types.end(), "Layout");
        const auto repaint = std::find(types.begin(), types.end(), "Repaint");
        EXPECT_NE(layout, types.end()) << frame;
        EXPECT_NE(repaint, types.end()) << frame;
        EXPECT_LT(layout, repaint) << frame;
        if (frame > 0)
        {
            EXPECT_EQ(std::count(types.begin(), types.end(), "Repaint"), 1) << frame;
        }
    }
    std::vector<std::string> taps;
    for (const auto& [frame, types] : frames)
        for (const std::string& type : types)
            if (type == "MouseDown" || type == "MouseUp")
                taps.push_back(type);
    EXPECT_EQ(taps, (std::vector<std::string>{"MouseDown", "MouseUp"})) << run.output;
}
