// The menu and every level's plant at five window shapes, from the layout the
// running player reports after each resize: the canvases scale by the smaller
// of the width's and the height's ratios to 1334 x 750, so every control and
// text is drawn whole inside the window, at one scale for both axes, the
// scene's lamps and rods keep their place beside the controls, no two drawn
// rects cross (one holds the other or they are apart), and the event
// system's hit at each control's drawn centre is that control. Pictures of
// level 1 at each shape show the pump apart from the cooling lamp.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include "tests/Support/PNGReader.h"
#include "tests/game/Playthroughs/PlaythroughControlSupport.h"

namespace ShapesOfTheWindow
{
// Window sizes in pixels; the headless view has two pixels a point. The
// last one is the reference shape the view starts with, so every visit's
// first resize is a change.
struct WindowShape
{
    int width, height;
};
constexpr WindowShape kShapes[] = {{900, 700}, {750, 750}, {1000, 600}, {2000, 600}, {1334, 750}};
constexpr size_t kShapeCount = std::size(kShapes);
constexpr size_t kReferenceShape = kShapeCount - 1;
constexpr int kLevelCount = 12;
// Frames between resizes: the layout probes print in the second frame after one.
constexpr int kFramesPerShape = 3;
// Frames for the level scene to load after its tile is clicked, and for the menu after the M key.
constexpr int kLevelLoadFrames = 12;
constexpr int kMenuLoadFrames = 8;

constexpr const char* kMenuLayout = "MenuShapes";
constexpr const char* kPlantLayout = "PlantShapes";
// The plant's scene objects, by the probes' names, with their objects' ids in Plant.json.
struct SceneObject
{
    const char* probe;
    int id;
};
constexpr SceneObject kSceneObjects[] = {{"CoolingLamp", 42}, {"CoreLamp", 45}, {"RodAssembly", 124}};

constexpr const char* kPumpPath = "Canvas/Pump";

float Factor(const WindowShape& shape)
{
    return std::min(float(shape.width) / 1334.0f, float(shape.height) / 750.0f);
}

std::string ShapeText(const WindowShape& shape)
{
    return std::to_string(shape.width) + " x " + std::to_string(shape.height);
}

// One layout the shape probe printed: the controls, whether a press at each
// control's centre reaches it, and the rects that clip what lies below them.
struct Reach
{
    bool reached = false;
    bool interactable = false;
};

struct ShapeLayout
{
    std::vector<ControlRect> controls;
    std::map<std::string, Reach> reach;
    std::vector<std::string> clips;
};

// The probe's layouts in order: its "control" lines, then its "reach" and
// "clip" lines, make one.
std::vector<ShapeLayout> LayoutsPrintedBy(const std::string& output, const std::string& object)
{
    std::vector<ShapeLayout> layouts;
    const std::string prefix = "probe " + object + ": ";
    std::istringstream lines(output);
    bool inControls = false;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string text = line.substr(prefix.size());
        std::istringstream fields(text);
        std::string word, path;
        fields >> word >> path;
        if (word == "control")
        {
            if (!inControls)
                layouts.emplace_back();
            inControls = true;
            const std::vector<ControlRect> one = ControlsPrintedBy(line + "\n", object);
            layouts.back().controls.insert(layouts.back().controls.end(), one.begin(), one.end());
            continue;
        }
        inControls = false;
        if (layouts.empty())
            continue;
        if (word == "reach")
        {
            int reached = 0, interactable = 0;
            fields >> reached >> interactable;
            layouts.back().reach[path] = Reach{reached != 0, interactable != 0};
        }
        else if (word == "clip")
            layouts.back().clips.push_back(path);
    }
    return layouts;
}

bool IsBelow(const std::string& path, const std::string& ancestor)
{
    return path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 && path[ancestor.size()] == '/';
}

// The control's rect as it shows: cut to the rects of the clips above it;
// false when nothing of it is left, or it draws nothing.
bool ShownRect(const ShapeLayout& layout, const ControlRect& control, ControlRect& shown)
{
    if (!control.active || !control.drawn || control.graphicClass == "-")
        return false;
    shown = control;
    for (const std::string& clip : layout.clips)
    {
        const ControlRect* by = IsBelow(control.path, clip) ? FindControl(layout.controls, clip) : nullptr;
        if (!by)
            continue;
        shown.x0 = std::max(shown.x0, by->x0), shown.y0 = std::max(shown.y0, by->y0);
        shown.x1 = std::min(shown.x1, by->x1), shown.y1 = std::min(shown.y1, by->y1);
    }
    return shown.x1 > shown.x0 && shown.y1 > shown.y0;
}

