// The transform visualizer: the copy it makes on a client start and moves to
// the synced target, when it keeps quiet, the shared line material, and the
// lines it draws as the null device records them.
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/ImmediateModeGL.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkTransform.h"
#include "managed/networking/NetworkTransformVisualizer.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace NetworkingTests;
using QuarnEngine::Quaternion;
using QuarnEngine::Vector3;
using Net::SyncTarget;

namespace
{
// Empty subclasses registered in the test image, so that NewVisualized can name them as strings to
// NewNetworked. They add no members, so whatever the tests see is the behaviour of the two base
// classes.
struct VisualizedTransform : Net::NetworkTransform {};
struct VisualizerUnderTest : Net::NetworkTransformVisualizer {};
} // namespace

KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "VisualizedTransform", VisualizedTransform, Net::NetworkTransform)
    kx.Flags(kKavexClassPublic);
    // The struct declares no constructor of its own, so the base one is bound under this class's
    // .ctor entry.
    kx.Method<&Net::NetworkTransform::ctor>(".ctor");
KX_END()

KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "VisualizerUnderTest", VisualizerUnderTest, Net::NetworkTransformVisualizer)
    kx.Flags(kKavexClassPublic);
KX_END()

namespace
{
// One recorded immediate vertex: its position and colour.
struct DrawnVertex
{
    Vector3 position;
    float color[4];
};

// Runs the visualizer against a null graphics device with logging on. Tests drive it by calling
// StartOnClient, FixedUpdate and OnRenderObject by hand, then read the device log through
// BatchesBegun, LineDraws and Vertices. Nothing ticks by itself, so the order of calls in a test
// is the order of events.
class TransformVisualizerTest : public ReplicationServerTest
{
protected:
    // Builds on the replication fixture, then adds what the visualizer needs: the script mapper, a
    // playing world, the delayed-call manager that carries out postponed destruction, and the
    // device.
    void SetUp() override
    {
        ReplicationServerTest::SetUp();
        InitGameManagerTypes();
        SetManagerAtIndex(kManagerScriptMapper, NewRegisteredObject<ScriptMapper>());
        SetIsWorldPlaying(true);
        SetManagerAtIndex(kManagerDelayedCallManager, NewRegisteredObject<DelayedCallManager>());
        m_Device = std::make_unique<ScopedNullGfxDevice>();
        ImmediateModeGL::ResetForTests();
        // The log is the sole source for the draw helpers, so logging has to be on before a test
        // renders.
        m_Device->Device().SetLogging(true);
        // FixedUpdate moves the copy only while a server or a client runs. The idle object in the
        // follow test switches this off to show the difference.
        Net::NetworkClientCore::s_ClientsActive = true;
        ::GameObject* prefab = NewRegisteredObject<::GameObject>();
        prefab->SetName("marker");
        prefab->AddComponentInternal(NewRegisteredObject<::Transform>());
        // The visualizer takes a managed game object, so the fixture keeps the scripting wrapper
        // of the native prefab and not the native pointer.
        m_Prefab = static_cast<QuarnEngine::GameObject*>(static_cast<KavexObject*>(Scripting::ScriptingWrapperFor(prefab)));
    }
    // Undoes SetUp roughly backwards. The device has to outlive the program bound to it, and the
    // base fixture goes down last because everything here was built on top of it.
    void TearDown() override
    {
        // The material is a static shared by all visualizers and would carry over into the next
        // test, where the checks that it is still null would fail.
        KavexGCWriteBarrier(&Net::NetworkTransformVisualizer::s_LineMaterial, static_cast<QuarnEngine::Material*>(nullptr));
        ImmediateModeGL::ResetForTests();
        if (m_FragmentProgram)
        {
            // Unbinds the program before destroying it, so the device is not left holding a
            // pointer to a dead program.
            m_Device->Device().SetShadersThreadable(nullptr, nullptr, nullptr);
            m_Device->Device().DestroyGpuProgram(m_FragmentProgram);
        }
        m_Device.reset();
        SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
        SetIsWorldPlaying(false);
        ReplicationServerTest::TearDown();
    }

    // Registers a shader under the name the visualizer looks up. It has to run before
    // StartOnClient, which is when the material is made; the missing-shader test gets its error
    // simply by not calling it.
    static void AddLineShader() { CreateRuntimeShader(Net::NetworkTransformVisualizer::kLineShaderName, 1); }

