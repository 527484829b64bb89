// The game's controls pressed where they are drawn: level 1 played with taps
// at the centres the running player gives its buttons, taps that must change
// nothing, the menu's and the plant's pictures at points of their controls
// clear of the labels, and level 1 played through the pointer alone.
#include <algorithm>
#include <cmath>
#include <set>
#include "tests/Support/PNGReader.h"
#include "tests/game/Playthroughs/PlaythroughScriptSupport.h"
#include "tests/game/Playthroughs/SceneContentSupport.h"

namespace
{
// The frame at which a headless run has loaded the plant scene (level1.txt's clicks end before it).
constexpr int kPlantLoadedFrame = 14;
constexpr float kViewWidth = 1334.0f;
constexpr const char* kPowerHandlePath = "Canvas/PowerSliderObject/HandleSlideArea/Handle";
constexpr const char* kPowerTrackPath = "Canvas/PowerSliderObject/Background";
// The frame the pointer takes the power slider, after the intro panels' resumes.
constexpr int kPointerDragFrame = 32;
constexpr const char* kPointerScriptHeader =
    "# Level 1 from the menu through the pointer alone: level1.txt's clicks as\n"
    "# taps at the centres the controls are drawn at, two frames before each\n"
    "# click, and the power slider's handle dragged past the track's end once\n"
    "# both intro panels are resumed. Written by the playthrough test from the\n"
    "# running player's layout (QUARN_WRITE_PLAYTHROUGHS=1 writes it anew).\n";
// The topmost active graphic that draws a plain colour at the pixel: the
// last printed, texts left out; null when none.
const ControlRect* TopGraphicAt(const std::vector<ControlRect>& controls, float x, float y)
{
    const ControlRect* top = nullptr;
    for (const ControlRect& control : controls)
        if (control.active && control.drawn && control.graphicClass != "-" && control.graphicClass != "Text" && control.Contains(x, y))
            top = &control;
    return top;
}

// Whether an active text's rect holds the pixel: its letters may cover it.
bool InsideAText(const std::vector<ControlRect>& controls, float x, float y)
{
    return std::any_of(controls.begin(), controls.end(),
                       [&](const ControlRect& control) { return control.active && control.graphicClass == "Text" && control.Contains(x, y); });
}

// The names of the scene's objects whose image is given a sprite: it draws the
// sprite's texels, not its plain colour.
std::set<std::string> SpriteImagesOf(const std::string& source, const std::string& file)
{
    JsonValue scene;
    std::string error;
    std::set<std::string> names;
    EXPECT_TRUE(SceneContent::ReadSceneSource(source, file, scene, error)) << error;
    for (const JsonValue& object : scene.items)
    {
        const JsonValue* fields = SceneContent::Fields(&object);
        const JsonValue* sprite = fields ? fields->Find("m_Sprite") : nullptr;
        const JsonValue* owner = fields && fields->Find("m_GameObject") ? fields->Find("m_GameObject")->Find("ref") : nullptr;
        if (!sprite || sprite->kind == JsonValue::kNull || !owner)
            continue;
        const JsonValue* name = SceneContent::Fields(SceneContent::SceneObject(scene, int64_t(owner->unsignedValue)));
        if (name && name->Find("m_Name"))
            names.insert(name->Find("m_Name")->text);
    }
    return names;
}

bool NamedIn(const ControlRect& control, const std::set<std::string>& names)
{
    return names.count(control.path.substr(control.path.rfind('/') + 1)) > 0;
}

// A point of the control's rect clear of every active text: its centre, else
// a point 6 pixels inside the middle of an edge (a label centred on a button
// leaves them free); false when all are covered.
bool PointClearOfTexts(const std::vector<ControlRect>& controls, const ControlRect& control, float& x, float& y)
{
    const float cx = control.CentreX(), cy = control.CentreY();
    const std::pair<float, float> candidates[] = {
        {cx, cy}, {cx, control.y0 + 6.0f}, {cx, control.y1 - 6.0f}, {control.x0 + 6.0f, cy}, {control.x1 - 6.0f, cy}};
    for (const auto& [px, py] : candidates)
        if (control.Contains(px, py) && !InsideAText(controls, px, py))
        {
            x = px;
            y = py;
            return true;
        }
    return false;
}

// Every pixel the picture shows at a point of an active graphic clear of
// the texts' rects: the colour the drawing graphics there give it (the
// topmost one, blended over those below by its alpha), within 2/255, unless
// the topmost one draws a sprite. Gives how many points were checked.
int ExpectCentresShowTheirTopGraphic(const std::vector<ControlRect>& controls, const PNGPicture& picture, const std::string& what,
                                     const std::set<std::string>& spriteImages = {})
{
    int checked = 0;
    for (const ControlRect& control : controls)
    {
        float x = 0.0f, y = 0.0f;
        if (!control.active || !control.drawn || control.graphicClass == "-" || control.graphicClass == "Text" ||
            !PointClearOfTexts(controls, control, x, y))
            continue;
        const ControlRect* top = TopGraphicAt(controls, x, y);
        if (!top || NamedIn(*top, spriteImages) || x < 0.0f || y < 0.0f || x >= float(picture.width) || y >= float(picture.height))
            continue;
        const uint8_t* pixel = picture.Pixel(uint32_t(x), uint32_t(float(picture.height) - 1.0f - std::floor(y)));
        float expected[3];
        ComposedColourAt(controls, controls.size(), x, y, expected);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixel[channel], std::lround(expected[channel] * 255.0f), 2)
                << what << ": " << control.path << " (" << control.graphicClass << ") at " << x << ", " << y << " shows "
                << top->path << ", channel " << channel;
        ++checked;
    }
    return checked;
}