// Rects that share an edge, or lie within a pixel of holding one another, do not cross.
constexpr float kEdgeTolerance = 1.0f;

bool Holds(const ControlRect& outer, const ControlRect& inner)
{
    return inner.x0 >= outer.x0 - kEdgeTolerance && inner.x1 <= outer.x1 + kEdgeTolerance && inner.y0 >= outer.y0 - kEdgeTolerance &&
           inner.y1 <= outer.y1 + kEdgeTolerance;
}

bool Cross(const ControlRect& a, const ControlRect& b)
{
    const bool meet = a.x0 + kEdgeTolerance < b.x1 && b.x0 + kEdgeTolerance < a.x1 && a.y0 + kEdgeTolerance < b.y1 && b.y0 + kEdgeTolerance < a.y1;
    return meet && !Holds(a, b) && !Holds(b, a);
}

// Whether a graphic drawn after the control, and not part of it, shows over its centre.
bool CoveredAtCentre(const ShapeLayout& layout, const std::string& path)
{
    const auto control = std::find_if(layout.controls.begin(), layout.controls.end(), [&](const ControlRect& c) { return c.path == path; });
    if (control == layout.controls.end())
        return false;
    for (auto later = control + 1; later != layout.controls.end(); ++later)
    {
        ControlRect shown;
        if (!IsBelow(later->path, path) && ShownRect(layout, *later, shown) && shown.Contains(control->CentreX(), control->CentreY()))
            return true;
    }
    return false;
}

// Parts of one control (a slider's handle on its track) lie over one another by design.
bool PartsOfOneControl(const ShapeLayout& layout, const std::string& a, const std::string& b)
{
    for (const auto& [path, reach] : layout.reach)
        if ((a == path || IsBelow(a, path)) && (b == path || IsBelow(b, path)))
            return true;
    return false;
}

// What is wrong with one layout at its shape, against the same scene's layout
// at the reference shape: one line a fault.
std::vector<std::string> LayoutFaults(const ShapeLayout& layout, const ShapeLayout& reference, const WindowShape& shape)
{
    std::vector<std::string> faults;
    const float factor = Factor(shape);
    const float width = float(shape.width), height = float(shape.height);
    const float centreX = 0.5f * width, centreY = 0.5f * height;
    const float referenceX = 0.5f * 1334.0f, referenceY = 0.5f * 750.0f;
    std::vector<ControlRect> shown;
    for (const ControlRect& control : layout.controls)
    {
        // Each corner where the reference corner goes, scaled by one factor about the window's centre.
        const ControlRect* before = FindControl(reference.controls, control.path);
        if (!before)
        {
            faults.push_back(control.path + " is not in the reference layout");
            continue;
        }
        const float expected[4] = {centreX + (before->x0 - referenceX) * factor, centreY + (before->y0 - referenceY) * factor,
                                   centreX + (before->x1 - referenceX) * factor, centreY + (before->y1 - referenceY) * factor};
        const float drawn[4] = {control.x0, control.y0, control.x1, control.y1};
        for (int corner = 0; corner < 4; ++corner)
            if (std::fabs(drawn[corner] - expected[corner]) > 0.05f)
            {
                std::ostringstream fault;
                fault << control.path << " corner " << corner << " at " << drawn[corner] << ", scaled " << expected[corner];
                faults.push_back(fault.str());
                break;
            }
        ControlRect rect;
        if (!ShownRect(layout, control, rect))
            continue;
        if (rect.x0 < -kEdgeTolerance || rect.y0 < -kEdgeTolerance || rect.x1 > width + kEdgeTolerance || rect.y1 > height + kEdgeTolerance)
        {
            std::ostringstream fault;
            fault << control.path << " drawn over " << rect.x0 << ".." << rect.x1 << " x " << rect.y0 << ".." << rect.y1 << ", outside the window";
            faults.push_back(fault.str());
        }
        shown.push_back(rect);
    }
    for (size_t a = 0; a < shown.size(); ++a)
        for (size_t b = a + 1; b < shown.size(); ++b)
            if (Cross(shown[a], shown[b]) && !PartsOfOneControl(layout, shown[a].path, shown[b].path))
                faults.push_back(shown[a].path + " crosses " + shown[b].path);
    // A press reaches each control where it does at the reference shape; there
    // it reaches every control that takes presses, unless a graphic drawn
    // over it (a level's lock) takes them.
    for (const auto& [path, reach] : layout.reach)
    {
        const auto before = reference.reach.find(path);
        if (before == reference.reach.end() || before->second.reached != reach.reached)
            faults.push_back(path + ": a press at its drawn centre " + (reach.reached ? "reaches" : "does not reach") + " it, unlike at 1334 x 750");
        else if (&layout == &reference && reach.interactable && !reach.reached && !CoveredAtCentre(layout, path))
            faults.push_back(path + ": a press at its drawn centre does not reach it");
    }
    return faults;
}

