#pragma once
// The game's UI controls as the running player lays them out: a bundle whose
// menu and plant scenes carry a control probe over their root canvas that
// prints, for every graphic and button, its world corners (pixels from the bottom
// left of the 1334 x 750 headless view), its graphic's class and colour and
// whether it draws (a mask may hide its own graphic). The event script's `tap`
// takes main-view points from the top left: pixels / 2, y flipped.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "tests/Support/PNGReader.h"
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
    // False for a graphic that draws nothing: a mask's hidden graphic.
    bool drawn = true;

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
        int drawn = 1;
        if (fields >> drawn)
            rect.drawn = drawn != 0;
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

// The colour the active graphics printed before `end` (texts left out) give
// the pixel, each blended over the ones before it by its alpha, over the
// clear colour of the cameras.
inline void ComposedColourAt(const std::vector<ControlRect>& controls, size_t end, float x, float y, float out[3])
{
    const float clear[3] = {49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f};
    std::copy(clear, clear + 3, out);
    for (size_t i = 0; i < end && i < controls.size(); ++i)
    {
        const ControlRect& control = controls[i];
        if (!control.active || !control.drawn || control.graphicClass == "-" || control.graphicClass == "Text" || !control.Contains(x, y))
            continue;
        for (int channel = 0; channel < 3; ++channel)
            out[channel] = control.color[channel] * control.color[3] + out[channel] * (1.0f - control.color[3]);
    }
}

// The picture's pixel at (x, y) from the bottom left, as the probe lays controls out.
inline const uint8_t* PixelAt(const PNGPicture& picture, float x, float y)
{
    return picture.Pixel(uint32_t(x), picture.height - 1 - uint32_t(y));
}

inline bool PixelShows(const uint8_t* pixel, const float* colour, int tolerance)
{
    for (int channel = 0; channel < 3; ++channel)
        if (std::abs(int(pixel[channel]) - int(std::lround(colour[channel] * 255.0f))) > tolerance)
            return false;
    return true;
}

// Every active text drawn on a control of its own (its parent draws a
// graphic) and left uncovered by a later graphic: its rect in the picture
// holds letters in the text's colour and, more often, the colour the control
// gives the background between them. Gives how many texts were checked.
template <class Picture>
int ExpectLabelsShowLetters(const std::vector<ControlRect>& controls, const Picture& picture, const std::string& what)
{
    int checked = 0;
    for (size_t t = 0; t < controls.size(); ++t)
    {
        const ControlRect& text = controls[t];
        const size_t slash = text.path.rfind('/');
        const ControlRect* owner = slash == std::string::npos ? nullptr : FindControl(controls, text.path.substr(0, slash));
        if (!text.active || text.graphicClass != "Text" || !owner || !owner->active || owner->graphicClass == "-")
            continue;
        const float cx = text.CentreX(), cy = text.CentreY();
        bool covered = false;
        for (size_t i = t + 1; i < controls.size() && !covered; ++i)
            covered = controls[i].active && controls[i].drawn && controls[i].graphicClass != "-" && controls[i].graphicClass != "Text" &&
                      controls[i].Contains(cx, cy);
        if (covered || cx < 0.0f || cy < 0.0f || cx >= float(picture.width) || cy >= float(picture.height))
            continue;
        float background[3];
        ComposedColourAt(controls, t, cx, cy, background);
        int letters = 0, between = 0;
        for (float y = std::max(text.y0 + 1.0f, 0.0f); y < std::min(text.y1 - 1.0f, float(picture.height)); y += 1.0f)
            for (float x = std::max(text.x0 + 1.0f, 0.0f); x < std::min(text.x1 - 1.0f, float(picture.width)); x += 1.0f)
            {
                const uint8_t* pixel = picture.Pixel(uint32_t(x), picture.height - 1 - uint32_t(y));
                letters += PixelShows(pixel, text.color, 40) ? 1 : 0;
                between += PixelShows(pixel, background, 3) ? 1 : 0;
            }
        EXPECT_GE(letters, 8) << what << ": the letters of " << text.path;
        EXPECT_GT(between, letters) << what << ": " << text.path << " shows letters on its control's colour, not a filled box";
        ++checked;
    }
    return checked;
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
