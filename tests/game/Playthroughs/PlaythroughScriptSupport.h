#pragma once
// Event scripts written from the laid-out controls: a script's lines, the
// `click` lines turned into taps at their controls' centres, fingers dragged
// in steps, and scripts merged in frame order.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include "tests/game/Playthroughs/PlaythroughControlSupport.h"

struct ScriptLine
{
    int frame = 0;
    std::string verb;
    // What follows the verb, with its leading blank.
    std::string rest;
};

// The script's lines, comments and blank lines left out.
inline std::vector<ScriptLine> ReadScriptLines(const std::string& text)
{
    std::vector<ScriptLine> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        ScriptLine parsed;
        fields >> parsed.frame >> parsed.verb;
        std::getline(fields, parsed.rest);
        lines.push_back(parsed);
    }
    return lines;
}

// "F touch PHASE ID X Y" at the pixel (x, y) from the bottom left.
inline std::string TouchLine(int frame, const char* phase, float x, float y, int finger = 0)
{
    std::ostringstream line;
    line << frame << " touch " << phase << " " << finger << " " << x / kHeadlessViewScale << " " << (kHeadlessViewHeight - y) / kHeadlessViewScale;
    return line.str();
}

// A finger down at the start, moved in equal steps to the end over the
// frames after it, and lifted there the frame after the last move.
inline std::string DragLines(int firstFrame, float x0, float y0, float x1, float y1, int steps)
{
    std::string lines = TouchLine(firstFrame, "begin", x0, y0) + "\n";
    for (int step = 1; step <= steps; ++step)
    {
        const float t = float(step) / float(steps);
        lines += TouchLine(firstFrame + step, "move", x0 + (x1 - x0) * t, y0 + (y1 - y0) * t) + "\n";
    }
    return lines + TouchLine(firstFrame + steps + 1, "end", x1, y1) + "\n";
}

// The script's lines but those of the verb (on the target, when one is named).
inline std::string WithoutVerb(const std::string& script, const std::string& verb, const std::string& target = std::string())
{
    std::istringstream in(script);
    std::string kept;
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream fields(line);
        std::string frame, word, first;
        fields >> frame >> word >> first;
        if (word != verb || (!target.empty() && first != target))
            kept += line + "\n";
    }
    return kept;
}

// The two scripts' lines in frame order (a script's frames never go back),
// each script's own order kept within a frame; comments left out.
inline std::string MergedScripts(const std::string& first, const std::string& second)
{
    std::vector<std::pair<int, std::string>> lines;
    for (const std::string* script : {&first, &second})
    {
        std::istringstream in(*script);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#')
                lines.emplace_back(std::atoi(line.c_str()), line);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string merged;
    for (const auto& line : lines)
        merged += line.second + "\n";
    return merged;
}

inline bool Overlap(const ControlRect& a, const ControlRect& b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Frames from a tap to its click: the event system presses a tap's touch in
// the frame after the tap and lifts it, so clicks, in the one after that,
// where the click verb acts in its own frame.
constexpr int kTapLead = 2;

// The script with each click a tap at its control's centre, kTapLead frames
// earlier: the menu's controls before the plant has loaded, the plant's
// after. A control clicked again (a window's repeated clicks) is tapped once;
// a tap on a control that overlaps one tapped in the same frame waits for the
// next frame, when the one above is gone. The other lines stay.
inline std::string ClicksAsTaps(const std::string& clicks, const std::vector<ControlRect>& menu, const std::vector<ControlRect>& plant,
                                int plantLoadedFrame)
{
    std::vector<std::pair<int, std::string>> lines;
    std::set<std::string> tapped;
    std::vector<std::pair<int, const ControlRect*>> taps;
    for (const ScriptLine& line : ReadScriptLines(clicks))
    {
        if (line.verb != "click")
        {
            lines.emplace_back(line.frame, std::to_string(line.frame) + " " + line.verb + line.rest);
            continue;
        }
        const std::string path = line.rest.substr(line.rest.find_first_not_of(' '));
        if (!tapped.insert(path).second)
            continue;
        const ControlRect* control = FindControl(line.frame < plantLoadedFrame ? menu : plant, path);
        EXPECT_NE(control, nullptr) << path;
        if (!control)
            continue;
        int frame = line.frame - kTapLead;
        for (const auto& [other, rect] : taps)
            if (other == frame && Overlap(*rect, *control))
                ++frame;
        taps.emplace_back(frame, control);
        lines.emplace_back(frame, TapLine(frame, control->CentreX(), control->CentreY()));
    }
    // A script's frames never go back.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string script;
    for (const auto& line : lines)
        script += line.second + "\n";
    return script;
}