class PlaythroughControlsTapTest : public PlaythroughControlsTest
{
protected:
    struct Layout
    {
        std::vector<ControlRect> menu;
        std::vector<ControlRect> plant;
        // The plant's controls as the run ends, a frame after its picture.
        std::vector<ControlRect> plantAtEnd;
        std::string plantPicture;
    };

    // The controls of both scenes: level1.txt's clicks until the plant has
    // loaded, and a picture of the plant once both intro panels are gone.
    Layout Survey()
    {
        std::string head;
        for (const ScriptLine& line : ReadScriptLines(ReadWholeFile(Script("level1.txt"))))
            if (line.frame <= 30 && line.verb == "click")
                head += std::to_string(line.frame) + " click" + line.rest + "\n";
        const std::string script = m_Root + "/survey.txt";
        std::ofstream(script) << head;
        Layout layout;
        layout.plantPicture = m_Root + "/plant.png";
        const PlaythroughRun run = Play({"--seed", "1", "--frames", "41", "--input", script, "--screenshot-at", "40", layout.plantPicture},
                                        FreshDataHome());
        ExpectCleanRun(run);
        layout.menu = ControlsPrintedBy(run.child.output, kMenuControls);
        layout.plant = ControlsPrintedBy(run.child.output, kPlantControls);
        layout.plantAtEnd = ControlsPrintedBy(run.child.output, kPlantControls, "control-at-quit");
        EXPECT_FALSE(layout.menu.empty()) << run.child.output;
        EXPECT_FALSE(layout.plant.empty()) << run.child.output;
        return layout;
    }

    // level1.txt with each click a tap at its control's centre.
    static std::string TapScript(const std::string& clicks, const Layout& layout)
    {
        return ClicksAsTaps(clicks, layout.menu, layout.plant, kPlantLoadedFrame);
    }
};

TEST_F(PlaythroughControlsTapTest, TapsAtTheControlsCentresPlayLevelOneAsItsClicksDo)
{
    const Layout layout = Survey();
    ASSERT_FALSE(HasFailure());
    const std::string tapScript = m_Root + "/level1-taps.txt";
    const std::string taps = TapScript(ReadWholeFile(Script("level1.txt")), layout);
    std::ofstream(tapScript) << taps;
    EXPECT_EQ(taps.find("click"), std::string::npos) << taps;
    EXPECT_NE(taps.find("slide Canvas/PowerSliderObject 1"), std::string::npos) << "the power slider is still slid\n" << taps;

    const PlaythroughRun clicked = Play({"--seed", "1", "--input", Script("level1.txt")}, FreshDataHome());
    const PlaythroughRun tapped = Play({"--seed", "1", "--input", tapScript}, FreshDataHome());
    ExpectCleanRun(tapped);
    ASSERT_FALSE(tapped.frames.empty()) << "the taps never loaded the plant\n" << taps << tapped.child.output;
    const auto overload = [](const PlaythroughFrame& f) { return f.overloaded != 0; };
    const PlaythroughFrame* clickedOverload = clicked.First(overload);
    const PlaythroughFrame* tappedOverload = tapped.First(overload);
    ASSERT_NE(clickedOverload, nullptr);
    ASSERT_NE(tappedOverload, nullptr) << taps;
    EXPECT_EQ(tappedOverload->frame, clickedOverload->frame);
    EXPECT_EQ(tapped.frames.front().frame, clicked.frames.front().frame) << "the plant loads at the same frame";
    EXPECT_EQ(tapped.storedLevel, clicked.storedLevel);
    EXPECT_EQ(tapped.storedHighest, clicked.storedHighest);
    EXPECT_EQ(tapped.storedHighest, 2) << "the tutorial is won";
}

