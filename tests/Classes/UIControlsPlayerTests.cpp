// The factory's controls in the built player: a probe builds an input field,
// a dropdown of "A", "B", "C" and a button carrying an event trigger on an
// overlay canvas with a graphic raycaster; scripted taps and the on-screen
// keyboard edit the field, open, choose from and dismiss the dropdown's list
// (its items shown through its viewport's mask) and click the button, and the
// last screenshot shows the typed text.
#include <algorithm>
#include <chrono>
#include <sstream>
#include "tests/Classes/ContentScenePixelSupport.h"
#include "tests/Classes/XTestSupport.h"
#include "tests/Support/PlayerOutput.h"

namespace
{
const char* const kControlsManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json"},
        {"name": "level0", "source": "level0.json"},
        {"name": "quarn default resources", "source": "defaultresources.json",
         "shaders": [{"id": 90, "source": "shaders/UI-Default.shader.json"},
                     {"id": 10101, "source": "shaders/GUI-TextShader.shader.json"}]}
    ]
})";

const char* const kControlsManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 40}, {"file": "globalgamemanagers.assets", "ref": 41},
                      {"file": "globalgamemanagers.assets", "ref": 42}, {"file": "globalgamemanagers.assets", "ref": 43},
                      {"file": "globalgamemanagers.assets", "ref": 44}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.IMGUIModule.dll",
                            "QuarnEngine.InputLegacyModule.dll", "QuarnEngine.TextRenderingModule.dll", "QuarnEngine.UIModule.dll",
                            "QuarnEngine.UI.dll", "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 2, 2, 2, 2, 4, 4]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

const char* const kControlsAssets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 40}, {"ref": 41}, {"ref": 42}, {"ref": 43}, {"ref": 44}]}},
    {"id": 40, "class": "KavexScript", "fields": {"m_Name": "EventSystem", "m_ClassName": "EventSystem",
        "m_Namespace": "QuarnEngine.UI", "m_AssemblyName": "QuarnEngine.UI.dll", "m_ExecutionOrder": 0}},
    {"id": 41, "class": "KavexScript", "fields": {"m_Name": "StandaloneInputModule", "m_ClassName": "StandaloneInputModule",
        "m_Namespace": "QuarnEngine.EventSystems", "m_AssemblyName": "QuarnEngine.UI.dll", "m_ExecutionOrder": 0}},
    {"id": 42, "class": "KavexScript", "fields": {"m_Name": "GraphicRaycaster", "m_ClassName": "GraphicRaycaster",
        "m_Namespace": "QuarnEngine.UI", "m_AssemblyName": "QuarnEngine.UI.dll", "m_ExecutionOrder": 0}},
    {"id": 43, "class": "KavexScript", "fields": {"m_Name": "ControlsProbe", "m_ClassName": "ControlsProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}},
    {"id": 44, "class": "KavexScript", "fields": {"m_Name": "FrameProbe", "m_ClassName": "FrameProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 100}}
])";

// A camera clearing to a dark grey, the event system, and the overlay canvas
// (1334 x 750, the screen's pixels) with its raycaster, the probe and a probe
// printing a line each frame after the other scripts ran.
const char* const kControlsLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -5}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.1, "g": 0.1, "b": 0.1, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 60}},
    {"id": 5, "class": "GameObject", "fields": {"m_Name": "EventSystem", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 6}}, {"component": {"ref": 7}}, {"component": {"ref": 8}}]}},
    {"id": 6, "class": "Transform", "fields": {"m_GameObject": {"ref": 5}}},
    {"id": 7, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 5}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 40}}},
    {"id": 8, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 5}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 41}}},
    {"id": 10, "class": "GameObject", "fields": {"m_Name": "Canvas", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}, {"component": {"ref": 13}}, {"component": {"ref": 14}},
                        {"component": {"ref": 15}}]}},
    {"id": 11, "class": "RectTransform", "fields": {"m_GameObject": {"ref": 10}, "m_Children": [], "m_SizeDelta": {"x": 1334, "y": 750}}},
    {"id": 12, "class": "Canvas", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1, "m_RenderMode": 0}},
    {"id": 13, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 42}}},
    {"id": 14, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 43}}},
    {"id": 15, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 44}}}
])";

