// Fingers dragging the game's controls where the running player lays them
// out: level 1 played with the power slider's handle dragged to the track's
// end in place of the slide verb, the picture of a slider dragged part of
// the way, and a swipe across the menu's level pages that the page scroller
// turns into the next page while the scroll view's inertia carries the
// flick on after the lift.
#include <algorithm>
#include <cmath>
#include <sstream>
#include "tests/Support/PNGReader.h"
#include "tests/game/Playthroughs/PlaythroughScriptSupport.h"

namespace
{
constexpr const char* kHandlePath = "Canvas/PowerSliderObject/HandleSlideArea/Handle";
constexpr const char* kTrackPath = "Canvas/PowerSliderObject/Background";
constexpr const char* kFillPath = "Canvas/PowerSliderObject/FillArea/Fill";
constexpr const char* kViewportPath = "Canvas/StartShownPanel/LevelPages/Viewport";
// The frame of the last intro panel's resume in level1.txt.
constexpr int kResumeFrame = 30;

// Layout coordinates grow upwards while picture rows count from the top, so y is flipped: at
// height 720, y = 0.4 reads row 719. The colour's three floats are scaled from 0..1 to 0..255 and
// may differ by 2 a channel; alpha is not compared. The point must lie inside the picture.
bool ShowsColour(const PNGPicture& picture, float x, float y, const float* colour)
{
    const uint8_t* pixel = picture.Pixel(uint32_t(x), picture.height - 1 - uint32_t(y));
    for (int channel = 0; channel < 3; ++channel)
        if (std::abs(int(pixel[channel]) - int(std::lround(colour[channel] * 255.0f))) > 2)
            return false;
    return true;
}

// One "scroll" line of the scroll view probe.
struct ScrollSample
{
    // The fields stand in the order in which ScrollSamples reads them from the line.
    int frame = 0;
    float x = 0.0f, y = 0.0f, vx = 0.0f, vy = 0.0f;
    int page = 0;
};

class PlaythroughDragTest : public PlaythroughControlsTest
{
protected:
    // The same name registers the probe in Probes and picks its lines out of the output in
    // ScrollSamples, so the two must stay in step.
    static constexpr const char* kMenuScroll = "MenuScroll";

    std::vector<BundleProbe> Probes() const override
    {
        // Extends the base class's list instead of replacing it, so the probes it asks for stay in
        // the run.
        std::vector<BundleProbe> probes = PlaythroughControlsTest::Probes();
        // Object 600 is the menu's "LevelPages" scroll view.
        probes.push_back(BundleProbe{"ScrollViewProbe", "Menu.json", kMenuScroll, "viewObject", 600});
        return probes;
    }

    // The plant's controls as laid out once level1.txt has resumed its panels.
    std::vector<ControlRect> PlantLayout()
    {
        // With the slides taken out, the sliders are laid out where the level starts them, which
        // is where a drag has to pick up the handle.
        const std::string clicks = WithoutVerb(ReadWholeFile(Script("level1.txt")), "slide");
        std::string head;
        std::istringstream in(clicks);
        // Keeps the script up to and including frame 30. atoi reads the frame number that leads a
        // line and stops at the first other character.
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#' && std::atoi(line.c_str()) <= kResumeFrame)
                head += line + "\n";
        // Frames count from 0, so 31 of them are needed for the clicks of frame 30 to be played
        // before the layout is printed at quit.
        const PlaythroughRun run = Play({"--seed", "1", "--frames", std::to_string(kResumeFrame + 1), "--input", WriteScript("head.txt", head)},
                                        FreshDataHome());
        ExpectCleanRun(run);
        return ControlsPrintedBy(run.child.output, kPlantControls, "control-at-quit");
    }