// level1-pointer.txt: level1.txt played through the pointer alone, written
// from the layout the running player gives its controls. Set
// QUARN_WRITE_PLAYTHROUGHS to write the file when the layout changed.
std::string PointerScript(const std::string& level1, const std::vector<ControlRect>& menu, const std::vector<ControlRect>& plant)
{
    const ControlRect* handle = FindControl(plant, kPowerHandlePath);
    const ControlRect* track = FindControl(plant, kPowerTrackPath);
    EXPECT_TRUE(handle && track) << "the power slider's handle and track";
    if (!handle || !track)
        return {};
    // Once both panels are resumed the finger takes the handle at power 0 and
    // leaves it past the track's end.
    const std::string drag = DragLines(kPointerDragFrame, handle->CentreX(), handle->CentreY(), track->x1 + 20.0f, handle->CentreY(), 2);
    return std::string(kPointerScriptHeader) +
           MergedScripts(ClicksAsTaps(WithoutVerb(level1, "slide"), menu, plant, kPlantLoadedFrame), drag);
}

TEST_F(PlaythroughControlsTapTest, PointerOnlyLevelOneIsCurrentWithTheLayoutEndsWithLevelOnesPreferencesAndTheMenuRunsCleanFor600Frames)
{
    const Layout layout = Survey();
    ASSERT_FALSE(HasFailure());
    const std::string level1 = ReadWholeFile(Script("level1.txt"));
    const std::string script = PointerScript(level1, layout.menu, layout.plant);
    ASSERT_FALSE(script.empty());
    for (const ScriptLine& line : ReadScriptLines(script))
        EXPECT_TRUE(line.verb == "tap" || line.verb == "touch" || line.verb == "quit") << line.frame << " " << line.verb << line.rest;
    if (std::getenv("QUARN_WRITE_PLAYTHROUGHS"))
        std::ofstream(Script("level1-pointer.txt")) << script;
    EXPECT_EQ(ReadWholeFile(Script("level1-pointer.txt")), script)
        << "level1-pointer.txt is not current with the layout: run with QUARN_WRITE_PLAYTHROUGHS=1 to write it";

    const std::string clickedHome = FreshDataHome(), pointerHome = FreshDataHome();
    const PlaythroughRun clicked = Play({"--seed", "1", "--input", Script("level1.txt")}, clickedHome);
    const PlaythroughRun pointer = Play({"--seed", "1", "--input", Script("level1-pointer.txt")}, pointerHome);
    ExpectCleanRun(pointer);
    ASSERT_FALSE(pointer.frames.empty()) << "the taps never loaded the plant\n" << pointer.child.output;
    EXPECT_NE(pointer.First([](const PlaythroughFrame& f) { return f.power == 1.0f; }), nullptr) << "the drag takes the power to 1";
    EXPECT_NE(pointer.First([](const PlaythroughFrame& f) { return f.meltdown == 1; }), nullptr) << "the meltdown ends the level";
    const std::string preferences = "/quarn3d/Preferences/" + std::string(kPreferenceFile);
    const std::string stored = ReadWholeFile(pointerHome + preferences);
    EXPECT_FALSE(stored.empty());
    // Every run begins its own analytics session, with an id of its own.
    const auto withoutSessionId = [](std::string text) {
        const size_t key = text.find("\"quarn.player_sessionid\"");
        if (key != std::string::npos)
            text.erase(key, text.find('\n', key) - key);
        return text;
    };
    EXPECT_EQ(withoutSessionId(stored), withoutSessionId(ReadWholeFile(clickedHome + preferences)));
    EXPECT_EQ(pointer.storedHighest, 2) << "the tutorial is won";
    // The pointer's run holds the plant for most of its 900 frames; the menu stands 600 on its own.
    ExpectCleanRun(Play({"--seed", "1", "--frames", "600"}, FreshDataHome()));
}

