// Real pixels of the immediate-mode GUI: scenes of the test's own drawn with
// the built-in skin of the game's default resources, played headless by the
// built player on Mesa's software rasteriser. A probe's box shows its
// texture's colour, its label its glyphs, nothing is drawn outside the three
// rects, and a scripted tap on its button makes it report one click, in one
// pass. The game's localization panel, laid out automatically, shows glyphs
// where its layout placed its label and header cells, and a tap on a
// language button switches the loaded language.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "tests/Classes/ContentScenePixelSupport.h"
#include "tests/Support/PlayerOutput.h"

namespace
{
const char* const kGUIManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 40}, {"file": "quarn default resources", "ref": 12001}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.TextRenderingModule.dll",
                            "QuarnEngine.IMGUIModule.dll", "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 2, 2, 4]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

const char* const kGUIAssets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 40}]}},
    {"id": 40, "class": "KavexScript", "fields": {"m_Name": "GUIControlsProbe", "m_ClassName": "GUIControlsProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}}
])";

const char* const kGUILevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -5}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 60}},
    {"id": 10, "class": "GameObject", "fields": {"m_Name": "Controls", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}]}},
    {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}}},
    {"id": 12, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 40}}}
])";

// The localization panel and its probe on one object, with the game's
// localization service and its languages.
const char* const kPanelManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 40}, {"file": "globalgamemanagers.assets", "ref": 41},
                      {"file": "quarn default resources", "ref": 12001}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.TextRenderingModule.dll",
                            "QuarnEngine.IMGUIModule.dll", "QuarnLocalization.dll", "Game.dll", "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 2, 2, 4, 4, 4]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

const char* const kPanelAssets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 40}, {"ref": 41}]}},
    {"id": 40, "class": "KavexScript", "fields": {"m_Name": "LocalizationPanelProbe", "m_ClassName": "LocalizationPanelProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}},
    {"id": 41, "class": "KavexScript", "fields": {"m_Name": "LocalizationPanel", "m_ClassName": "LocalizationPanel",
        "m_Namespace": "Game", "m_AssemblyName": "Game.dll", "m_ExecutionOrder": 0}}
])";

const char* const kPanelLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -5}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 60}},
    {"id": 10, "class": "GameObject", "fields": {"m_Name": "Panel", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}, {"component": {"ref": 13}}]}},
    {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}}},
    {"id": 12, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 41}}},
    {"id": 13, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 40}, "panel": {"ref": 12}}}
])";

// The probe's rects in GUI coordinates: pixels from the top left.
struct GUIRect
{
    int x, y, width, height;
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};
constexpr GUIRect kBox{40, 40, 200, 120};
constexpr GUIRect kLabel{300, 40, 240, 40};
constexpr GUIRect kButton{40, 200, 160, 60};

std::filesystem::path GameContentFolder()
{
    return std::filesystem::path(__FILE__).parent_path() / "../../game/content";
}

std::string GameContentText(const std::string& path)
{
    std::ifstream in(GameContentFolder() / path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A rectangle that the probe printed as "X Y W H", to whole pixels.
GUIRect PrintedRect(const std::string& text)
{
    std::istringstream in(text);
    float x = 0, y = 0, width = 0, height = 0;
    in >> x >> y >> width >> height;
    return {int(std::lround(x)), int(std::lround(y)), int(std::lround(width)), int(std::lround(height))};
}

// The light pixels of the default skin's text inside the rect.
size_t GlyphPixelsIn(const PNGPicture& picture, const GUIRect& rect)
{
    size_t count = 0;
    for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, int(picture.height)); ++y)
        for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, int(picture.width)); ++x)
        {
            const uint8_t* pixel = picture.Pixel(uint32_t(x), uint32_t(y));
            count += pixel[0] > 150 && pixel[1] > 150 && pixel[2] > 150;
        }
    return count;
}

class IMGUIPixelTest : public ContentScenePixelTest
{
protected:
    static std::vector<std::pair<std::string, std::string>> Sources(const char* managers = kGUIManagers, const char* assets = kGUIAssets,
                                                                    const char* level = kGUILevel)
    {
        return GUISceneSources(managers, assets, level);
    }
};

TEST_F(IMGUIPixelTest, TheDefaultSkinsBoxLabelAndButtonDrawInsideTheirRectsAndATapClicksTheButtonOnce)
{
    const std::string data = BuildScene(Sources());
    const std::string script = m_Root + "/tap.txt";
    // The script's points are two of the headless screen's pixels.
    std::ofstream(script) << "4 tap 0 " << (kButton.x + kButton.width / 2) / 2 << " " << (kButton.y + kButton.height / 2) / 2 << "\n";
    const std::string shot = m_Root + "/frame.png";
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    const PlayerChildRun run = SpawnPlayerChild(m_Player, {"--frames", "12", "--input", script, "--screenshot-at", "2", shot, data},
                                                m_Root + "/stdout", m_Root + "/stderr");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output.find("Failed to find default skin"), std::string::npos) << run.output;

    const std::vector<std::string> clicks = ProbeLines(run.output, "Controls", "button");
    ASSERT_EQ(clicks.size(), 1u) << run.output;
    // Reported in the pass of the release, which the button used (type 12).
    EXPECT_EQ(clicks[0].substr(clicks[0].find(' ') + 1), "12") << clicks[0];

    PNGPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(shot, picture, error)) << error;
    ASSERT_TRUE(picture.rgba8);
    // The box's interior: the box texture's fill (48, 48, 58), drawn opaque.
    const uint8_t* boxPixel = picture.Pixel(uint32_t(kBox.x + kBox.width / 2), uint32_t(kBox.y + kBox.height / 2));
    EXPECT_NEAR(boxPixel[0], 48, 2);
    EXPECT_NEAR(boxPixel[1], 48, 2);
    EXPECT_NEAR(boxPixel[2], 58, 2);

    size_t glyphPixels = 0, strayPixels = 0;
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const uint8_t* pixel = picture.Pixel(x, y);
            const bool clear = std::abs(pixel[0] - 51) <= 2 && std::abs(pixel[1] - 102) <= 2 && std::abs(pixel[2] - 153) <= 2;
            const int px = int(x), py = int(y);
            if (kLabel.Contains(px, py) && pixel[0] > 150 && pixel[1] > 150 && pixel[2] > 150)
                ++glyphPixels;
            if (!clear && !kBox.Contains(px, py) && !kLabel.Contains(px, py) && !kButton.Contains(px, py))
                ++strayPixels;
        }
    EXPECT_GT(glyphPixels, 20u) << "the label's letters";
    EXPECT_EQ(strayPixels, 0u);
}