// A pixel rect, y up, as the probe prints it.
struct PixelRect
{
    int left = 0, bottom = 0, right = 0, top = 0;

    bool Contains(float x, float y) const { return x > float(left) && x < float(right) && y > float(bottom) && y < float(top); }
    // The centre as a script point: from the top left of the 750-pixel screen, pixels / 2.
    std::string TapPoint() const
    {
        const float x = 0.5f * float(left + right) / 2.0f, y = 0.5f * (750.0f - float(bottom + top) / 2.0f);
        std::ostringstream text;
        text << x << " " << y;
        return text.str();
    }
};

PixelRect RectNamed(const std::string& output, const std::string& name)
{
    PixelRect rect;
    for (const std::string& line : ProbeLines(output, "Canvas", "rect"))
    {
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        if (word == name)
            fields >> rect.left >> rect.bottom >> rect.right >> rect.top;
    }
    return rect;
}

size_t CountLines(const std::string& output, const std::string& word, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : ProbeLines(output, "Canvas", word))
        count += line == text;
    return count;
}

class UIControlsPlayerTest : public ContentScenePixelTest
{
protected:
    std::string BuildControlsScene()
    {
        const std::string fonts = BuiltinFontObjects();
        EXPECT_FALSE(fonts.empty());
        return BuildScene({{"manifest.json", kControlsManifest},
                           {"globalgamemanagers.json", kControlsManagers},
                           {"globalgamemanagers.assets.json", kControlsAssets},
                           {"level0.json", kControlsLevel},
                           {"defaultresources.json", fonts},
                           {"shaders/UI-Default.shader.json", GameContentFile("shaders/UI-Default.shader.json")},
                           {"shaders/GUI-TextShader.shader.json", GameContentFile("shaders/GUI-TextShader.shader.json")}});
    }
    const uint8_t* PixelUp(const PNGPicture& picture, int x, int y) { return picture.Pixel(uint32_t(x), picture.height - 1 - uint32_t(y)); }
    // The pixels of the rect (y up) whose red, green and blue all pass the test.
    template <class Test>
    size_t CountPixels(const PNGPicture& picture, const PixelRect& rect, Test test)
    {
        size_t count = 0;
        for (int y = rect.bottom; y < rect.top; ++y)
            for (int x = rect.left; x < rect.right; ++x)
            {
                const uint8_t* pixel = PixelUp(picture, x, y);
                count += test(pixel[0]) && test(pixel[1]) && test(pixel[2]);
            }
        return count;
    }
};

