// The transform component's wire encodings, the state it writes and applies
// and the server's handling of an owner's transform (type 6).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/NetworkTransform.h"
#include "managed/networking/ReplicationServer.h"
#include "Modules/Physics/CharacterController.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/HandlerTestSupport.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace NetworkingTests;
using QuarnEngine::Quaternion;
using QuarnEngine::Vector3;
using Net::AngleEncoding;
using Net::RotationAxes;
using Net::SyncTarget;

namespace
{
// The component as a test's object carries it.
struct TransformUnderTest : Net::NetworkTransform {};

// Globals, because the validator is a static method and has no fixture to reach.
// OwnerTransformTest resets both before each of its tests.
int32_t gValidatorCalls = 0;
bool gValidatorAnswer = true;

struct TransformValidators : KavexObject
{
    static bool Check(KavexOut<Vector3> position, KavexOut<Vector3>, KavexOut<Quaternion>)
    {
        ++gValidatorCalls;
        // Writes through the reference, so the caller sees the changed position: (5, 6, 7) becomes
        // (5, 0, 7). This happens before the answer is given, whichever answer it is.
        position.Set(Vector3((*position).x, 0, (*position).z));
        return gValidatorAnswer;
    }
};
} // namespace

KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "TransformUnderTest", TransformUnderTest, Net::NetworkTransform)
    kx.Flags(kKavexClassPublic);
    // A subclass's constructor runs its base's.
    kx.Method<&Net::NetworkTransform::ctor>(".ctor");
KX_END()

KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "TransformValidators", TransformValidators, KavexObject)
    KX_STATIC(Check)
KX_END()

namespace
{
class NetworkTransformTest : public ReplicationServerTest
{
protected:
    // Makes a networked object with the component as its only listed behaviour and sets it to
    // synchronise the plain transform. Tests for a body, a controller or no target change the mode
    // afterwards.
    Net::NetworkTransform* NewSynced(const char* name)
    {
        Net::NetworkIdentity* identity = NewNetworked(name, {"TransformUnderTest"});
        auto* component = static_cast<Net::NetworkTransform*>(BehaviourAt(identity, 0));
        component->m_TransformSyncMode = SyncTarget::Transform;
        return component;
    }
    static QuarnEngine::TransformApi* TransformOf(Net::NetworkTransform* component)
    {
        static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::Component*)> site(&gKavexClassSlot<QuarnEngine::Component>,
                                                                                                 "get_transform", 0);
        // The cast goes up to KavexObject and down again, as the component's C++ type is not used
        // as an engine Component directly.
        return static_cast<QuarnEngine::TransformApi*>(site(static_cast<QuarnEngine::Component*>(static_cast<KavexObject*>(component))));
    }
    // Adds a native T to the component's object and lets the component find
    // it, as when the object was loaded with it.
    template <class T>
    static T* AddNative(Net::NetworkTransform* component)
    {
        auto* gameObject = static_cast<::GameObject*>(Scripting::GetCachedPtrFromScriptingWrapper(component->identity()->gameObject()));
        T* native = NewRegisteredObject<T>();
        gameObject->AddComponentInternal(native);
        // Awake is called by hand after the component is added; an earlier call could not have
        // found it.
        component->Awake();
        return native;
    }
    // Runs the callback on a fresh writer and returns a copy of the bytes it wrote, so a test can
    // compare the exact wire form. A callback that writes nothing gives an empty vector.
    static std::vector<uint8_t> Written(const std::function<void(Net::MessageWriter*)>& write)
    {
        Net::MessageWriter* writer = Net::MessageWriter::New();
        write(writer);
        const Net::ByteSegment used = writer->Segment();
        // Only the first used.count bytes are copied, because the array behind the writer can be
        // longer than what was written.
        return std::vector<uint8_t>(used.array->Data(), used.array->Data() + used.count);
    }
};

