// The words a collider writes on its shape: notification bits by the
// collision messages its scripts handle, the layer rewrite, the kind bits,
// the address halves and the trigger flags.
#include <gtest/gtest.h>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/ColliderFilterWords.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace ColliderFilterWordsTests
{
// Feeds fixed inputs to the functions that build a shape's filter words and flags and compares the
// results bit by bit; no shape is made. The low byte of word0 is the layer, with the notification
// bits above it. The collider's address is split over word1 and word3, and word2 of the query data
// holds the kind.
class ColliderFilterWordsTest : public ObjectModelTest
{
protected:
    static uint32_t Bit(const MessageIdentifier& message) { return 1u << message.GetMessageID(); }
};

// Handling enter or exit gives 0x21400. Stay adds 0x800 and brings the other bits along even when
// handled alone, while OnTriggerStay adds nothing.
TEST_F(ColliderFilterWordsTest, NotificationBitsFollowTheCollisionMessagesHandled)
{
    // Bit shifts a 32-bit one, which is undefined for a shift of 32 or more.
    ASSERT_LT(kOnCollisionStay.GetMessageID(), 32);
    struct Case
    {
        uint32_t mask;
        uint32_t bits;
    } cases[] = {
        {0, 0},
        {Bit(kOnCollisionEnter), 0x21400},
        {Bit(kOnCollisionExit), 0x21400},
        {Bit(kOnCollisionEnter) | Bit(kOnCollisionStay), 0x21C00},
        {Bit(kOnCollisionStay), 0x21C00},
        {Bit(kOnTriggerStay), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeContactNotificationBits(c.mask), c.bits) << std::hex << c.mask;
}

TEST_F(ColliderFilterWordsTest, ShapesCarryLayerAddressAndKindAndALayerChangeRewritesOnlyItsBits)
{
    const Collider* collider = reinterpret_cast<const Collider*>(uintptr_t{0x123456789ABCDEF0});
    const ColliderFilterWords dynamicMesh = MakeColliderFilterWords(collider, 8, 0x21C00, true, true);
    EXPECT_EQ(dynamicMesh.simulation.word0, 0x21C08u);
    EXPECT_EQ(dynamicMesh.query.word0, 0x21C08u);
    EXPECT_EQ(dynamicMesh.simulation.word1, 0x9ABCDEF0u);
    EXPECT_EQ(dynamicMesh.simulation.word3, 0x12345678u);
    EXPECT_EQ(dynamicMesh.query.word1, 0x9ABCDEF0u);
    EXPECT_EQ(dynamicMesh.query.word3, 0x12345678u);
    EXPECT_EQ(dynamicMesh.simulation.word2, 0u);
    // The first flag picks 2 over 1 and the second adds 0x20, so both together give 0x22.
    EXPECT_EQ(dynamicMesh.query.word2, 0x22u);
    EXPECT_EQ(Collider::FromFilterAddress(dynamicMesh.query), collider);
    EXPECT_EQ(MakeColliderFilterWords(collider, 3, 0, false, false).query.word2, 1u);
    EXPECT_EQ(MakeColliderFilterWords(collider, 3, 0, true, false).query.word2, 2u);

    EXPECT_EQ(ReplaceFilterLayer(0x21C08u, 31), 0x21C1Fu);
    EXPECT_EQ(ReplaceFilterLayer(0x21407u, 0), 0x21400u);
}

TEST_F(ColliderFilterWordsTest, TriggerShapesQueryAndReportButDoNotSimulate)
{
    // 0x0B is 1011 in binary and 0x0E is 1110: bit 0 is cleared, bits 1 and 2 are set and bit 3 is
    // kept.
    EXPECT_EQ(MakeTriggerShapeFlags(0x0Bu), 0x0Eu);
    EXPECT_EQ(MakeTriggerShapeFlags(0x01u), 0x06u);
}
} // namespace ColliderFilterWordsTests
