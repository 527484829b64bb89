// The planet scene's touch selection in the real player, watched every frame
// through the planet-touch run: its first taps land on the rock's and then
// the crystal's box as the scene's camera sees them, and the selector (a 3D
// physics ray from the camera through each tap) selects the rock, then the
// crystal in its place; the later tap on open sky selects nothing. The run's
// pictures show the rock and the crystal, the selected one marked green,
// the line the drag draws and the pebble the first tap's line launches.
#include <gtest/gtest.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "tests/Support/PNGReader.h"
#include "tests/game/Playthroughs/PlaythroughSupport.h"
#include "tests/game/Playthroughs/SceneContentSupport.h"

namespace PlanetTouchTests
{
using namespace SceneContent;

// A tap of the script: its frame and where, in screen pixels from the top
// left (the script takes the main view's points: half the pixels).
struct Tap
{
    int frame = 0;
    double x = 0.0, y = 0.0;
};

// The script's taps in order.
std::vector<Tap> TapsOf(const std::string& script)
{
    std::vector<Tap> taps;
    std::ifstream in(script);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream fields(line);
        Tap tap;
        std::string verb;
        int finger = 0;
        if (fields >> tap.frame >> verb && verb == "tap" && fields >> finger >> tap.x >> tap.y)
        {
            tap.x *= 2.0;
            tap.y *= 2.0;
            taps.push_back(tap);
        }
    }
    return taps;
}

// The screen box of a unit box collider of the scene as its camera sees it at the start.
struct ScreenBox
{
    double left = 0.0, right = 0.0, top = 0.0, bottom = 0.0;
    bool Holds(const Tap& tap) const { return tap.x > left && tap.x < right && tap.y > top && tap.y < bottom; }
};

bool ReadScreenBox(const JsonValue& scene, const char* name, ScreenBox& box, std::string& error)
{
    const JsonValue* collider = ComponentOf(scene, name, "BoxCollider");
    const JsonValue* transform = ComponentOf(scene, name, "Transform");
    const JsonValue* camera = ComponentOf(scene, "Main Camera", "Transform");
    const JsonValue* pivot = ComponentOf(scene, "CameraPivot", "Transform");
    // The camera's pinch zoom sets its field of view from the start.
    const JsonValue* zoom = ComponentOf(scene, "Main Camera", "KavexBehaviour");
    if (!collider || !transform || !camera || !pivot || !zoom)
    {
        error = std::string("the planet scene has no ") + name + " box, camera, pivot or zoom";
        return false;
    }
    const ScenePoint place = LocalPosition(transform), at = LocalPosition(pivot), offset = LocalPosition(camera);
    const ScenePoint centre{place.x + Number(Fields(collider), "m_Center", "x", 0.0), place.y + Number(Fields(collider), "m_Center", "y", 0.0),
                            place.z + Number(Fields(collider), "m_Center", "z", 0.0)};
    const ScenePoint eye{at.x + offset.x, at.y + offset.y, at.z + offset.z};
    const double fieldOfView = Number(Fields(zoom), "CurrentZoom", nullptr, 60.0);
    // The face nearest the camera bounds what it sees of a unit box.
    double x0, y0, x1, y1;
    ProjectToScreen({centre.x - 0.5, centre.y + 0.5, centre.z - 0.5}, eye, fieldOfView, x0, y0);
    ProjectToScreen({centre.x + 0.5, centre.y - 0.5, centre.z - 0.5}, eye, fieldOfView, x1, y1);
    box = {x0, x1, y0, y1};
    return true;
}

// The frames of the probe's lines and what was selected in each.
std::map<int, std::string> SelectionsOf(const PlaythroughRun& run)
{
    std::map<int, std::string> selections;
    std::istringstream output(run.child.output);
    const std::string prefix = "probe SelectionProbe: selected ";
    for (std::string line; std::getline(output, line);)
    {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::istringstream fields(line.substr(prefix.size()));
        int frame = 0;
        std::string names;
        if (fields >> frame >> names)
            selections[frame] = names;
    }
    return selections;
}

class PlaythroughPlanetTouchTest : public PlaythroughTest
{
protected:
    std::vector<BundleProbe> Probes() const override
    {
        // The reference field holds the selector's object (id 200 of the planet scene).
        return {BundleProbe{"SelectionProbe", "Planet.json", "SelectionProbe", "controllerObject", 200}};
    }
};