// Copying the bytes avoids reading a float from an unaligned address. There is no bounds check, so
// callers assert the size first.
float FloatAt(const std::vector<uint8_t>& bytes, size_t at)
{
    float value;
    memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST_F(NetworkTransformTest, ShortAnglesTravelAsWholeDegreesHeldToSixteenBits)
{
    struct Case
    {
        float angle;
        int16_t sent;
    };
    // The fraction is cut off towards zero, so -30.9 gives -30 and not -31. Values outside the
    // 16-bit range stop at its ends: 40000 becomes 32767 and does not wrap round.
    for (const Case& c : {Case{90.7f, 90}, Case{-30.9f, -30}, Case{40000.0f, 32767}, Case{-40000.0f, -32768}})
    {
        const std::vector<uint8_t> bytes = Written([&](Net::MessageWriter* w) { Net::NetworkTransform::EncodeAngle(w, c.angle, AngleEncoding::Short); });
        ASSERT_EQ(bytes.size(), 2u) << c.angle;
        // The low byte comes first. For -30 the bytes are 0xE2 and 0xFF, which join to 0xFFE2 and
        // read as -30 in 16 signed bits.
        EXPECT_EQ(int16_t(bytes[0] | (bytes[1] << 8)), c.sent) << c.angle;
    }
    // A rotation about Y with the Y axis alone: one i16.
    const std::vector<uint8_t> yaw = Written([](Net::MessageWriter* w) {
        Net::NetworkTransform::EncodeRotation(w, Quaternion::Euler(0, 90.7f, 0), RotationAxes::Y, AngleEncoding::Short);
    });
    EXPECT_EQ(yaw, (std::vector<uint8_t>{90, 0}));
    // An unknown encoding writes nothing at all, not even a zero in the angle's place.
    EXPECT_TRUE(Written([](Net::MessageWriter* w) { Net::NetworkTransform::EncodeAngle(w, 5, AngleEncoding(7)); }).empty());
}

TEST_F(NetworkTransformTest, TwoAxesWriteTheirAnglesInOrderAndReadTheThirdAsZero)
{
    const std::vector<uint8_t> bytes = Written([](Net::MessageWriter* w) {
        Net::NetworkTransform::EncodeRotation(w, Quaternion::Euler(10, 20, 30), RotationAxes::XZ, AngleEncoding::Float);
    });
    // Two axes at four bytes each. The 20 degrees about Y are not sent, so the reader cannot
    // recover them.
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_NEAR(FloatAt(bytes, 0), 10, 1e-3);
    EXPECT_NEAR(FloatAt(bytes, 4), 30, 1e-3);
    Net::MessageReader* reader = Net::MessageReader::New(ArrayOf(bytes));
    // The bytes name neither axes nor encoding, so the reader has to be given the same pair as the
    // writer.
    const Vector3 euler = Net::NetworkTransform::DecodeRotation(reader, RotationAxes::XZ, AngleEncoding::Float).get_eulerDegrees();
    EXPECT_NEAR(euler.x, 10, 1e-3);
    EXPECT_NEAR(euler.y, 0, 1e-3);
    EXPECT_NEAR(euler.z, 30, 1e-3);
    // Reading must use up exactly what was written, or the next field in a message would start at
    // the wrong byte.
    EXPECT_EQ(reader->Remaining(), 0);
}

// The exception is the system's own, not a missing engine class (which
// would reach the script as a null reference).
TEST_F(NetworkTransformTest, ABodyTargetWithoutItsBodyRaisesAnInvalidOperationNamingTheBody)
{
    Net::NetworkTransform* component = NewSynced("bodiless");
    // No body was added to this object, so the mode asks for something the component does not
    // have.
    component->m_TransformSyncMode = SyncTarget::Body3D;
    const Raised raised = RunManaged([&] { Written([&](Net::MessageWriter* w) { component->SerializeState(w, true); }); });
    EXPECT_EQ(raised.exception, "InvalidOperationException");
    EXPECT_NE(raised.message.find("needs a Rigidbody"), std::string::npos) << raised.message;
}

TEST_F(NetworkTransformTest, WithoutATargetOnlyTheDirtyByteIsWrittenAndNoOwnStateIsSent)
{
    Net::NetworkTransform* component = NewSynced("idle");
    component->m_TransformSyncMode = SyncTarget::None;
    component->MarkDirty(1);
    // Starts as true so that the false expected below can only come from the call.
    bool answer = true;
    // An update that is not the initial state still begins with its dirty bits, here 1, even when
    // nothing follows them and the answer is false.
    EXPECT_EQ(Written([&](Net::MessageWriter* w) { answer = component->SerializeState(w, false); }), (std::vector<uint8_t>{1}));
    EXPECT_FALSE(answer);
    // An initial state has no dirty byte, so without a target it is empty.
    EXPECT_TRUE(Written([&](Net::MessageWriter* w) { answer = component->SerializeState(w, true); }).empty());
    EXPECT_FALSE(answer);
    // The object is moved so that there is a change to send; the missing target alone must keep it
    // back.
    TransformOf(component)->set_position(Vector3(4, 0, 0));
    component->SendOwnState();
    EXPECT_EQ(SentCount(), 0u);
}

TEST_F(NetworkTransformTest, ATransformsStateRoundTripsAndADirtyByteZeroMovesNothing)
{
    Net::NetworkTransform* source = NewSynced("source");
    TransformOf(source)->set_position(Vector3(1, 2, 3));
    TransformOf(source)->set_rotation(Quaternion::Euler(0, 45, 0));
    // Without a dirty bit the written state would say that nothing changed, and there would be no
    // position to round-trip.
    source->MarkDirty(1);
    const std::vector<uint8_t> state = Written([&](Net::MessageWriter* w) { EXPECT_TRUE(source->SerializeState(w, false)); });
    // One byte of dirty bits, then three floats of position and three angles as floats: 1 + 12 +
    // 12 = 25.
    EXPECT_EQ(state.size(), 1u + 12 + 12);

    Net::NetworkTransform* copy = NewSynced("copy");
    // A lone zero is a complete update. The reader must stop after it, because no position
    // follows.
    copy->DeserializeState(Net::MessageReader::New(ArrayOf({0})), false);
    EXPECT_TRUE(TransformOf(copy)->get_position() == Vector3(0, 0, 0));
    // An empty update does not count as a sync either, so the time stays at zero.
    EXPECT_EQ(copy->m_LastClientSyncTime, 0);
    copy->DeserializeState(Net::MessageReader::New(ArrayOf(state)), false);
    EXPECT_TRUE(TransformOf(copy)->get_position() == Vector3(1, 2, 3));
    EXPECT_NEAR(TransformOf(copy)->get_rotation().get_eulerDegrees().y, 45, 1e-3);
}

// A spawned object under its owner's authority, with a second connection that owns a different
// object. Receive hands a message to the server's handler as if it came from either of them.
class OwnerTransformTest : public NetworkTransformTest
{
protected:
    void SetUp() override
    {
        NetworkTransformTest::SetUp();
        ListenWithoutHost();
        m_Component = NewSynced("avatar");
        Net::NetworkIdentity* identity = m_Component->identity();
        identity->m_OwnerAuthority = true;
        Net::ReplicationServer::SpawnObject(GameObjectOf(identity));
        m_Owner = StoredConnection(1, true);
        m_Stranger = StoredConnection(2, true);
        identity->SetAuthorityOwner(m_Owner);
        m_Stranger->AddOwned(NewNetworked("other")); // owns something, not this
        // These outlive a single test, so what one test left in them must not reach the next.
        gValidatorCalls = 0;
        gValidatorAnswer = true;
    }
    // The handler reads the fields in this order: object id, position, rotation. The sender is not
    // in the bytes; it is taken from the message's connection.
    void Receive(Net::PeerConnection* from, Vector3 position)
    {
        Net::MessageWriter* writer = Net::MessageWriter::New();
        writer->WriteInstanceId(m_Component->get_objectId());
        writer->WriteVector3(position);
        Net::NetworkTransform::EncodeRotation(writer, Quaternion::Euler(0, 10, 0), RotationAxes::XYZ, AngleEncoding::Float);
        auto* message = static_cast<Net::ReceivedMessage*>(KavexObjectNew(gKavexClassSlot<Net::ReceivedMessage>));
        message->conn = from;
        message->reader = Net::MessageReader::New(writer->CopyBytes());
        Net::NetworkTransform::ReceiveClientTransform(message);
    }
    Vector3 Position() { return TransformOf(m_Component)->get_position(); }

    Net::NetworkTransform* m_Component = nullptr;
    Net::PeerConnection* m_Owner = nullptr;
    Net::PeerConnection* m_Stranger = nullptr;
};

TEST_F(OwnerTransformTest, TheOwnersTransformMovesTheServersCopyAndAStrangersIsRefused)
{
    ScopedLogCapture capture;
    // The stranger goes first, while the object is still at the origin, so a move that got through
    // would show.
    Receive(m_Stranger, Vector3(5, 0, 0));
    EXPECT_TRUE(Position() == Vector3(0, 0, 0));
    EXPECT_EQ(capture.Count(), 1u);
    Receive(m_Owner, Vector3(5, 0, 0));
    EXPECT_TRUE(Position() == Vector3(5, 0, 0));
    // The time was zero before; an accepted update leaves its mark here.
    EXPECT_NE(m_Component->m_LastClientSyncTime, 0);
}

TEST_F(OwnerTransformTest, NonFiniteValuesAreDroppedWithAWarning)
{
    ScopedLogCapture capture;
    // The sender is the rightful owner, so these updates are dropped for their values and not for
    // who sent them.
    Receive(m_Owner, Vector3(std::nanf(""), 0, 0));
    Receive(m_Owner, Vector3(INFINITY, 0, 0));
    EXPECT_TRUE(Position() == Vector3(0, 0, 0));
    EXPECT_EQ(capture.CountContaining("non-finite"), 2u);
}

TEST_F(OwnerTransformTest, NonFiniteBodyAndControllerUpdatesAreDroppedWithAWarningBeforeTheyBecomeTheTarget)
{
    const float nan = std::nanf("");
    // One message and its outcome. The position, the velocity or the rotation is spoiled in turn,
    // and a finite case for each target shows that good updates still pass.
    struct Case
    {
        const char* name;
        SyncTarget target;
        Vector3 position;
        Vector3 velocity; // written for a body only
        float rotationY;
        bool dropped;
    };
    const Case cases[] = {
        {"body, a NaN position", SyncTarget::Body3D, Vector3(nan, 0, 0), Vector3(0, 0, 0), 10.0f, true},
        {"body, an infinite velocity", SyncTarget::Body3D, Vector3(1, 2, 3), Vector3(0, INFINITY, 0), 10.0f, true},
        {"body, a NaN rotation", SyncTarget::Body3D, Vector3(1, 2, 3), Vector3(0, 0, 0), nan, true},
        {"body, finite", SyncTarget::Body3D, Vector3(1, 2, 3), Vector3(0, 1, 0), 10.0f, false},
        {"controller, an infinite position", SyncTarget::CharacterController, Vector3(0, -INFINITY, 0), Vector3(0, 0, 0), 10.0f, true},
        {"controller, a NaN rotation", SyncTarget::CharacterController, Vector3(1, 2, 3), Vector3(0, 0, 0), nan, true},
        {"controller, finite", SyncTarget::CharacterController, Vector3(1, 2, 3), Vector3(0, 0, 0), 10.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Component->m_TransformSyncMode = c.target;
        // All cases share one component. Without the reset, the (1, 2, 3) accepted from a finite
        // case would still be there when the next case expects zero.
        m_Component->m_TargetSyncPosition = Vector3(0, 0, 0);
        Net::MessageWriter* writer = Net::MessageWriter::New();
        writer->WriteInstanceId(m_Component->get_objectId());
        writer->WriteVector3(c.position);
        if (c.target == SyncTarget::Body3D)
            Net::NetworkTransform::EncodeVelocity3D(writer, c.velocity);
        // A NaN angle is not sent through Euler; the quaternion with a NaN in it is made directly.
        const Quaternion rotation = std::isfinite(c.rotationY) ? Quaternion::Euler(0, c.rotationY, 0) : Quaternion(nan, 0, 0, 1);
        // A receiver decodes with the component's own settings, so the message is written with the
        // same ones.
        Net::NetworkTransform::EncodeRotation(writer, rotation, m_Component->m_SyncRotationAxis, m_Component->m_RotationSyncCompression);
        auto* message = static_cast<Net::ReceivedMessage*>(KavexObjectNew(gKavexClassSlot<Net::ReceivedMessage>));
        message->conn = m_Owner;
        message->reader = Net::MessageReader::New(writer->CopyBytes());
        // A new capture for each case starts its count from zero, so a warning is charged to the
        // case that caused it.
        ScopedLogCapture capture;
        Net::NetworkTransform::ReceiveClientTransform(message);
        EXPECT_EQ(capture.CountContaining("non-finite"), c.dropped ? 1u : 0u);
        // The target is checked and not the object's place, since this object has neither a body
        // nor a controller to move. A NaN that slipped through would fail too, as it equals
        // nothing.
        EXPECT_TRUE(m_Component->m_TargetSyncPosition == (c.dropped ? Vector3(0, 0, 0) : c.position));
    }
}

TEST_F(OwnerTransformTest, AValidatorMayAmendAnUpdateAndItsFalseDropsOnlyThatOne)
{
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<TransformValidators>, "Check", 3);
    // The field belongs to a managed object, so the delegate is stored through the write barrier
    // to let the collector see the reference. Its target is null because Check is static.
    KavexGCWriteBarrier(&m_Component->m_ClientMoveCallback3D,
                        static_cast<Net::MoveValidator3D*>(CorlibDelegateCreate(gKavexClassSlot<Net::MoveValidator3D>, nullptr, method)));
    gValidatorAnswer = false;
    Receive(m_Owner, Vector3(5, 6, 7));
    // Check has already changed the position when it answers false, yet nothing of the update is
    // applied.
    EXPECT_TRUE(Position() == Vector3(0, 0, 0));
    gValidatorAnswer = true;
    Receive(m_Owner, Vector3(5, 6, 7));
    // The second call shows that a refusal drops one update and leaves the validator in place.
    EXPECT_EQ(gValidatorCalls, 2);
    // The validator kept the object on the ground.
    EXPECT_TRUE(Position() == Vector3(5, 0, 7));
}
// The settings are value fields: a walk along reference fields (the unused
// asset collection of a scene load) must not take an axis setting of 7 for
// an object's address.
TEST_F(NetworkTransformTest, EveryReferenceKindFieldOfTheNetworkingClassesNamesARegisteredClass)
{
    // Any class of the networking image leads to the image, and the loop below then visits every
    // class in it.
    const KavexImage* image = KavexClassGetImage(gKavexClassSlot<Net::NetworkTransform>);
    ASSERT_NE(image, nullptr);
    std::vector<std::string> unresolved;
    int32_t fields = 0;
    for (int32_t c = 0; c < KavexImageGetClassCount(image); ++c)
    {
        KavexClass* klass = KavexImageGetClass(image, c);
        // Null starts the walk over a class's fields, and each call advances it, so it has to be
        // fresh for every class.
        void* iterator = nullptr;
        while (KavexField* field = KavexClassGetFields(klass, &iterator))
        {
            ++fields;
            const KavexType* type = KavexFieldGetType(field);
            const int32_t kind = KavexTypeGetKind(type);
            // Only class and generic kinds are held to the rule; value fields have no class to
            // follow and are just counted.
            if ((kind == kKavexTypeClass || kind == kKavexTypeGenericInstance) && !KavexTypeGetClass(type))
                unresolved.push_back(std::string(KavexClassGetName(klass)) + "." + KavexFieldGetName(field));
        }
    }
    // Guards against an empty pass: if the walk found no fields, the list of unresolved ones would
    // be empty too.
    EXPECT_GT(fields, 100);
    // Compared as a whole list, so a failure prints the name of each field concerned.
    EXPECT_EQ(unresolved, std::vector<std::string>{});
}
} // namespace