TEST_F(UIControlsPlayerTest, TapsAndTheKeyboardEditTheFieldChooseFromTheDropdownAndRunTheButtonsTrigger)
{
    const std::string data = BuildControlsScene();
    // A first run prints where the probe put the controls and the open list.
    const PlayerChildRun layout = PlayScript(data, 12, "4 tap 0 333.5 87.5\n");
    ASSERT_EQ(layout.status, 0) << layout.output << layout.errors;
    const PixelRect field = RectNamed(layout.output, "field"), text = RectNamed(layout.output, "text");
    const PixelRect dropdown = RectNamed(layout.output, "dropdown"), button = RectNamed(layout.output, "button");
    const PixelRect list = RectNamed(layout.output, "list"), item = RectNamed(layout.output, "item");
    ASSERT_GT(list.top, list.bottom) << "the list opened: " << layout.output;
    ASSERT_TRUE(list.Contains(float(item.left + item.right) / 2.0f, float(item.bottom + item.top) / 2.0f));
    for (const PixelRect* rect : {&field, &dropdown, &button})
        ASSERT_LT(rect->bottom, rect->top) << layout.output;
    ASSERT_GT(dropdown.bottom, 375) << "the controls are in the upper half";

    const std::string shots = m_Root + "/shot-";
    std::ostringstream script;
    script << "3 tap 0 " << field.TapPoint() << "\n"
           << "6 kbd type Quarn\n"
           << "8 kbd done\n"
           << "12 tap 0 " << dropdown.TapPoint() << "\n"
           << "24 tap 0 " << item.TapPoint() << "\n"
           << "38 tap 0 " << dropdown.TapPoint() << "\n"
           << "46 tap 0 30 360\n"
           << "56 tap 0 " << button.TapPoint() << "\n";
    const PlayerChildRun run = PlayScript(data, 66, script.str(), 62, shots + "text.png");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;

    EXPECT_EQ(ProbeLines(run.output, "Canvas", "end-edit"), (std::vector<std::string>{"Quarn"})) << run.output;
    EXPECT_EQ(ProbeLines(run.output, "Canvas", "value"), (std::vector<std::string>{"1"})) << "the dismissed list chose nothing";
    EXPECT_EQ(ProbeLines(run.output, "Canvas", "trigger"), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(CountLines(run.output, "end-edit", "Quarn"), 1u);

    PNGPicture typed;
    ASSERT_NO_FATAL_FAILURE(ReadShot(shots + "text.png", typed));

    // Text-coloured pixels in the text's rect; none of the longer placeholder to the right of the typed word.
    size_t textPixels = 0, placeholderPixels = 0;
    const int wordEnd = text.left + (text.right - text.left) / 2;
    for (int y = text.bottom; y < text.top; ++y)
        for (int x = text.left; x < text.right; ++x)
        {
            const uint8_t* pixel = PixelUp(typed, x, y);
            if (x < wordEnd && pixel[0] < 110)
                ++textPixels;
            if (x >= wordEnd && pixel[0] < 235)
                ++placeholderPixels;
        }
    EXPECT_GT(textPixels, 10u);
    EXPECT_EQ(placeholderPixels, 0u);
}

TEST_F(UIControlsPlayerTest, TheOpenListShowsItsItemsThroughItsMaskAndLeavesNoPixelsOnceAnItemIsChosen)
{
    const std::string data = BuildControlsScene();
    const PlayerChildRun layout = PlayScript(data, 12, "4 tap 0 333.5 87.5\n");
    ASSERT_EQ(layout.status, 0) << layout.output << layout.errors;
    const PixelRect dropdown = RectNamed(layout.output, "dropdown"), list = RectNamed(layout.output, "list");
    const PixelRect second = RectNamed(layout.output, "item");
    ASSERT_GT(list.top, list.bottom) << layout.output;
    ASSERT_EQ(second.top - second.bottom, 20) << "items 20 pixels high";

    const PixelRect below{list.left, list.bottom, list.right, std::min(list.top, dropdown.bottom)};
    const std::string open = m_Root + "/open.png", chosen = m_Root + "/chosen.png";
    const PlayerChildRun opened = PlayScript(data, 18, "3 tap 0 " + dropdown.TapPoint() + "\n", 16, open);
    ASSERT_EQ(opened.status, 0) << opened.output << opened.errors;
    std::ostringstream script;
    script << "3 tap 0 " << dropdown.TapPoint() << "\n"
           << "16 tap 0 " << second.TapPoint() << "\n";
    const PlayerChildRun closed = PlayScript(data, 34, script.str(), 32, chosen);
    ASSERT_EQ(closed.status, 0) << closed.output << closed.errors;
    EXPECT_EQ(ProbeLines(closed.output, "Canvas", "value"), (std::vector<std::string>{"1"})) << closed.output;

    PNGPicture openShot, chosenShot;
    ASSERT_NO_FATAL_FAILURE(ReadShot(open, openShot));
    ASSERT_NO_FATAL_FAILURE(ReadShot(chosen, chosenShot));
    // The rows "A", "B", "C" from the top: each its background (the chosen
    // "A" tinted as selected, with its checkmark at the left) and its label's
    // dark pixels 20 to 40 pixels in.
    struct Row
    {
        const char* label;
        int offset;
        uint8_t background;
    } const rows[] = {{"A", 20, 235}, {"B", 0, 245}, {"C", -20, 245}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        const int bottom = second.bottom + row.offset, middle = bottom + 10;
        EXPECT_EQ(PixelUp(openShot, second.right - 4, middle)[0], row.background);
        const PixelRect label{second.left + 20, bottom + 2, second.left + 40, bottom + 18};
        EXPECT_GT(CountPixels(openShot, label, [](uint8_t value) { return value < 128; }), 10u) << "the label's strokes";
    }
    EXPECT_EQ(PixelUp(openShot, second.left + 10, second.bottom + 30)[0], 255) << "the chosen item's checkmark";
    EXPECT_EQ(CountPixels(chosenShot, below, [](uint8_t value) { return value > 60; }), 0u) << "no list pixels";
}

// The controls in the player's window on a screenless X server, clicked and typed at through XTest.
class UIControlsWindowTest : public UIControlsPlayerTest
{
protected:
    void TearDown() override
    {
        m_Session.Kill();
        UIControlsPlayerTest::TearDown();
    }
    // The windowed player on the data; true once its window is up and the probe has built the controls.
    bool StartWindow(const std::string& data)
    {
        m_Output = m_Root + "/window.out";
        return m_Session.StartPlayer(m_Player, {"--window", data}, m_Root + "/home", m_Output, m_Root + "/window.err", 1334, 750,
                                     [&] { return Output().find("rect button") != std::string::npos; }, kWindowWait);
    }
    // Each step of the click, and each key typed, in frames of its own.
    void Click(const PixelRect& rect)
    {
        m_Session.X().Click(m_Session.GetWindow(), 750, float(rect.left + rect.right) / 2.0f, float(rect.bottom + rect.top) / 2.0f,
                            [&] { WaitForFrames(); });
    }
    void WaitForFrames() { m_Session.WaitForMore("probe Canvas: frame ", 2, kWindowWait); }
    std::string Output() const { return ReadWholeFile(m_Output); }

    static constexpr std::chrono::seconds kWindowWait{30};
    XTestWindowSession m_Session;
    std::string m_Output;
};

TEST_F(UIControlsWindowTest, XTestClicksChooseTheThirdItemOnceAndTypingReachesTheClickedField)
{
    m_Session.StartServer();
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::string data = BuildControlsScene();
    // Where the controls are: the headless view and the default window have the same pixels.
    const PlayerChildRun layout = PlayScript(data, 12, "4 tap 0 333.5 87.5\n");
    ASSERT_EQ(layout.status, 0) << layout.output << layout.errors;
    const PixelRect field = RectNamed(layout.output, "field"), dropdown = RectNamed(layout.output, "dropdown");
    const PixelRect second = RectNamed(layout.output, "item");
    const int itemHeight = second.top - second.bottom;
    ASSERT_GT(itemHeight, 0) << layout.output;
    const PixelRect third{second.left, second.bottom - itemHeight, second.right, second.top - itemHeight};

    const bool ready = StartWindow(data);
    // Each step waits for the probe to see the last one: under load the
    // player takes its time over a frame, and a click or key that comes
    // before the list is open or the field has the keyboard is lost.
    const auto waitForLine = [&](const char* line) {
        return WaitFor([&] { return m_Session.Ended() || Output().find(line) != std::string::npos; }, kWindowWait);
    };
    if (ready)
    {
        Click(dropdown);
        EXPECT_TRUE(waitForLine("probe Canvas: rect list ")) << "the list did not open";
        Click(third);
        EXPECT_TRUE(waitForLine("probe Canvas: value ")) << "no item was chosen";
        Click(field);
        EXPECT_TRUE(waitForLine("probe Canvas: focused field")) << "the field did not take the keyboard";
        m_Session.X().Type("Quarn\n", [&] { WaitForFrames(); });
        WaitFor([&] { return m_Session.Ended() || Output().find("end-edit ") != std::string::npos; }, kWindowWait);
    }
    m_Session.CloseWindow(kWindowWait);
    const std::string output = Output();
    ASSERT_TRUE(ready) << "no window with the controls\n" << output << ReadWholeFile(m_Root + "/window.err");
    EXPECT_EQ(ProbeLines(output, "Canvas", "value"), (std::vector<std::string>{"2"})) << output;
    EXPECT_EQ(ProbeLines(output, "Canvas", "end-edit"), (std::vector<std::string>{"Quarn"})) << output;
    const int status = m_Session.WaitStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
} // namespace
