// The package's destroys: in the running game an immediate destroy waits for
// the frame's end, and a missing object is ignored.
#include "managed/ui/controls/Misc.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

using MiscTest = UITest;

TEST_F(MiscTest, AnImmediateDestroyInTheRunningGameLeavesTheObjectUntilTheFrameEnds)
{
    ::GameObject* gameObject = NewObject("Doomed");
    QuarnEngine::GameObject* managed = Managed(gameObject);
    UI::Misc::DestroyImmediate(managed);
    EXPECT_TRUE(UI::IsPresentObject(managed));
    UI::Misc::Destroy(nullptr);
    UI::Misc::DestroyImmediate(nullptr);
}
} // namespace UITests