    // A networked object with a transform component and a visualizer whose
    // prefab is the fixture's marker (none when asked), not yet started.
    VisualizerUnderTest* NewVisualized(const char* name, bool withPrefab = true)
    {
        // The order of the names fixes the component indices: the transform is behaviour 0, which
        // SyncedOf relies on, and the visualizer is behaviour 1.
        Net::NetworkIdentity* identity = NewNetworked(name, {"VisualizedTransform", "VisualizerUnderTest"});
        auto* visualizer = static_cast<VisualizerUnderTest*>(BehaviourAt(identity, 1));
        if (withPrefab)
            visualizer->set_visualizerPrefab(m_Prefab);
        return visualizer;
    }
    static Net::NetworkTransform* SyncedOf(VisualizerUnderTest* visualizer)
    {
        return static_cast<Net::NetworkTransform*>(BehaviourAt(visualizer->identity(), 0));
    }
    static QuarnEngine::TransformApi* TransformOf(KavexObject* gameObject)
    {
        // The call site is a function static, so one site serves every call. It finds the managed
        // getter by class, name and a parameter count of 0.
        static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::GameObject*)> site(
            &gKavexClassSlot<QuarnEngine::GameObject>, "get_transform", 0);
        return static_cast<QuarnEngine::TransformApi*>(site(static_cast<QuarnEngine::GameObject*>(gameObject)));
    }
    // A state received: the target and the time it came.
    static void Received(Net::NetworkTransform* synced, SyncTarget target, Vector3 position, Quaternion rotation3D, float angle2D)
    {
        // Writes the synced fields directly in place of a network message. The 3D rotation and the
        // 2D angle are both stored whatever the mode, so a test can tell from the result which of
        // them the visualizer read.
        synced->m_TransformSyncMode = target;
        synced->m_TargetSyncPosition = position;
        synced->m_TargetSyncRotation3D = rotation3D;
        synced->m_TargetSyncRotation2D = angle2D;
        // Any time other than 0 will do here: the lines test puts it back to 0 to stand for an
        // object that has had no state yet.
        synced->m_LastClientSyncTime = 5;
    }
    // The count covers the whole log since it was last cleared, so it adds up over several
    // OnRenderObject calls.
    size_t BatchesBegun()
    {
        size_t count = 0;
        for (const GfxDeviceCall& call : m_Device->Device().GetLoggedCalls())
            count += call.op == GfxDeviceOp::kImmediateBegin;
        return count;
    }
    // What a compiled pass leaves bound (the null device compiles nothing).
    void BindFragmentProgram()
    {
        m_FragmentProgram = m_Device->Device().CreateGpuProgram(1, "lines", nullptr);
        GpuProgram* programs[kShaderTypeCount] = {};
        // Only the fragment slot is filled; the empty initialiser leaves the other stages null.
        // The pointer is kept in the fixture so that TearDown can unbind and destroy it.
        programs[kShaderFragment] = m_FragmentProgram;
        m_Device->Device().SetShadersThreadable(programs, nullptr, nullptr);
    }
    // The vertex count of each line draw made.
    std::vector<uint32_t> LineDraws()
    {
        std::vector<uint32_t> draws;
        // The primitive type and vertex count come from the buffer's present state, not from the
        // log entry. Each logged draw is therefore given the values of the latest batch, and the
        // log must be cleared between two batches for the counts to match their draws.
        const DynamicVBO& vbo = m_Device->Device().GetDynamicVBO();
        for (const GfxDeviceCall& call : m_Device->Device().GetLoggedCalls())
            if (call.op == GfxDeviceOp::kDrawBuffers && vbo.renderMode == kPrimitiveLines)
                draws.push_back(vbo.actualVertices);
        return draws;
    }
    std::vector<DrawnVertex> Vertices()
    {
        std::vector<DrawnVertex> vertices;
        for (const GfxDeviceCall& call : m_Device->Device().GetLoggedCalls())
        {
            if (call.op != GfxDeviceOp::kImmediateVertex)
                continue;
            // A vertex is logged as text: the operation's name, three position values, three
            // normal values and four colour values. The normal is read only to step over it to the
            // colour.
            std::istringstream line(call.line.c_str());
            std::string op;
            float normal[3];
            DrawnVertex v{};
            line >> op >> v.position.x >> v.position.y >> v.position.z >> normal[0] >> normal[1] >> normal[2] >> v.color[0] >> v.color[1] >>
                v.color[2] >> v.color[3];
            vertices.push_back(v);
        }
        return vertices;
    }
    // Compares with a tolerance, since positions pass through rotations and every value through
    // text. Taking the colour as a reference to an array of four lets the compiler reject any
    // other length.
    static void ExpectVertex(const DrawnVertex& v, Vector3 position, const float (&color)[4])
    {
        EXPECT_NEAR(v.position.x, position.x, 1e-4);
        EXPECT_NEAR(v.position.y, position.y, 1e-4);
        EXPECT_NEAR(v.position.z, position.z, 1e-4);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(v.color[i], color[i], 1e-4) << i;
    }

