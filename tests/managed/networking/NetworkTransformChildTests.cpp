// The child transform component: finding its root and index, its dirty
// check, client steering and the server's handling of type 16.
#include <cmath>
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/networking/NetworkTransformChild.h"
#include "managed/networking/ReplicationServer.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace NetworkingTests;
using QuarnEngine::Quaternion;
using QuarnEngine::Vector3;

namespace
{
struct ChildUnderTest : Net::NetworkTransformChild {};
struct RootUnderTest : Net::NetworkTransform {};
} // namespace

KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "ChildUnderTest", ChildUnderTest, Net::NetworkTransformChild)
    kx.Flags(kKavexClassPublic);
    kx.Method<&Net::NetworkTransformChild::ctor>(".ctor");
KX_END()
KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "RootUnderTest", RootUnderTest, Net::NetworkTransform)
    kx.Flags(kKavexClassPublic);
    kx.Method<&Net::NetworkTransform::ctor>(".ctor");
KX_END()

namespace
{
QuarnEngine::TransformApi* TransformOf(KavexObject* component)
{
    static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::Component*)> site(&gKavexClassSlot<QuarnEngine::Component>,
                                                                                             "get_transform", 0);
    return static_cast<QuarnEngine::TransformApi*>(site(static_cast<QuarnEngine::Component*>(component)));
}

// One root object carries a root transform and two child components. The limbs they steer are
// separate objects parented to it.
class NetworkTransformChildTest : public ReplicationServerTest
{
protected:
    void SetUp() override
    {
        ReplicationServerTest::SetUp();
        ListenWithoutHost();
        // The order fixes the indices: behaviour 0 is the root transform, and behaviours 1 and 2
        // are the children, which count among themselves as 0 and 1.
        m_Root = NewNetworked("root", {"RootUnderTest", "ChildUnderTest", "ChildUnderTest"});
        for (int32_t i = 0; i < 2; ++i)
        {
            m_Children[i] = static_cast<Net::NetworkTransformChild*>(BehaviourAt(m_Root, i + 1));
            Net::NetworkedBehaviour* limb = NewWithoutIdentity(i == 0 ? "arm" : "leg");
            // The parent has to be set before the limb becomes a target, because a target without
            // a parent is refused.
            TransformOf(limb)->set_parent(TransformOf(m_Root));
            m_Children[i]->set_target(TransformOf(limb));
        }
    }
    Net::NetworkTransformChild* Child(int32_t i) { return m_Children[i]; }
    QuarnEngine::TransformApi* TargetOf(int32_t i) { return static_cast<QuarnEngine::TransformApi*>(Child(i)->m_Target); }

    Net::NetworkIdentity* m_Root = nullptr;
    Net::NetworkTransformChild* m_Children[2] = {};
};