    static std::vector<ScrollSample> ScrollSamples(const std::string& output)
    {
        std::vector<ScrollSample> samples;
        for (const std::string& text : ProbeLines(output, kMenuScroll, "scroll"))
        {
            // The stream is tested once after the last field, since a failed extraction makes the
            // later ones fail too. A line that is cut short or malformed is dropped without
            // failing the test, so callers check that samples remain.
            std::istringstream fields(text);
            ScrollSample sample;
            fields >> sample.frame >> sample.x >> sample.y >> sample.vx >> sample.vy >> sample.page;
            if (fields)
                samples.push_back(sample);
        }
        return samples;
    }
};

// Plays the level twice with the same seed, by slide and by drag, and holds the drag to the
// slide's outcome. The layout comes from a separate shorter run, because the finger's coordinates
// must be known before the script is written.
TEST_F(PlaythroughDragTest, SliderDragOfThePowerHandleToTheTracksEndPlaysLevelOneAsItsSlideDoes)
{
    const std::vector<ControlRect> plant = PlantLayout();
    // PlantLayout returns a value and so cannot use fatal assertions itself; a failure inside it
    // has to stop the test here.
    ASSERT_FALSE(HasFailure());
    const ControlRect* handle = FindControl(plant, kHandlePath);
    const ControlRect* track = FindControl(plant, kTrackPath);
    ASSERT_TRUE(handle && track) << "the power slider's handle and track";
    ASSERT_LT(handle->CentreX(), track->CentreX()) << "level 1 starts with the power at 0";

    // The finger takes the handle before the panels are resumed and leaves it past the track's end.
    const std::string drag = DragLines(kResumeFrame - 3, handle->CentreX(), handle->CentreY(), track->x1 + 20.0f, handle->CentreY(), 2);
    // Just the power slider's slide is replaced; slides of other controls stay in the script. The
    // finger goes down at frame 27, moves at 28 and 29 and lifts at 30, the frame of the resume.
    const std::string script = MergedScripts(WithoutVerb(ReadWholeFile(Script("level1.txt")), "slide", "Canvas/PowerSliderObject"), drag);
    const PlaythroughRun slid = Play({"--seed", "1", "--input", Script("level1.txt")}, FreshDataHome());
    const PlaythroughRun dragged = Play({"--seed", "1", "--input", WriteScript("level1-drag.txt", script)}, FreshDataHome());
    ExpectCleanRun(dragged);
    const auto overload = [](const PlaythroughFrame& f) { return f.overloaded != 0; };
    const PlaythroughFrame* slidOverload = slid.First(overload);
    const PlaythroughFrame* draggedOverload = dragged.First(overload);
    ASSERT_NE(slidOverload, nullptr);
    ASSERT_NE(draggedOverload, nullptr) << script << dragged.child.output;
    // The overload may shift by a few frames between the two ways of moving the slider, while the
    // frame of full power below must match exactly.
    EXPECT_LE(std::abs(draggedOverload->frame - slidOverload->frame), 5);
    // The exact comparison holds when the slider has reached its upper end; a drag that stopped a
    // little short would not pass. The 20 pixels past the track's end take the finger beyond that
    // point.
    const auto fullPower = [](const PlaythroughFrame& f) { return f.power == 1.0f; };
    ASSERT_NE(dragged.First(fullPower), nullptr) << "the drag takes the power to 1";
    EXPECT_EQ(dragged.First(fullPower)->frame, slid.First(fullPower)->frame);
    EXPECT_EQ(dragged.storedHighest, 2) << "the tutorial is won";
}

TEST_F(PlaythroughDragTest, SliderDragPartOfTheWayShowsTheFillLeftOfTheHandleAndTheTrackRightOfIt)
{
    const std::vector<ControlRect> plant = PlantLayout();
    ASSERT_FALSE(HasFailure());
    const ControlRect* handle = FindControl(plant, kHandlePath);
    const ControlRect* track = FindControl(plant, kTrackPath);
    ASSERT_TRUE(handle && track);
    // The distance is 0.4 of the track's width, 80 pixels on a track of 200. It is not a power of
    // 0.4, so the checks below compare positions and not the power value.
    const float to = handle->CentreX() + 0.4f * (track->x1 - track->x0);
    const std::string script =
        MergedScripts(WithoutVerb(ReadWholeFile(Script("level1.txt")), "slide", "Canvas/PowerSliderObject"),
                      DragLines(kResumeFrame + 2, handle->CentreX(), handle->CentreY(), to, handle->CentreY(), 3));
    const std::string picture = m_Root + "/slider.png";
    // The drag runs from frame 32 to its lift at 36, so the picture at 40 shows the slider at
    // rest. The run ends right after that frame, which lets the layout printed at quit describe
    // the same picture.
    const int pictureFrame = kResumeFrame + 10;
    const PlaythroughRun run = Play({"--seed", "1", "--frames", std::to_string(pictureFrame + 1), "--input", WriteScript("part.txt", script),
                                     "--screenshot-at", std::to_string(pictureFrame), picture},
                                    FreshDataHome());
    ExpectCleanRun(run);
    const std::vector<ControlRect> after = ControlsPrintedBy(run.child.output, kPlantControls, "control-at-quit");
    const ControlRect* movedHandle = FindControl(after, kHandlePath);
    const ControlRect* fill = FindControl(after, kFillPath);
    ASSERT_TRUE(movedHandle && fill);
    EXPECT_NEAR(movedHandle->CentreX(), to, 1.0f) << "the handle stayed under the finger";
    // The fill reaches under the handle to its centre, so its last part is hidden in the picture.
    EXPECT_NEAR(fill->x1, movedHandle->CentreX(), 0.5f) << "the fill ends at the handle";

    PNGPicture shot;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(picture, shot, error)) << error;
    const float y = track->CentreY();
    // Samples quarter points of the stretches on both sides of the handle, leaving out what it
    // covers. With the fill from 100 and the handle from 180 to 200 on a track ending at 300, the
    // points are 120, 140, 160 and 225, 250, 275.
    for (float u : {0.25f, 0.5f, 0.75f})
    {
        const float left = fill->x0 + u * (movedHandle->x0 - fill->x0);
        const float right = movedHandle->x1 + u * (track->x1 - movedHandle->x1);
        EXPECT_TRUE(ShowsColour(shot, left, y, fill->color)) << "fill at " << left;
        EXPECT_TRUE(ShowsColour(shot, right, y, track->color)) << "track at " << right;
    }
    EXPECT_TRUE(ShowsColour(shot, movedHandle->CentreX(), y, movedHandle->color)) << "the handle";
}