namespace
{
// The component on a 2D body of the 2D physics world.
class NetworkTransform2DTest : public NetworkTransformTest
{
protected:
    void SetUp() override
    {
        NetworkTransformTest::SetUp();
        CreatePhysicsManager2D();
        GetPhysicsManager2DPtr()->RegisterSystems();
    }
    void TearDown() override
    {
        // The systems are unregistered through the manager, so that comes before its destruction.
        GetPhysicsManager2DPtr()->UnregisterSystems();
        DestroyPhysicsManager2D();
        NetworkTransformTest::TearDown();
    }
    // Makes a component that synchronises a 2D body and hands back the native body, which the
    // tests use to turn it or to see where it is.
    Net::NetworkTransform* NewBody2D(const char* name, ::Rigidbody2D** native)
    {
        Net::NetworkTransform* component = NewSynced(name);
        *native = AddNative<::Rigidbody2D>(component);
        // Set after AddNative has run Awake, so the mode holds whatever Awake chose.
        component->m_TransformSyncMode = SyncTarget::Body2D;
        // A flat body turns about Z alone, so its state carries a single angle.
        component->m_SyncRotationAxis = RotationAxes::Z;
        return component;
    }
    static QuarnEngine::Rigidbody2D* Script(::Rigidbody2D* native)
    {
        return reinterpret_cast<QuarnEngine::Rigidbody2D*>(Scripting::ScriptingWrapperFor(native));
    }
};

TEST_F(NetworkTransform2DTest, ABodyRotatedByMinusThirtyDegreesWritesThreeHundredAndThirty)
{
    ::Rigidbody2D* native = nullptr;
    Net::NetworkTransform* component = NewBody2D("flat", &native);
    // The rotation below needs a live body in the physics world, so a failed creation stops the
    // test here.
    ASSERT_NE(native->GetBody(), nullptr);
    Script(native)->set_rotation(-30.0f);
    std::vector<uint8_t> state;
    const Raised raised = RunManaged([&] { state = Written([&](Net::MessageWriter* w) { component->SerializeState(w, true); }); });
    // An exception would leave the state empty; checking it first makes the failure show the cause
    // and not just a wrong size.
    ASSERT_EQ(raised.exception, "") << raised.message;
    // Position and velocity (two floats each), then the angle.
    ASSERT_EQ(state.size(), 8u + 8u + 4u);
    // The angle follows two pairs of floats, at 8 + 8 = 16. It is brought into the range of a full
    // turn: -30 + 360 = 330.
    EXPECT_NEAR(FloatAt(state, 16), 330.0f, 1e-3);
}

TEST_F(NetworkTransform2DTest, AClientsBodyFartherThanTheSnapThresholdIsPlacedAtOnceNearerIsSteeredAndNonFiniteIsDropped)
{
    using QuarnEngine::Vector2;
    struct Case
    {
        const char* name;
        Vector2 target;
        Vector2 placedAt; // where the body is right after the state
        bool warned;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"6 units, threshold 5", Vector2(6, 0), Vector2(6, 0), false},
        {"4 units, threshold 5", Vector2(4, 0), Vector2(0, 0), false},
        {"a NaN position", Vector2(nan, 0), Vector2(0, 0), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::Rigidbody2D* native = nullptr;
        // Each case gets an object of its own, so every body starts from the origin and the
        // target's x is also the distance.
        Net::NetworkTransform* component = NewBody2D(c.name, &native);
        // Marks the object as a client's copy, for which the distance decides between placing the
        // body and steering it.
        component->identity()->m_OnClient = true;
        // The case names and distances assume a threshold of 5. If the default changes, the test
        // stops here instead of failing on positions.
        ASSERT_EQ(component->m_SnapThreshold, 5.0f);
        Net::MessageWriter* writer = Net::MessageWriter::New();
        // The state is written by hand in the order it is read: dirty bits, position, velocity,
        // angle.
        writer->WriteVarUInt32(1);
        writer->WriteVector2(c.target);
        writer->WriteVector2(Vector2(0, 0));
        Net::NetworkTransform::EncodeAngle(writer, 0.0f, component->m_RotationSyncCompression);
        ScopedLogCapture capture;
        component->DeserializeState(Net::MessageReader::New(writer->CopyBytes()), false);
        // Read right after the state, before any step: at 6 units the body has been placed, since
        // 6 > 5. At 4 it has not moved yet and is left to the later steering.
        const Vector2 at = Script(native)->get_position();
        EXPECT_EQ(at.x, c.placedAt.x);
        EXPECT_EQ(at.y, c.placedAt.y);
        EXPECT_EQ(capture.CountContaining("non-finite"), c.warned ? 1u : 0u);
    }
}
} // namespace