TEST_F(NetworkTransformChildTest, ChildrenFindTheirRootAndIndexAndAParentlessTargetIsRefused)
{
    EXPECT_EQ(Child(0)->m_ChildIndex, 0u);
    EXPECT_EQ(Child(1)->m_ChildIndex, 1u);
    EXPECT_EQ(Child(1)->m_Root, BehaviourAt(m_Root, 0));
    ScopedLogCapture capture;
    // The refused target also replaces the valid one from SetUp: the field ends up null and does
    // not keep the arm.
    Child(0)->set_target(TransformOf(NewWithoutIdentity("loose")));
    EXPECT_EQ(Child(0)->m_Target, nullptr);
    EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(NetworkTransformChildTest, ASquaredMovementBelowTheThresholdMarksNothing)
{
    Net::ReplicationServer::SpawnObject(GameObjectOf(m_Root));
    Net::NetworkTransformChild* child = Child(0);
    // The threshold is held against the squared distance: 0.02 * 0.02 = 0.0004 is too little to
    // mark anything.
    TargetOf(0)->set_localPosition(Vector3(0.02f, 0, 0));
    child->ServerFixedStep();
    EXPECT_EQ(child->get_dirtyBits(), 0u);
    // The position is absolute, so the limb is now 0.05 from its start, and 0.05 * 0.05 = 0.0025
    // is enough.
    TargetOf(0)->set_localPosition(Vector3(0.05f, 0, 0));
    child->ServerFixedStep();
    EXPECT_EQ(child->get_dirtyBits(), 1u);
}

TEST_F(NetworkTransformChildTest, InterpolationOneJumpsAndOneHalfHalvesTheGapEachStep)
{
    Net::ReplicationServer::SpawnObject(GameObjectOf(m_Root));
    // Control is taken away so that the client step steers the limb instead of leaving it to a
    // local controller.
    m_Root->m_HasControl = false;
    for (float factor : {1.0f, 0.5f})
    {
        Net::NetworkTransformChild* child = Child(0);
        TargetOf(0)->set_localPosition(Vector3(0, 0, 0));
        child->m_InterpolateMovement = factor;
        child->m_TargetSyncPosition = Vector3(4, 0, 0);
        child->m_TargetSyncRotation3D = Quaternion(0, 0, 0, 1);
        // The target position, its rotation and this time are set by hand, as if a state had
        // arrived from the server.
        child->m_LastClientSyncTime = 1;
        child->ClientFixedStep();
        // The first step covers the given share of the gap of 4: all of it for 1, and 2 units for
        // 0.5.
        EXPECT_NEAR(TargetOf(0)->get_localPosition().x, 4 * factor, 1e-4) << factor;
        child->ClientFixedStep();
        // With 0.5 the remaining gap of 2 is halved again, giving 2 + 1 = 3. With 1 the limb is
        // already at 4 and stays there.
        EXPECT_NEAR(TargetOf(0)->get_localPosition().x, factor == 1 ? 4 : 3, 1e-4) << factor;
    }
}

TEST_F(NetworkTransformChildTest, TheServerMovesTheNamedChildAndRefusesAnIndexEqualToTheCount)
{
    m_Root->m_OwnerAuthority = true;
    Net::ReplicationServer::SpawnObject(GameObjectOf(m_Root));
    Net::PeerConnection* owner = StoredConnection(1, true);
    m_Root->SetAuthorityOwner(owner);
    // Builds a client's message by hand. The order has to be what the handler reads: object id,
    // child index, position, rotation.
    const auto receive = [&](uint32_t index, Vector3 position = Vector3(0, 2, 0), Quaternion rotation = Quaternion(0, 0, 0, 1)) {
        Net::MessageWriter* writer = Net::MessageWriter::New();
        writer->WriteInstanceId(m_Root->m_ObjectId);
        writer->WriteVarUInt32(index);
        writer->WriteVector3(position);
        Net::NetworkTransform::EncodeRotation(writer, rotation, Net::RotationAxes::XYZ, Net::AngleEncoding::Float);
        auto* message = static_cast<Net::ReceivedMessage*>(KavexObjectNew(gKavexClassSlot<Net::ReceivedMessage>));
        message->conn = owner;
        message->reader = Net::MessageReader::New(writer->CopyBytes());
        Net::NetworkTransformChild::ReceiveClientChildTransform(message);
    };
    ScopedLogCapture capture;
    // Two children make 0 and 1 the valid indices, so 2 is the first one past the end.
    receive(2);
    EXPECT_EQ(capture.Count(), 1u);
    receive(1);
    EXPECT_TRUE(TargetOf(1)->get_localPosition() == Vector3(0, 2, 0));
    // Only the child named by the index moves; its sibling keeps its place.
    EXPECT_TRUE(TargetOf(0)->get_localPosition() == Vector3(0, 0, 0));

    // A non-finite position or rotation moves nothing and is reported.
    receive(0, Vector3(std::nanf(""), 0, 0));
    // The position is finite here, yet the limb stays at the origin: a bad rotation discards the
    // whole update.
    receive(0, Vector3(0, 1, 0), Quaternion(0, INFINITY, 0, 1));
    EXPECT_TRUE(TargetOf(0)->get_localPosition() == Vector3(0, 0, 0));
    EXPECT_EQ(capture.CountContaining("non-finite"), 2u);
}
} // namespace