// Named to run with the planet-touch playthrough.
TEST_F(PlaythroughPlanetTouchTest, PlanetTouchSelectsTheRockThenTheCrystalAtTheirTapsAndNothingOnTheSkyAndDrawsThemTheSelectionTheFingerLineAndATapsFallingPebble)
{
    JsonValue scene;
    std::string error;
    ASSERT_TRUE(ReadSceneSource(m_Source, "Planet.json", scene, error)) << error;
    ScreenBox rock, crystal;
    ASSERT_TRUE(ReadScreenBox(scene, "SelectableRock", rock, error)) << error;
    ASSERT_TRUE(ReadScreenBox(scene, "SelectableCrystal", crystal, error)) << error;
    const std::vector<Tap> taps = TapsOf(Script("planet-touch.txt"));
    ASSERT_EQ(taps.size(), 3u) << "the rock's, the crystal's and the sky's";
    EXPECT_TRUE(rock.Holds(taps[0])) << taps[0].x << " " << taps[0].y << " not in " << rock.left << ".." << rock.right;
    EXPECT_TRUE(crystal.Holds(taps[1])) << taps[1].x << " " << taps[1].y << " not in " << crystal.left << ".." << crystal.right;
    EXPECT_FALSE(rock.Holds(taps[2]) || crystal.Holds(taps[2]));

    // Pictures: before the first tap, after each selecting tap, while the
    // drag that draws the finger line is held (its line, lifted at 140), and
    // half a second after the first tap (its pebble falling).
    const int shots[] = {taps[0].frame - 1, taps[0].frame + 2, taps[1].frame + 2, 135, taps[0].frame + 15};
    std::vector<std::string> arguments = {"--seed", "1", "--input", Script("planet-touch.txt")};
    for (const int shot : shots)
        arguments.insert(arguments.end(), {"--screenshot-at", std::to_string(shot), m_Root + "/touch" + std::to_string(shot) + ".png"});
    const PlaythroughRun run = Play(arguments, FreshDataHome());
    ExpectCleanRun(run);
    PNGPicture pictures[std::size(shots)];
    for (size_t i = 0; i < std::size(shots); ++i)
        ASSERT_TRUE(ReadPNGForTests(m_Root + "/touch" + std::to_string(shots[i]) + ".png", pictures[i], error)) << error;
    // The rock and the crystal are drawn in their colours at their boxes'
    // centres, the selected one in the selection's green; the finger line in
    // its yellow halfway between where the drag began and where it is.
    const uint8_t rockColour[3] = {140, 115, 89}, crystalColour[3] = {89, 204, 242}, selected[3] = {51, 242, 77}, line[3] = {255, 217, 51};
    auto shows = [&pictures](int shot, double x, double y, const uint8_t* colour) {
        const uint8_t* pixel = pictures[shot].Pixel(uint32_t(x), uint32_t(y));
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(pixel[c]) - int(colour[c])) > 3)
                return false;
        return true;
    };
    const double rockX = 0.5 * (rock.left + rock.right), rockY = 0.5 * (rock.top + rock.bottom);
    const double crystalX = 0.5 * (crystal.left + crystal.right), crystalY = 0.5 * (crystal.top + crystal.bottom);
    EXPECT_TRUE(shows(0, rockX, rockY, rockColour)) << "the rock before any tap";
    EXPECT_TRUE(shows(0, crystalX, crystalY, crystalColour)) << "the crystal before any tap";
    EXPECT_TRUE(shows(1, rockX, rockY, selected)) << "the rock selected";
    EXPECT_TRUE(shows(1, crystalX, crystalY, crystalColour));
    EXPECT_TRUE(shows(2, rockX, rockY, rockColour)) << "the rock deselected";
    EXPECT_TRUE(shows(2, crystalX, crystalY, selected)) << "the crystal selected";
    EXPECT_TRUE(shows(3, (300.0 + 400.0), (300.0 + 220.0), line)) << "the finger line (the script's points are half pixels)";
    EXPECT_FALSE(shows(0, 700.0, 520.0, line)) << "no line before the drag";
    // A tap's lift raises a line of no length: the spawner launches a pebble
    // at the tap's point with no velocity, behind the rock, and it falls.
    // The first pebble pixel in the tap's column below the rock's box.
    const uint8_t pebble[3] = {230, 230, 217};
    auto pebbleTop = [&](int shot) {
        for (double y = rock.bottom + 1.0; y < double(pictures[shot].height); y += 1.0)
            if (shows(shot, taps[0].x, y, pebble))
                return y;
        return -1.0;
    };
    const double falling = pebbleTop(4), fallen = pebbleTop(2);
    EXPECT_EQ(pebbleTop(0), -1.0) << "no pebble before the tap";
    EXPECT_GT(falling, 0.0) << "the tap's pebble below the rock half a second after the tap";
    EXPECT_GT(fallen, falling + 20.0) << "and lower still after the second tap";
    const std::map<int, std::string> selections = SelectionsOf(run);
    ASSERT_FALSE(selections.empty()) << run.child.output;
    // What was selected in a frame; the selector acts on a tap when its touch
    // lifts, in the frame after the tap's line.
    auto at = [&selections](int frame) {
        const auto found = selections.find(frame);
        return found == selections.end() ? std::string("(no line)") : found->second;
    };
    // The lines around a frame, for the messages.
    auto around = [&at](int frame) {
        std::string text;
        for (int f = frame - 1; f <= frame + 3; ++f)
            text += "\n" + std::to_string(f) + ": " + at(f);
        return text;
    };
    const int rockFrame = taps[0].frame + 1, crystalFrame = taps[1].frame + 1, skyFrame = taps[2].frame + 1;
    EXPECT_EQ(at(rockFrame - 1), "-") << "nothing is selected before the first tap" << around(rockFrame);
    EXPECT_EQ(at(rockFrame), "SelectableRock") << around(rockFrame);
    EXPECT_EQ(at(crystalFrame - 1), "SelectableRock") << around(crystalFrame);
    EXPECT_EQ(at(crystalFrame), "SelectableCrystal") << "one selectable at a time: the crystal takes the rock's place" << around(crystalFrame);
    EXPECT_EQ(at(skyFrame), "-") << "the sky holds no selectable" << around(skyFrame);
    // Nothing but the rock and the crystal is ever selected.
    for (const auto& [frame, names] : selections)
        EXPECT_TRUE(names == "-" || names == "SelectableRock" || names == "SelectableCrystal") << frame << ": " << names;
}
} // namespace PlanetTouchTests
