#pragma once
// The game's UI controls as the running player lays them out: a bundle whose
// menu and plant scenes carry a control probe over their root canvas that
// prints, for every graphic and button, its world corners (pixels from the bottom
// left of the 1334 x 750 headless view), its graphic's class and colour. The event script's `tap`
// takes main-view points from the top left: pixels / 2, y flipped.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "tests/Support/PlayerOutput.h"
#include "tests/game/Playthroughs/PlaythroughSupport.h"

struct ControlRect
{
    std::string path;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    bool active = false;
    bool button = false;
    std::string graphicClass;
    float color[4] = {};

    float CentreX() const { return 0.5f * (x0 + x1); }
    float CentreY() const { return 0.5f * (y0 + y1); }
    bool Contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

constexpr float kHeadlessViewHeight = 750.0f;
constexpr float kHeadlessViewScale = 2.0f;

// "F tap 0 X Y" at the pixel (x, y) from the bottom left.
inline std::string TapLine(int frame, float x, float y)
{
    std::ostringstream line;
    line << frame << " tap 0 " << x / kHeadlessViewScale << " " << (kHeadlessViewHeight - y) / kHeadlessViewScale;
    return line.str();
}

// The probe's control lines of one object ("probe OBJECT: WORD ..."), in the
// order printed: the canvas's drawing order. "control" lines come from the
// scene's second frame, "control-at-quit" lines from the run's end.
inline std::vector<ControlRect> ControlsPrintedBy(const std::string& output, const std::string& object, const char* word = "control")
{
    std::vector<ControlRect> controls;
    for (const std::string& text : ProbeLines(output, object, word))
    {
        std::istringstream fields(text);
        ControlRect rect;
        int active = 0, button = 0;
        fields >> rect.path >> rect.x0 >> rect.y0 >> rect.x1 >> rect.y1 >> active >> button >> rect.graphicClass >> rect.color[0] >>
            rect.color[1] >> rect.color[2] >> rect.color[3];
        if (!fields)
            continue;
        rect.active = active != 0;
        rect.button = button != 0;
        controls.push_back(rect);
    }
    return controls;
}

inline const ControlRect* FindControl(const std::vector<ControlRect>& controls, const std::string& path)
{
    for (const ControlRect& control : controls)
        if (control.path == path)
            return &control;
    return nullptr;
}

// The fixture's bundle adds a control probe to the menu's and the plant's root canvas.
class PlaythroughControlsTest : public PlaythroughTest
{
protected:
    static constexpr const char* kMenuControls = "MenuControls";
    static constexpr const char* kPlantControls = "PlantControls";

    std::vector<BundleProbe> Probes() const override
    {
        // Object 10 is each scene's root "Canvas".
        return {BundleProbe{"PlaythroughProbe"}, BundleProbe{"ControlRectProbe", "Menu.json", kMenuControls, "rootObject", 10},
                BundleProbe{"ControlRectProbe", "Plant.json", kPlantControls, "rootObject", 10}};
    }
};