// The level whose intro shows in the plant's layout; 0 for none.
int LevelShownIn(const ShapeLayout& layout)
{
    for (int level = 1; level <= kLevelCount; ++level)
    {
        char path[48];
        std::snprintf(path, sizeof(path), "Canvas/Level%02d/MessagePanel", level);
        const ControlRect* panel = FindControl(layout.controls, path);
        if (panel && panel->active)
            return level;
    }
    return 0;
}

class PlaythroughShapesTest : public PlaythroughTest
{
protected:
    std::vector<BundleProbe> Probes() const override
    {
        // Object 10 is each scene's root "Canvas".
        std::vector<BundleProbe> probes = {BundleProbe{"ShapeLayoutProbe", "Menu.json", kMenuLayout, "rootObject", 10},
                                           BundleProbe{"ShapeLayoutProbe", "Plant.json", kPlantLayout, "rootObject", 10},
                                           BundleProbe{"MenuKeyProbe", "Plant.json", "MenuKey", nullptr}};
        for (const SceneObject& object : kSceneObjects)
            probes.push_back(BundleProbe{"ScreenPointProbe", "Plant.json", object.probe, "rootObject", object.id});
        return probes;
    }
    bool ChecksTextOverlaps() const override { return false; }

    // An event script's lines by frame.
    using Events = std::multimap<int, std::string>;

    // The five resizes from `frame` on; answers the frame after them.
    static int Resizes(Events& events, int frame)
    {
        for (const WindowShape& shape : kShapes)
        {
            events.emplace(frame, "resize " + std::to_string(shape.width / 2) + " " + std::to_string(shape.height / 2));
            frame += kFramesPerShape;
        }
        return frame;
    }
};