    std::unique_ptr<ScopedNullGfxDevice> m_Device;
    // Stays null unless a test calls BindFragmentProgram, and TearDown skips the unbinding in that
    // case.
    GpuProgram* m_FragmentProgram = nullptr;
    QuarnEngine::GameObject* m_Prefab = nullptr;
};

constexpr float kWhite[4] = {1, 1, 1, 1};
// Not a pure 1, 1, 0: green is 235/255 and blue is 4/255, and both differences are far above the
// tolerance in ExpectVertex.
constexpr float kYellow[4] = {1, 0.92156863f, 0.015686275f, 1};
constexpr float kGreen[4] = {0, 1, 0, 1};

TEST_F(TransformVisualizerTest, WithoutAPrefabNothingIsMadeMovedOrDrawn)
{
    AddLineShader();
    VisualizerUnderTest* visualizer = NewVisualized("bare", false);
    // The shader, a received state and an active client are all in place, which leaves the missing
    // prefab as the only reason for nothing to happen.
    Received(SyncedOf(visualizer), SyncTarget::Body3D, Vector3(1, 2, 3), Quaternion::Euler(0, 90, 0), 0);
    visualizer->identity()->StartOnClient();
    EXPECT_EQ(visualizer->m_Visualizer, nullptr);
    // The material is not made either, although its shader exists: without a prefab the start does
    // no work at all.
    EXPECT_EQ(Net::NetworkTransformVisualizer::s_LineMaterial, nullptr);
    visualizer->FixedUpdate();
    visualizer->OnRenderObject();
    EXPECT_EQ(BatchesBegun(), 0u);
}