// A first run without input gives the layout and the resting scroll position; the second swipes at
// coordinates taken from it. Both start from the same seed and stored data, so the positions carry
// over.
TEST_F(PlaythroughDragTest, PageSwipeAcrossTheLevelPagesTurnsOnePageTheIndicatorsFollowAndInertiaCarriesTheFlickOn)
{
    // Where the pages are laid out, and a row across the viewport that no other graphic covers.
    const PlaythroughRun survey = Play({"--seed", "1", "--frames", "13"}, FreshDataHome(0, "English"));
    ExpectCleanRun(survey);
    const std::vector<ControlRect> menu = ControlsPrintedBy(survey.child.output, kMenuControls, "control-at-quit");
    const ControlRect* viewport = FindControl(menu, kViewportPath);
    ASSERT_NE(viewport, nullptr);
    const auto freeOfOthers = [&](float x, float y) {
        // The viewport is excluded by address, so the pointer must refer to the element of menu
        // and not to a copy. Inactive controls and those with graphicClass "-" do not block a
        // point.
        for (const ControlRect& control : menu)
            if (control.active && control.graphicClass != "-" && &control != viewport && control.Contains(x, y))
                return false;
        return viewport->Contains(x, y);
    };
    const float x0 = viewport->x1 - 30.0f, x1 = x0 - 240.0f;
    float row = -1.0f;
    // Searches upwards from the viewport's lower edge in steps of 5 and stops at the first free
    // row; row stays at -1 when there is none.
    for (float y = viewport->y0 + 5.0f; y < viewport->y1 - 5.0f && row < 0.0f; y += 5.0f)
    {
        bool free = true;
        for (float x = x1; x <= x0 && free; x += 10.0f)
            free = freeOfOthers(x, y);
        if (free)
            row = y;
    }
    ASSERT_GE(row, 0.0f) << "a free row across the viewport";
    const std::vector<ScrollSample> before = ScrollSamples(survey.child.output);
    ASSERT_FALSE(before.empty());
    // Later positions are measured from this resting x, which need not be 0.
    const float firstPage = before.back().x;
    EXPECT_EQ(before.back().page, 0);

    // A quick swipe to the left: a finger down at frame 20, four moves of 60 pixels, lifted at 25.
    constexpr int kDown = 20, kLift = 25, kPictureFrame = 150;
    const std::string picture = m_Root + "/pages.png";
    // The picture is taken 125 frames after the lift, which leaves the page time to settle before
    // both the picture and the layout at quit.
    const PlaythroughRun run = Play({"--seed", "1", "--frames", std::to_string(kPictureFrame + 1), "--input",
                                     WriteScript("swipe.txt", DragLines(kDown, x0, row, x1, row, 4)), "--screenshot-at",
                                     std::to_string(kPictureFrame), picture},
                                    FreshDataHome(0, "English"));
    ExpectCleanRun(run);
    const std::vector<ScrollSample> samples = ScrollSamples(run.child.output);
    ASSERT_FALSE(samples.empty());
    const auto at = [&](int frame) -> const ScrollSample* {
        // Returns null for a frame without a scroll line, so the frames used below are asserted
        // first. The pointers refer into samples, which must not change while they are in use.
        for (const ScrollSample& sample : samples)
            if (sample.frame == frame)
                return &sample;
        return nullptr;
    };
    const ScrollSample* lifted = at(kLift);
    const ScrollSample* end = &samples.back();
    ASSERT_TRUE(lifted && at(kLift + 1) && at(kLift + 2) && at(kLift + 3));
    // Content x falls as the pages move left. The bound is well below the finger's 240 pixels, so
    // it shows that the drag took hold without fixing the exact distance.
    EXPECT_LT(lifted->x, firstPage - 100.0f) << "the drag moved the pages";

    // After the lift the velocity of the drag runs on, decaying to 13.5 % a second, and the content with it.
    const float keptPerFrame = std::pow(0.135f, 1.0f / 30.0f);
    EXPECT_LT(at(kLift + 1)->vx, -300.0f) << "a flick to the left";
    // At 30 frames a second each frame keeps 0.135^(1/30), about 0.935 of the velocity: -1000
    // would become -935 and then -875. The loop compares frame 27 with 26 and 28 with 27, before
    // the snap stops the motion.
    for (int frame = kLift + 1; frame < kLift + 3; ++frame)
        EXPECT_NEAR(at(frame + 1)->vx / at(frame)->vx, keptPerFrame, 1e-3f) << frame;
    EXPECT_LT(at(kLift + 3)->x, lifted->x) << "the content runs on after the lift";

    // The page scroller steps one page and snaps there, stopping the inertia.
    EXPECT_EQ(at(kLift + 1)->page, 1);
    // The page number has already turned in the frame after the lift, while the content is still
    // moving; the position and velocity are held to their final values in the last sample.
    EXPECT_EQ(end->page, 1);
    EXPECT_NEAR(end->x, firstPage - 1000.0f, 0.01f) << "one page width on";
    EXPECT_EQ(end->vx, 0.0f);

    // The second indicator shows the active dot, the first the idle one.
    const std::vector<ControlRect> shown = ControlsPrintedBy(run.child.output, kMenuControls, "control-at-quit");
    // Indicators are numbered from 1 and pages from 0, so page 1 belongs to PageIndicator2.
    const ControlRect* first = FindControl(shown, "Canvas/StartShownPanel/PageIndicators/PageIndicator1");
    const ControlRect* second = FindControl(shown, "Canvas/StartShownPanel/PageIndicators/PageIndicator2");
    ASSERT_TRUE(first && second);
    PNGPicture shot;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(picture, shot, error)) << error;
    // Reads the dot's centre with the same upward-to-downward flip of y as ShowsColour.
    const uint8_t* active = shot.Pixel(uint32_t(second->CentreX()), shot.height - 1 - uint32_t(second->CentreY()));
    const uint8_t* idle = shot.Pixel(uint32_t(first->CentreX()), shot.height - 1 - uint32_t(first->CentreY()));
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(active[channel], 245, 6) << channel;
    EXPECT_LT(idle[0], 200) << "the idle dot is the grey one";
}
} // namespace