TEST_F(PlaythroughShapesTest, ResizeToEveryShapeShowsTheMenuAndEachLevelWholeAtOneScaleWithNothingCrossedAndEveryControlReached)
{
    // The menu's main screen with every level unlocked, then each level in
    // turn from its tile, back to the menu at the M key. Level 1's plant is
    // pictured at each shape.
    Events events;
    int frame = Resizes(events, 4);
    std::vector<std::string> pictures;
    for (int level = 1; level <= kLevelCount; ++level)
    {
        events.emplace(frame, "click Canvas/StartShownPanel/Level" + std::to_string(level));
        frame += kLevelLoadFrames;
        const int first = frame;
        frame = Resizes(events, frame);
        if (level == 1)
            for (size_t shape = 0; shape < kShapeCount; ++shape)
            {
                pictures.push_back(m_Root + "/level1-" + std::to_string(shape) + ".png");
                events.emplace(first + int(shape) * kFramesPerShape + 2, "screenshot " + pictures.back());
            }
        events.emplace(frame, "key down m");
        events.emplace(frame + 1, "key up m");
        frame += kMenuLoadFrames;
    }
    std::string script;
    for (const auto& [at, event] : events)
        script += std::to_string(at) + " " + event + "\n";
    const std::string path = WriteScript("shapes.txt", script);
    const PlaythroughRun run = Play({"--seed", "1", "--frames", std::to_string(frame + 1), "--input", path}, FreshDataHome(kLevelCount, "English"));
    ExpectCleanRun(run);

    const std::vector<ShapeLayout> menu = LayoutsPrintedBy(run.child.output, kMenuLayout);
    const std::vector<ShapeLayout> plant = LayoutsPrintedBy(run.child.output, kPlantLayout);
    ASSERT_EQ(menu.size(), kShapeCount) << run.child.output;
    ASSERT_EQ(plant.size(), kShapeCount * kLevelCount) << run.child.output;
    for (size_t shape = 0; shape < kShapeCount; ++shape)
        EXPECT_EQ(JoinedLines(LayoutFaults(menu[shape], menu[kReferenceShape], kShapes[shape])), "") << "the menu at " << ShapeText(kShapes[shape]);
    for (int level = 1; level <= kLevelCount; ++level)
    {
        const ShapeLayout* layouts = &plant[size_t(level - 1) * kShapeCount];
        for (size_t shape = 0; shape < kShapeCount; ++shape)
        {
            ASSERT_EQ(LevelShownIn(layouts[shape]), level) << ShapeText(kShapes[shape]);
            EXPECT_EQ(JoinedLines(LayoutFaults(layouts[shape], layouts[kReferenceShape], kShapes[shape])), "")
                << "level " << level << " at " << ShapeText(kShapes[shape]);
        }
    }

    // The scene's objects where the reference shape draws them, scaled about
    // the window's centre as the controls are.
    for (const SceneObject& object : kSceneObjects)
    {
        const std::vector<std::string> points = ProbeLines(run.child.output, object.probe, "screen-point");
        ASSERT_EQ(points.size(), kShapeCount * kLevelCount) << object.probe;
        for (size_t at = 0; at < points.size(); ++at)
        {
            const WindowShape& shape = kShapes[at % kShapeCount];
            float x = 0.0f, y = 0.0f, referenceX = 0.0f, referenceY = 0.0f;
            std::istringstream(points[at]) >> x >> y;
            std::istringstream(points[at - at % kShapeCount + kReferenceShape]) >> referenceX >> referenceY;
            EXPECT_NEAR(x, 0.5f * float(shape.width) + (referenceX - 667.0f) * Factor(shape), 0.05f) << object.probe << " at " << ShapeText(shape);
            EXPECT_NEAR(y, 0.5f * float(shape.height) + (referenceY - 375.0f) * Factor(shape), 0.05f) << object.probe << " at " << ShapeText(shape);
        }
    }

    // Level 1's pictures: the pump's colour at its centre, the cooling lamp's
    // at its point, and the clear colour on the row between them.
    const std::vector<std::string> lampPoints = ProbeLines(run.child.output, "CoolingLamp", "screen-point");
    const float clear[3] = {49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f};
    const float lamp[3] = {1.0f, 0.4745098f, 0.0f};
    for (size_t shape = 0; shape < kShapeCount; ++shape)
    {
        const std::string what = "level 1 at " + ShapeText(kShapes[shape]);
        PNGPicture picture;
        std::string error;
        ASSERT_TRUE(ReadPNGForTests(pictures[shape], picture, error)) << error;
        ASSERT_EQ(picture.width, uint32_t(kShapes[shape].width)) << what;
        ASSERT_EQ(picture.height, uint32_t(kShapes[shape].height)) << what;
        const ControlRect* pump = FindControl(plant[shape].controls, kPumpPath);
        ASSERT_NE(pump, nullptr) << what;
        float lampX = 0.0f, lampY = 0.0f;
        std::istringstream(lampPoints[shape]) >> lampX >> lampY;
        EXPECT_TRUE(PixelShows(PixelAt(picture, pump->CentreX(), pump->CentreY()), pump->color, 3)) << what << ": the pump";
        EXPECT_TRUE(PixelShows(PixelAt(picture, lampX, lampY), lamp, 3)) << what << ": the cooling lamp";
        bool apart = false;
        for (float x = pump->x1 + 1.0f; x < lampX && !apart; x += 1.0f)
            apart = PixelShows(PixelAt(picture, x, pump->CentreY()), clear, 3);
        EXPECT_TRUE(apart) << what << ": the pump touches the cooling lamp";
    }
}
} // namespace ShapesOfTheWindow