TEST_F(TransformVisualizerTest, TheCopyStartsAtTheObjectAndFollowsTheTargetOfEachSyncTarget)
{
    AddLineShader();
    struct Case
    {
        SyncTarget target;
        Quaternion expected;
    };
    // Received stores a quarter turn about y and a 2D angle of 30 each time. Body3D must show the
    // first, Body2D must turn the angle into a rotation about z, and Transform must ignore both
    // and give the identity.
    const Case cases[] = {
        {SyncTarget::Body3D, Quaternion::Euler(0, 90, 0)},
        {SyncTarget::Body2D, Quaternion::Euler(0, 0, 30)},
        {SyncTarget::Transform, Quaternion(0, 0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        VisualizerUnderTest* visualizer = NewVisualized("followed");
        KavexObject* gameObject = Net::NetworkGameObjectOf(visualizer);
        TransformOf(gameObject)->set_position(Vector3(1, 0, 0));
        // The tilt shows that the copy takes only the object's position at the start; its own
        // rotation begins as the identity.
        TransformOf(gameObject)->set_rotation(Quaternion::Euler(45, 0, 0));
        visualizer->identity()->StartOnClient();
        KavexObject* copy = visualizer->m_Visualizer;
        ASSERT_TRUE(Net::NetworkObjectAlive(copy)) << int32_t(c.target);
        EXPECT_NE(copy, static_cast<KavexObject*>(m_Prefab));
        EXPECT_TRUE(TransformOf(copy)->get_position() == Vector3(1, 0, 0));
        EXPECT_TRUE(TransformOf(copy)->get_rotation() == Quaternion(0, 0, 0, 1));

        Received(SyncedOf(visualizer), c.target, Vector3(4, 5, 6), Quaternion::Euler(0, 90, 0), 30);
        visualizer->FixedUpdate();
        EXPECT_TRUE(TransformOf(copy)->get_position() == Vector3(4, 5, 6)) << int32_t(c.target);
        EXPECT_TRUE(TransformOf(copy)->get_rotation() == c.expected) << int32_t(c.target);
        // The object itself stays where interpolation has it.
        EXPECT_TRUE(TransformOf(gameObject)->get_position() == Vector3(1, 0, 0));
    }

    // With neither a server nor a client running the copy stays put.
    Net::NetworkClientCore::s_ClientsActive = false;
    // The copy is still made on the start, at the object's position at the origin. Only the later
    // move to (4, 5, 6) is held back.
    VisualizerUnderTest* idle = NewVisualized("idle");
    idle->identity()->StartOnClient();
    Received(SyncedOf(idle), SyncTarget::Body3D, Vector3(4, 5, 6), Quaternion(0, 0, 0, 1), 0);
    idle->FixedUpdate();
    EXPECT_TRUE(TransformOf(idle->m_Visualizer)->get_position() == Vector3(0, 0, 0));
}

TEST_F(TransformVisualizerTest, TheOwnerOfALocallyAuthorisedObjectGetsNoLinesAndLosesTheCopyAsLocalPlayer)
{
    AddLineShader();
    VisualizerUnderTest* owned = NewVisualized("owned");
    // Owner authority and control together make this client the one that moves the object, so
    // there is no remote target worth showing. Control is set only after the start, so that a copy
    // exists to be left alone.
    owned->identity()->m_OwnerAuthority = true;
    owned->identity()->StartOnClient();
    ASSERT_TRUE(Net::NetworkObjectAlive(owned->m_Visualizer));
    // MakeLocalPlayerObject clears the field, so the object is remembered here to check its
    // destruction later.
    KavexObject* copy = owned->m_Visualizer;
    owned->identity()->m_HasControl = true;
    Received(SyncedOf(owned), SyncTarget::Body3D, Vector3(4, 5, 6), Quaternion::Euler(0, 90, 0), 0);
    owned->FixedUpdate();
    owned->OnRenderObject();
    EXPECT_TRUE(TransformOf(copy)->get_position() == Vector3(0, 0, 0));
    EXPECT_EQ(BatchesBegun(), 0u);

    owned->identity()->MakeLocalPlayerObject(0);
    EXPECT_EQ(owned->m_Visualizer, nullptr);
    // The field is cleared at once, but the object itself goes only when the delayed calls run.
    RunDelayedCallPass(kDelayedFramePass);
    EXPECT_FALSE(Net::NetworkObjectAlive(copy));

    // A server-driven player keeps its copy on its client.
    VisualizerUnderTest* driven = NewVisualized("driven");
    driven->identity()->StartOnClient();
    driven->identity()->MakeLocalPlayerObject(0);
    EXPECT_TRUE(Net::NetworkObjectAlive(driven->m_Visualizer));

    // On a host the server's side has the real object: no copy either.
    ListenWithoutHost();
    VisualizerUnderTest* hosted = NewVisualized("hosted");
    // Marks the object as also living on the server. Here that is enough to lose the copy, without
    // the owner authority that the first object needed.
    hosted->identity()->m_OnServer = true;
    hosted->identity()->StartOnClient();
    ASSERT_TRUE(Net::NetworkObjectAlive(hosted->m_Visualizer));
    hosted->identity()->MakeLocalPlayerObject(0);
    EXPECT_EQ(hosted->m_Visualizer, nullptr);
}

TEST_F(TransformVisualizerTest, LinesWaitForTheFirstStateThenRunToTheTargetAndShowBothFacings)
{
    AddLineShader();
    BindFragmentProgram();
    VisualizerUnderTest* visualizer = NewVisualized("drawn");
    TransformOf(Net::NetworkGameObjectOf(visualizer))->set_position(Vector3(1, 0, 0));
    // A quarter turn about z carries the object's right axis from (1, 0, 0) to (0, 1, 0), so its
    // facing line must end at (1, 1, 0).
    TransformOf(Net::NetworkGameObjectOf(visualizer))->set_rotation(Quaternion::Euler(0, 0, 90));
    visualizer->identity()->StartOnClient();
    Net::NetworkTransform* synced = SyncedOf(visualizer);
    Received(synced, SyncTarget::Body3D, Vector3(1, 2, 0), Quaternion::Euler(0, 90, 0), 0);
    // Received has just set the time to 5. Putting it back to 0 leaves a full target in place and
    // takes away only the sign that a state has come.
    synced->m_LastClientSyncTime = 0;
    visualizer->OnRenderObject();
    EXPECT_EQ(BatchesBegun(), 0u);

    synced->m_LastClientSyncTime = 5;
    visualizer->OnRenderObject();
    EXPECT_EQ(BatchesBegun(), 1u);
    // Three lines of two vertices each, sent as one batch: white to the target, yellow for the
    // current facing and green for the target facing.
    EXPECT_EQ(LineDraws(), (std::vector<uint32_t>{6}));
    std::vector<DrawnVertex> vertices = Vertices();
    ASSERT_EQ(vertices.size(), 6u);
    ExpectVertex(vertices[0], Vector3(1, 0, 0), kWhite);
    ExpectVertex(vertices[1], Vector3(1, 2, 0), kWhite);
    // The current facing: the object's own right (turned up), one unit long.
    ExpectVertex(vertices[2], Vector3(1, 0, 0), kYellow);
    ExpectVertex(vertices[3], Vector3(1, 1, 0), kYellow);
    // The target facing: a quarter turn about y points right along -z.
    ExpectVertex(vertices[4], Vector3(1, 0, 0), kGreen);
    ExpectVertex(vertices[5], Vector3(1, 0, -1), kGreen);

    // An identity target draws the line to the target alone.
    m_Device->Device().ClearLog();
    Received(synced, SyncTarget::Transform, Vector3(3, 0, 0), Quaternion::Euler(0, 90, 0), 0);
    visualizer->OnRenderObject();
    // The Transform target carries no rotation, so both facing lines are dropped, the yellow one
    // included, and the stored quarter turn has no effect. Only the two ends of the white line
    // remain.
    EXPECT_EQ(LineDraws(), (std::vector<uint32_t>{2}));
    vertices = Vertices();
    ASSERT_EQ(vertices.size(), 2u);
    ExpectVertex(vertices[0], Vector3(1, 0, 0), kWhite);
    ExpectVertex(vertices[1], Vector3(3, 0, 0), kWhite);
}

TEST_F(TransformVisualizerTest, TheLineMaterialIsMadeOnceForAllAndHiddenFromSaving)
{
    AddLineShader();
    VisualizerUnderTest* first = NewVisualized("first");
    VisualizerUnderTest* second = NewVisualized("second");
    first->identity()->StartOnClient();
    QuarnEngine::Material* material = Net::NetworkTransformVisualizer::s_LineMaterial;
    ASSERT_TRUE(Net::NetworkObjectAlive(material));
    second->identity()->StartOnClient();
    // The second start finds the static already filled and keeps it. Comparing pointers would
    // catch a new material even if it looked the same.
    EXPECT_EQ(Net::NetworkTransformVisualizer::s_LineMaterial, material);
    // The flags belong to the native object, which is reached through the wrapper's cached
    // pointer.
    EXPECT_EQ(static_cast<::Object*>(static_cast<QuarnEngine::Object*>(material)->m_CachedPtr)->GetHideFlags(), 61u);
}

TEST_F(TransformVisualizerTest, AMissingShaderIsReportedAndLeavesTheLinesUndrawn)
{
    ScopedLogCapture capture;
    VisualizerUnderTest* visualizer = NewVisualized("unshaded");
    visualizer->identity()->StartOnClient();
    EXPECT_EQ(Net::NetworkTransformVisualizer::s_LineMaterial, nullptr);
    EXPECT_EQ(capture.CountContaining("not found"), 1u);
    // The copy is still made and follows; only the lines need the material.
    ASSERT_TRUE(Net::NetworkObjectAlive(visualizer->m_Visualizer));
    // With a state received, the missing material is all that keeps the lines from being drawn.
    Received(SyncedOf(visualizer), SyncTarget::Body3D, Vector3(1, 2, 3), Quaternion::Euler(0, 90, 0), 0);
    visualizer->OnRenderObject();
    EXPECT_EQ(BatchesBegun(), 0u);
    // Still one entry after rendering: the error is reported on the start and not repeated for
    // each frame.
    EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(TransformVisualizerTest, DestroyingTheObjectDestroysItsCopy)
{
    AddLineShader();
    VisualizerUnderTest* visualizer = NewVisualized("doomed");
    visualizer->identity()->StartOnClient();
    // Taken before the destruction, because the visualizer that holds the field is destroyed along
    // with its object.
    KavexObject* copy = visualizer->m_Visualizer;
    ASSERT_TRUE(Net::NetworkObjectAlive(copy));
    DestroyNow(Net::NetworkGameObjectOf(visualizer));
    // The object dies at once, but its copy is destroyed through a delayed call, so the pass has
    // to run before the check.
    RunDelayedCallPass(kDelayedFramePass);
    EXPECT_FALSE(Net::NetworkObjectAlive(copy));
}
} // namespace