namespace
{
// The component on a 3D body or a character controller of the 3D physics world.
class NetworkTransform3DTest : public NetworkTransformTest
{
protected:
    void SetUp() override
    {
        NetworkTransformTest::SetUp();
        SetManagerAtIndex(kManagerPhysicsManager, NewRegisteredObject<::PhysicsManager>());
        // A controller's state asks for the fixed time step.
        SetManagerAtIndex(kManagerTimeManager, NewRegisteredObject<::TimeManager>());
    }
    void TearDown() override
    {
        // The bodies and controllers go while their world is there.
        for (::GameObject* gameObject : m_Objects)
            DestroyObjectUnchecked(gameObject, 0);
        // The managers go only after the loop above has destroyed the objects whose bodies and
        // controllers live in their world.
        SetManagerAtIndex(kManagerPhysicsManager, nullptr);
        SetManagerAtIndex(kManagerTimeManager, nullptr);
        NetworkTransformTest::TearDown();
    }
    // A client's component synchronising a new native T as `target`.
    template <class T>
    Net::NetworkTransform* NewClientOf(const char* name, SyncTarget target, T** native)
    {
        Net::NetworkTransform* component = NewSynced(name);
        *native = AddNative<T>(component);
        // Remembered so that TearDown can destroy the object before the physics manager goes.
        m_Objects.push_back(&(*native)->GetGameObject());
        component->m_TransformSyncMode = target;
        component->identity()->m_OnClient = true;
        return component;
    }