TEST_F(PlaythroughControlsTapTest, TapsOnLockedLevelTwoAndBesideEveryControlChangeNothing)
{
    // The menu's main screen, as a language chosen before opens it.
    Layout layout;
    const PlaythroughRun surveyed = Play({"--seed", "1", "--frames", "3"}, FreshDataHome(0, "English"));
    ExpectCleanRun(surveyed);
    layout.menu = ControlsPrintedBy(surveyed.child.output, kMenuControls);
    ASSERT_FALSE(HasFailure());
    // A point 6 pixels outside each active button, on the first side that
    // is on the screen and in no button's rect.
    std::vector<std::pair<float, float>> beside;
    for (const ControlRect& control : layout.menu)
    {
        if (!control.active || !control.button)
            continue;
        const std::pair<float, float> sides[] = {{control.x0 - 6.0f, control.CentreY()},
                                                 {control.x1 + 6.0f, control.CentreY()},
                                                 {control.CentreX(), control.y0 - 6.0f},
                                                 {control.CentreX(), control.y1 + 6.0f}};
        for (const auto& side : sides)
        {
            const float x = side.first, y = side.second;
            const bool onScreen = x >= 0.0f && x < kViewWidth && y >= 0.0f && y < kHeadlessViewHeight;
            const bool free = std::none_of(layout.menu.begin(), layout.menu.end(),
                                           [&](const ControlRect& other) { return other.button && other.Contains(x, y); });
            if (onScreen && free)
            {
                beside.emplace_back(x, y);
                break;
            }
        }
    }
    ASSERT_GE(beside.size(), 10u) << "the level, mode and main bar buttons";
    const ControlRect* locked = FindControl(layout.menu, "Canvas/StartShownPanel/Level2");
    ASSERT_NE(locked, nullptr);
    ASSERT_TRUE(locked->active);

    std::string script;
    int frame = 4;
    for (const auto& [x, y] : beside)
        script += TapLine(frame++, x, y) + "\n";
    script += TapLine(frame++, locked->CentreX(), locked->CentreY()) + "\n";
    script += std::to_string(frame + 4) + " quit\n";
    const std::string path = m_Root + "/beside.txt";
    std::ofstream(path) << script;

    const std::string home = FreshDataHome(0, "English");
    const PlaythroughRun run = Play({"--seed", "1", "--input", path}, home);
    ExpectCleanRun(run);
    EXPECT_TRUE(run.frames.empty()) << "no level loaded\n" << script;
    EXPECT_EQ(run.storedLevel, 0);
    const std::string stored = ReadWholeFile(home + "/quarn3d/Preferences/" + kPreferenceFile);
    EXPECT_EQ(stored.find(Game::kModeKey), std::string::npos) << "no mode chosen: " << stored;
    EXPECT_NE(stored.find("\"" + std::string(Game::kLanguageKey) + "\": \"English\""), std::string::npos) << "the language kept: " << stored;
}

TEST_F(PlaythroughControlsTapTest, PicturesShowEachVisibleGraphicsColourAtAPointClearOfTheTexts)
{
    // The menu's main screen at frame 30, twice.
    std::string files[2];
    std::vector<ControlRect> menu;
    for (int run = 0; run < 2; ++run)
    {
        const std::string picture = m_Root + "/menu" + std::to_string(run) + ".png";
        const PlaythroughRun played = Play({"--seed", "1", "--frames", "31", "--screenshot-at", "30", picture}, FreshDataHome(0, "English"));
        ExpectCleanRun(played);
        files[run] = ReadWholeFile(picture);
        if (run == 0)
            menu = ControlsPrintedBy(played.child.output, kMenuControls, "control-at-quit");
    }
    EXPECT_TRUE(files[0] == files[1]) << "the menu's pictures differ between runs";
    PNGPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(m_Root + "/menu0.png", picture, error)) << error;
    const int menuButtons = static_cast<int>(std::count_if(menu.begin(), menu.end(), [&](const ControlRect& control) {
        float x = 0.0f, y = 0.0f;
        return control.active && control.button && PointClearOfTexts(menu, control, x, y) && TopGraphicAt(menu, x, y) == &control;
    }));
    EXPECT_GE(menuButtons, 8) << "level 1, the modes and the main bar";
    EXPECT_GE(ExpectCentresShowTheirTopGraphic(menu, picture, "menu", SpriteImagesOf(m_Source, "Menu.json")), menuButtons);

    // The plant once the intro panels are gone.
    const Layout layout = Survey();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(ReadPNGForTests(layout.plantPicture, picture, error)) << error;
    EXPECT_GE(ExpectCentresShowTheirTopGraphic(layout.plantAtEnd, picture, "plant"), 3);
}
} // namespace
