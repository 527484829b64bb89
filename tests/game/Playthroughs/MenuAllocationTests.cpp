// The menu's frames allocate no managed memory once warmed up: a probe in the
// menu scene prints how many managed objects the main thread allocated in
// each frame, first while nothing happens, then while a finger is held on
// the level pages and moved to and fro every frame.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <utility>
#include "tests/game/Playthroughs/PlaythroughScriptSupport.h"

namespace
{
constexpr const char* kMenuAllocations = "MenuAllocations";
constexpr const char* kLevelPagesViewportPath = "Canvas/StartShownPanel/LevelPages/Viewport";
constexpr const char* kEnglishClick = "10 click Canvas/LanguagePanel/English\n";
// The language is chosen at frame 10. The idle frames counted are
// [kIdleFrom, kIdleTo); the finger goes down at kFingerDown, moves every
// frame until it lifts at kFingerUp, and is counted from kMovingFrom, once
// its press and the drag's start have warmed up.
constexpr int kIdleFrom = 60, kIdleTo = 120, kFingerDown = 130, kMovingFrom = 160, kFingerUp = 250;
// How far the finger swings to either side of where it went down, in pixels.
constexpr float kSwing = 40.0f;

class PlaythroughAllocationTest : public PlaythroughControlsTest
{
protected:
    std::vector<BundleProbe> Probes() const override
    {
        std::vector<BundleProbe> probes = PlaythroughControlsTest::Probes();
        // Object 600 is the menu's "LevelPages" scroll view.
        probes.push_back(BundleProbe{"FrameAllocationProbe", "Menu.json", kMenuAllocations, "viewObject", 600});
        return probes;
    }
    // The frames counted are the menu's own.
    bool ChecksTextOverlaps() const override { return false; }

    // The first number after the frame in each of the probe's lines of the word, by frame.
    template <class T>
    static std::map<int, T> ValuesByFrame(const std::string& output, const char* word)
    {
        std::map<int, T> values;
        for (const std::string& text : ProbeLines(output, kMenuAllocations, word))
        {
            std::istringstream fields(text);
            int frame = 0;
            T value{};
            if (fields >> frame >> value)
                values[frame] = value;
        }
        return values;
    }
};

// A finger down at (x, y), moved every frame in a triangle wave of kSwing
// pixels to either side, lifted at kFingerUp.
std::string HeldMovingFingerLines(float x, float y)
{
    std::string lines = TouchLine(kFingerDown, "begin", x, y) + "\n";
    constexpr int kStepsPerSwing = 4;
    for (int frame = kFingerDown + 1; frame < kFingerUp; ++frame)
    {
        const int phase = (frame - kFingerDown) % (4 * kStepsPerSwing);
        const int steps = phase <= kStepsPerSwing ? phase : phase <= 3 * kStepsPerSwing ? 2 * kStepsPerSwing - phase : phase - 4 * kStepsPerSwing;
        lines += TouchLine(frame, "move", x + kSwing * float(steps) / float(kStepsPerSwing), y) + "\n";
    }
    return lines + TouchLine(kFingerUp, "end", x, y) + "\n";
}

// A point of the control, kSwing clear of its sides, that no other active
// graphic covers; (-1, -1) when there is none.
std::pair<float, float> FreePointOf(const std::vector<ControlRect>& controls, const ControlRect& target)
{
    for (float y = target.y0 + 10.0f; y < target.y1 - 10.0f; y += 10.0f)
        for (float x = target.x0 + kSwing + 10.0f; x < target.x1 - kSwing - 10.0f; x += 10.0f)
        {
            bool covered = false;
            for (const ControlRect& control : controls)
                covered = covered || (&control != &target && control.active && control.graphicClass != "-" && control.Contains(x, y));
            if (!covered)
                return {x, y};
        }
    return {-1.0f, -1.0f};
}

TEST_F(PlaythroughAllocationTest, MenuFrameAllocationsAreNoneWhenIdleAndWithAHeldMovingFingerAfterWarmUp)
{
    // Where the level pages lie once the language is chosen.
    const PlaythroughRun survey = Play({"--seed", "1", "--frames", "40", "--input", WriteScript("english.txt", kEnglishClick)}, FreshDataHome());
    ExpectCleanRun(survey);
    const std::vector<ControlRect> menu = ControlsPrintedBy(survey.child.output, kMenuControls, "control-at-quit");
    const ControlRect* viewport = FindControl(menu, kLevelPagesViewportPath);
    ASSERT_TRUE(viewport && viewport->active) << survey.child.output;

    const std::pair<float, float> at = FreePointOf(menu, *viewport);
    ASSERT_GE(at.first, 0.0f) << "a point of the viewport that no other graphic covers";
    const std::string script = std::string(kEnglishClick) + HeldMovingFingerLines(at.first, at.second);
    const PlaythroughRun run =
        Play({"--seed", "1", "--frames", std::to_string(kFingerUp + 10), "--input", WriteScript("held.txt", script)}, FreshDataHome());
    ExpectCleanRun(run);
    const std::map<int, uint64_t> counts = ValuesByFrame<uint64_t>(run.child.output, "allocations");
    struct Span
    {
        const char* what;
        int from, to;
    };
    for (const Span& span : {Span{"idle", kIdleFrom, kIdleTo}, Span{"held moving finger", kMovingFrom, kFingerUp}})
    {
        std::string allocating; // "FRAME:COUNT" of each frame that allocated
        for (int frame = span.from; frame < span.to; ++frame)
        {
            const auto count = counts.find(frame);
            ASSERT_NE(count, counts.end()) << "no count for frame " << frame << "\n" << run.child.output;
            if (count->second != 0)
                allocating += " " + std::to_string(frame) + ":" + std::to_string(count->second);
        }
        EXPECT_EQ(allocating, "") << span.what << " frames allocated managed objects";
    }

    // The finger dragged the pages to and fro: the content followed it.
    const std::map<int, float> contentX = ValuesByFrame<float>(run.child.output, "scroll");
    float least = INFINITY, most = -INFINITY;
    for (int frame = kMovingFrom; frame < kFingerUp; ++frame)
        if (const auto x = contentX.find(frame); x != contentX.end())
        {
            least = std::min(least, x->second);
            most = std::max(most, x->second);
        }
    EXPECT_GT(most - least, kSwing) << "the held finger did not drag the level pages";
}
} // namespace
