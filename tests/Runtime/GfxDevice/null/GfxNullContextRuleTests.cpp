/*
 * Drives GfxNullContextRule from the test thread and from short-lived second threads, and checks
 * who holds the context after each step and what misuse leaves behind. A violation goes into the
 * rule's own counter, into a static count shared between rules, and into the log. Reading the
 * static count through TakeUncheckedViolations resets it, so the tests that provoke a violation
 * drain it before they end.
 */
#include <gtest/gtest.h>
#include <thread>
#include "Runtime/GfxDevice/null/GfxNullContextRule.h"
#include <gtest/gtest-spi.h>
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The join ends the step before the caller looks at the rule again, so the two threads take turns
// and never overlap.
void OnOtherThread(void (*step)(GfxNullContextRule&), GfxNullContextRule& rule)
{
    std::thread other([&] { step(rule); });
    other.join();
}

TEST(GfxNullContextRule, NestedAcquiresAndHandOversKeepTheRule)
{
    ScopedLogCapture log;
    GfxNullContextRule rule;
    rule.Acquire();
    rule.Acquire();
    rule.Release();
    EXPECT_TRUE(rule.IsHeldByCurrentThread()) << "the outermost release frees it";
    rule.Release();
    EXPECT_FALSE(rule.IsHeldByCurrentThread());

    // Handed to another thread and back.
    OnOtherThread([](GfxNullContextRule& r) {
        r.Acquire();
        EXPECT_TRUE(r.IsHeldByCurrentThread());
        r.Release();
    }, rule);
    rule.Acquire();
    rule.Release();
    EXPECT_EQ(rule.GetViolationCount(), 0u);
    EXPECT_EQ(log.Count(), 0u);
}

TEST(GfxNullContextRule, UsesFromAThreadThatDoesNotHoldTheContextAreCountedAndChangeNothing)
{
    struct Case
    {
        const char* name;
        void (*step)(GfxNullContextRule&);
        const char* message;
    };
    const Case cases[] = {
        {"acquire while held", [](GfxNullContextRule& r) { r.Acquire(); },
         "GfxDevice context acquired while another thread holds it"},
        {"release while held elsewhere", [](GfxNullContextRule& r) { r.Release(); },
         "GfxDevice context released on a thread that does not hold it"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GfxNullContextRule rule;
        rule.Acquire();
        // Opened after the valid Acquire, so the one entry expected below can come only from the
        // other thread's step.
        ScopedLogCapture log;
        OnOtherThread(c.step, rule);
        EXPECT_EQ(rule.GetViolationCount(), 1u);
        EXPECT_EQ(GfxNullContextRule::TakeUncheckedViolations(), 1u);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, c.message);
        EXPECT_TRUE(rule.IsHeldByCurrentThread());
        rule.Release();
        EXPECT_FALSE(rule.IsHeldByCurrentThread());
    }

    ScopedLogCapture log;
    GfxNullContextRule unheld;
    // With no holder at all, a release is a violation too.
    unheld.Release();
    EXPECT_EQ(unheld.GetViolationCount(), 1u);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(GfxNullContextRule::TakeUncheckedViolations(), 1u);
    EXPECT_EQ(GfxNullContextRule::TakeUncheckedViolations(), 0u) << "taking resets the count";
}
TEST(GfxNullContextRule, ATestThatLeavesAViolationFails)
{
    ScopedLogCapture log;
    GfxNullContextRule rule;
    rule.Release();
    // The check takes the count as it reports it, which is why the same call passes on the next
    // line.
    EXPECT_NONFATAL_FAILURE(ExpectNoGfxContextViolationsLeft(), "1 graphics context violation");
    ExpectNoGfxContextViolationsLeft();
}
} // namespace
