// The raycast kind: the hit array slots and the single provider rule.
#include "Modules/XR/Subsystems/Raycast/XRRaycastSubsystem.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "tests/Modules/XR/XRKindTestSupport.h"

namespace XRTests
{
namespace
{
// Adds nothing to the base: the hit array tests need no provider, and the registration test brings
// its own.
class XRRaycastTest : public XRKindTest<XRRaycastSubsystemDescriptor, XRRaycastSubsystem>
{
};

// Answers 0, which sets it apart from the default's 1.
int32_t TestRaycast(void*, void*)
{
    return 0;
}

TEST_F(XRRaycastTest, ResizeKeepsEarlierHitsAndZeroFillsNewOnesAndAppendReturnsTheFirstNewHit)
{
    const IQuarnXRRaycast& table = KindTable<IQuarnXRRaycast>(kXRRaycastSubsystemGUID);
    XRRaycastHitArray hits(kMemVR);
    XRRaycastHit* first = table.ResizeHits(&hits, 3);
    // Hit i is filled with i + 1, so even hit 0 differs from a zero-filled one.
    for (uint8_t i = 0; i < 3; ++i)
        std::memset(first[i].bytes, i + 1, sizeof(first[i].bytes));
    first = table.ResizeHits(&hits, 5);
    ASSERT_EQ(hits.size(), 5u);
    // The last bytes must read 1, 2, 3, 0, 0. The pointer was fetched again because growing may
    // move the array.
    for (uint8_t i = 0; i < 5; ++i)
        EXPECT_EQ(first[i].bytes[55], i < 3 ? i + 1 : 0) << int(i);
    first = table.ResizeHits(&hits, 2);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(first[1].bytes[0], 2);

    table.ResizeHits(&hits, 3);
    XRRaycastHit* appended = table.AppendHits(&hits, 2);
    EXPECT_EQ(hits.size(), 5u);
    // Three hits were there, so the new ones are 3 and 4 and the caller writes from data() + 3.
    EXPECT_EQ(appended, hits.data() + 3);
    EXPECT_EQ(appended[1].bytes[10], 0);
    EXPECT_EQ(table.ResizeHits(nullptr, 1), nullptr);
    EXPECT_EQ(table.AppendHits(nullptr, 1), nullptr);
}

TEST_F(XRRaycastTest, ANullRaycastFunctionAnswers2AndKeepsTheDefault)
{
    const IQuarnXRRaycast& table = KindTable<IQuarnXRRaycast>(kXRRaycastSubsystemGUID);
    int user = 0;
    const QuarnXRRaycastProvider given{&user, &TestRaycast};
    const QuarnXRRaycastProvider missing{&user, nullptr};
    EXPECT_EQ(table.RegisterRaycastProvider(nullptr, &given), 2);
    EXPECT_EQ(table.RegisterRaycastProvider(m_Instance, &given), 0);
    EXPECT_EQ(m_Instance->GetProvider().userData, &user);
    // A refusal on a valid instance also throws away the provider accepted just before.
    EXPECT_EQ(table.RegisterRaycastProvider(m_Instance, &missing), 2);
    EXPECT_EQ(m_Instance->GetProvider().userData, nullptr);
    EXPECT_EQ(m_Instance->GetProvider().Raycast(m_Instance, nullptr), 1) << "the default answers";
}
} // namespace
} // namespace XRTests