TEST_F(IMGUIPixelTest, TheLocalizationPanelShowsGlyphsWhereItsLayoutPlacedItsTextsAndATapOnALanguageSwitchesToIt)
{
    std::vector<std::pair<std::string, std::string>> sources = Sources(kPanelManagers, kPanelAssets, kPanelLevel);
    for (const char* file : {"languages.json", "en.json", "de.json", "fr.json", "es.json"})
        sources.emplace_back(std::string("localization/") + file, GameContentText(std::string("localization/") + file));
    const std::string data = BuildScene(sources);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    // Each run on a German machine, with the event script's lines when given;
    // gives the output and the rects the probe printed last under each name.
    std::map<std::string, GUIRect> placed;
    const auto play = [&](const std::string& events, std::vector<std::string> extra) {
        std::vector<std::string> arguments = {"--frames", "16"};
        if (!events.empty())
        {
            std::ofstream(m_Root + "/events.txt") << events;
            arguments.insert(arguments.end(), {"--input", m_Root + "/events.txt"});
        }
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(data);
        PlayerChildRun run = SpawnPlayerChildWithVariable(m_Player, arguments, m_Root + "/stdout", "LANGUAGE=de_DE", m_Root + "/stderr");
        EXPECT_EQ(run.status, 0) << run.output << run.errors;
        placed.clear();
        for (const std::string& line : ProbeLines(run.output, "Panel", "panel"))
        {
            const size_t nameEnd = line.find(' ', line.rfind("button", 0) == 0 ? line.find(' ') + 1 : 0);
            placed[line.substr(0, nameEnd)] = PrintedRect(line.substr(nameEnd + 1));
        }
        return run.output;
    };
    // The script's points are two pixels.
    const auto tap = [](int frame, int x, int y) {
        return std::to_string(frame) + " tap 0 " + std::to_string(x / 2) + " " + std::to_string(y / 2) + "\n";
    };

    const std::string shot = m_Root + "/frame.png";
    std::string output = play("", {"--screenshot-at", "4", shot});
    EXPECT_EQ(ProbeLines(output, "Panel", "language"), std::vector<std::string>{"de"}) << "the machine's language";
    ASSERT_EQ(placed.count("label") + placed.count("key") + placed.count("text") + placed.count("languages"), 4u) << output;
    const GUIRect key = placed["key"], text = placed["text"], languages = placed["languages"];
    EXPECT_EQ(key.width, 460);
    EXPECT_EQ(text.width, 460);
    EXPECT_EQ(text.y, key.y);
    EXPECT_GE(text.x, key.x + key.width) << "side by side";
    EXPECT_GE(key.y, placed["label"].y + placed["label"].height) << "under the label";
    PNGPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(shot, picture, error)) << error;
    ASSERT_TRUE(picture.rgba8);
    EXPECT_GT(GlyphPixelsIn(picture, placed["label"]), 20u) << "the loaded language's name";
    EXPECT_GT(GlyphPixelsIn(picture, key), 10u) << "the key column's header";
    EXPECT_GT(GlyphPixelsIn(picture, text), 10u) << "the text column's header";

    // The languages' view is too short for its four buttons: taps low on its
    // vertical scrollbar page it to the end. The default skin's bars are 15
    // pixels with a 1-pixel margin: the vertical one stands at the view's
    // right, above the horizontal one that the buttons' margins call for.
    std::string scroll;
    for (int frame : {4, 6, 8})
        scroll += tap(frame, languages.x + languages.width - 8, languages.y + languages.height - 20);
    output = play(scroll, {});
    ASSERT_EQ(placed.count("button 3"), 1u) << output;
    // The view shows its last button, "Español", at the lowest place a
    // button stands above the horizontal bar: as the game's long key list
    // leaves the languages a short view, that is where the probe printed the
    // third button a frame before the last page; the bar may cover a pixel
    // or two of it, and the tap goes to the middle of what shows.
    const int barTop = languages.y + languages.height - 16;
    GUIRect shown{};
    for (const char* name : {"button 3", "button 2"})
        if (const GUIRect rect = placed[name]; !shown.height && rect.y >= languages.y && rect.y + rect.height / 2 <= barTop)
            shown = GUIRect{rect.x, rect.y, rect.width, std::min(rect.height, barTop - rect.y)};
    ASSERT_GT(shown.height, 0) << output;
    output = play(scroll + tap(12, shown.x + shown.width / 2, shown.y + shown.height / 2), {});
    EXPECT_EQ(ProbeLines(output, "Panel", "language"), (std::vector<std::string>{"de", "es"})) << output;
}
} // namespace
