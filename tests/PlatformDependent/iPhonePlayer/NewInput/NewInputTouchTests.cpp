#include <cmath>
#include <map>
#include "tests/PlatformDependent/iPhonePlayer/NewInput/NewInputTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace NewInputTests
{
namespace
{
class NewInputTouchTest : public NewInputTest
{
protected:
    void TearDown() override
    {
        for (auto& [id, touch] : m_Fingers)
            touch->Release();
        m_Fingers.clear();
        NewInputTest::TearDown();
    }
    void Send(int id, int32_t phase, double x = 10.0, double y = 20.0)
    {
        ShellTouch*& touch = m_Fingers[id];
        if (!touch)
            touch = ShellTouch::Create(&m_View, {x, y}, 1.0);
        if (phase != kShellTouchBegan)
            touch->Update(phase, {x, y}, 1.0);
        ShellTouchSet changed;
        changed.Add(touch);
        HandleNewInputTouches(*GetNewInputBackend(), changed);
    }
    std::map<int, ShellTouch*> m_Fingers;
};

struct SentTouch
{
    int32_t id;
    uint8_t phase;
};

std::vector<SentTouch> SentTouches(const std::vector<std::vector<uint8_t>>& records)
{
    std::vector<SentTouch> touches;
    for (const auto& record : records)
        touches.push_back({ReadNewInputField<int32_t>(record, 24), record[56]});
    return touches;
}
} // namespace

TEST_F(NewInputTouchTest, FingersGetFreshIdsAndPhaseCodes)
{
    Start();
    Take();
    Send(1, kShellTouchBegan);
    Send(2, kShellTouchBegan);
    Send(1, kShellTouchStationary);
    Send(2, kShellTouchMoved);
    Send(1, kShellTouchEnded);
    Send(2, kShellTouchCancelled);
    Send(3, kShellTouchBegan);
    // A finger first seen moving begins with an id of its own.
    ShellTouch* unseen = ShellTouch::Create(&m_View, {5, 5}, 1.0);
    m_Fingers[4] = unseen;
    Send(4, kShellTouchMoved);
    const auto touches = SentTouches(Take());
    const SentTouch expected[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 4}, {3, 1}, {4, 1}};
    ASSERT_EQ(touches.size(), std::size(expected));
    for (size_t i = 0; i < touches.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(touches[i].id, expected[i].id);
        EXPECT_EQ(touches[i].phase, expected[i].phase);
    }
}

TEST_F(NewInputTouchTest, RecordCarriesPositionPressureAndDevice)
{
    NewInputBackend& backend = Start();
    Take();
    Send(1, kShellTouchBegan, 0.0, 0.0);
    const auto records = Take();
    ASSERT_EQ(records.size(), 1u);
    const auto& record = records[0];
    EXPECT_EQ(record.size(), 60u);
    EXPECT_EQ(ReadNewInputField<uint32_t>(record, 0), kInputEventState);
    EXPECT_EQ(ReadNewInputField<uint16_t>(record, 6), backend.touchscreenDeviceId);
    EXPECT_EQ(ReadNewInputField<uint32_t>(record, 20), MakeInputFourCC("TOUC"));
    // The top-left corner of the view is the top of a bottom-left-origin screen.
    EXPECT_EQ(ReadNewInputField<float>(record, 28), 0.0f);
    EXPECT_EQ(ReadNewInputField<float>(record, 32), 960.0f);
    EXPECT_EQ(ReadNewInputField<float>(record, 44), 1.0f);
    EXPECT_EQ(record[59], 0);
}

TEST_F(NewInputTouchTest, InconsistentTouchesAreReportedAndSkipped)
{
    Start();
    Take();
    ScopedLogCapture log;
    Send(1, kShellTouchBegan);
    Send(1, kShellTouchBegan);
    Send(2, kShellTouchEnded);
    Send(3, kShellTouchCancelled);
    Send(4, 7);
    EXPECT_EQ(Take().size(), 1u);
    const std::vector<std::string> messages = {"Touch was already allocated", "Touch was already deallocated",
                                               "Touch was already deallocated", "Unknown touch event: 7"};
    ASSERT_EQ(log.Count(), messages.size());
    for (size_t i = 0; i < messages.size(); ++i)
    {
        EXPECT_EQ(log.Entry(i).message, messages[i]);
        EXPECT_EQ(log.Entry(i).file, "PlatformDependent/iPhonePlayer/NewInput/NewInputTouch");
    }
}
// A pen lifting through its phases: each event carries the whole pen; an
// unknown phase is reported and keeps the tip's bit; a stylus is never a finger.
TEST_F(NewInputTouchTest, StylusTouchesAreThePensStateAndNeverFingers)
{
    NewInputBackend& backend = Start();
    RegisterNewInputPen(backend);
    Take();
    ShellTouch* pen = ShellTouch::Create(&m_View, {0.0, 0.0}, 1.0);
    m_Fingers[1] = pen;
    // Force 2 of 4, leaning 60 degrees from the surface toward a quarter turn.
    pen->SetStylus(2.0, 4.0, M_PI / 2.0, M_PI / 3.0);
    Send(1, kShellTouchBegan, 0.0, 0.0);
    ScopedLogCapture log;
    Send(1, 7, 160.0, 240.0);
    Send(1, kShellTouchEnded, 160.0, 240.0);
    const auto records = Take();
    ASSERT_EQ(records.size(), 3u);
    const uint16_t tipBits[] = {1, 1, 0};
    for (size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto& record = records[i];
        EXPECT_EQ(record.size(), 60u);
        EXPECT_EQ(ReadNewInputField<uint16_t>(record, 6), backend.penDeviceId);
        EXPECT_EQ(ReadNewInputField<uint32_t>(record, 20), MakeInputFourCC("PEN "));
        EXPECT_EQ(ReadNewInputField<float>(record, 24), i == 0 ? 0.0f : 320.0f);
        EXPECT_EQ(ReadNewInputField<float>(record, 28), i == 0 ? 960.0f : 480.0f);
        EXPECT_NEAR(ReadNewInputField<float>(record, 40), 0.0f, 1e-6f);
        EXPECT_NEAR(ReadNewInputField<float>(record, 44), 0.5f, 1e-6f);
        EXPECT_EQ(ReadNewInputField<float>(record, 48), 0.5f);
        EXPECT_EQ(ReadNewInputField<uint16_t>(record, 56), tipBits[i]);
    }
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Unknown stylus event: 7");
    EXPECT_EQ(log.Entry(0).file, "PlatformDependent/iPhonePlayer/NewInput/NewInputStylus");
}

TEST_F(NewInputTouchTest, WithoutARegisteredPenAStylusSendsNothing)
{
    Start();
    Take();
    ShellTouch* pen = ShellTouch::Create(&m_View, {0.0, 0.0}, 1.0);
    m_Fingers[1] = pen;
    pen->SetStylus(1.0, 1.0, 0.0, 0.0);
    Send(1, kShellTouchBegan);
    EXPECT_TRUE(Take().empty());
}
} // namespace NewInputTests