    std::vector<::GameObject*> m_Objects;
};

// A body also takes the sent velocity when it is placed, and keeps its own when it is not.
TEST_F(NetworkTransform3DTest, AClientsBodyOrControllerFartherThanTheSnapThresholdIsPlacedAtOnceAndOneAtItOrNearerIsNot)
{
    struct Case
    {
        const char* name;
        SyncTarget target;
        float distance;
        bool placed;
    };
    // The cases at 5 units fix the boundary: a distance equal to the threshold does not place the
    // object, only a greater one does.
    const Case cases[] = {
        {"body, 6 units", SyncTarget::Body3D, 6, true},
        {"body, 5 units", SyncTarget::Body3D, 5, false},
        {"body, 4 units", SyncTarget::Body3D, 4, false},
        {"controller, 6 units", SyncTarget::CharacterController, 6, true},
        {"controller, 5 units", SyncTarget::CharacterController, 5, false},
        {"controller, 4 units", SyncTarget::CharacterController, 4, false},
    };
    // Differs from the zero velocity of a new body, so it shows whether the sent one was taken
    // over.
    const Vector3 sentVelocity(0, 1, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool body = c.target == SyncTarget::Body3D;
        ::Rigidbody* native = nullptr;
        ::CharacterController* controller = nullptr;
        // The type of the pointer picks the template's T, so one call adds a body and the other a
        // controller. The pointer not used stays null.
        Net::NetworkTransform* component =
            body ? NewClientOf(c.name, c.target, &native) : NewClientOf(c.name, c.target, &controller);
        // Only the pointer that was filled is followed, and it must have its counterpart in the
        // physics world before a state is applied.
        ASSERT_TRUE(body ? native->GetKitActor() != nullptr : controller->GetKitController() != nullptr);
        ASSERT_EQ(component->m_SnapThreshold, 5.0f);
        const Vector3 target(0, 0, c.distance);
        Net::MessageWriter* writer = Net::MessageWriter::New();
        writer->WriteVarUInt32(1);
        writer->WriteVector3(target);
        // Only a body's state has a velocity between position and rotation. Written for a
        // controller, it would be read as the rotation.
        if (body)
            Net::NetworkTransform::EncodeVelocity3D(writer, sentVelocity);
        Net::NetworkTransform::EncodeRotation(writer, Quaternion(0, 0, 0, 1), component->m_SyncRotationAxis, component->m_RotationSyncCompression);
        component->DeserializeState(Net::MessageReader::New(writer->CopyBytes()), false);
        // The target is stored in every case; the position in the next check tells whether the
        // object was also placed there.
        EXPECT_TRUE(component->m_TargetSyncPosition == target);
        EXPECT_TRUE(TransformOf(component)->get_position() == (c.placed ? target : Vector3(0, 0, 0)));
        if (body)
        {
            // Velocity goes with placement: at 6 units the body takes the sent (0, 1, 0), at 5 and
            // 4 it keeps its zero.
            EXPECT_EQ(native->GetVelocity(), c.placed ? Vector3f(0, 1, 0) : Vector3f::zero);
        }
    }
}
} // namespace
