// The mesh data model: a new mesh, copy on write of the payload, structural
// edits as one table, stream splits for skin data, variable bone weights,
// ids, notifications of users and listeners, and what scripts set and get.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "tests/Runtime/Graphics/Mesh/MeshTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace MeshTests
{
// Edits a Mesh and checks three things that hang together: its shared payload, the layout of its
// sub-meshes and vertex streams, and the messages its edits send. The payload is counted, so an
// edit copies it when someone else holds it and works in place otherwise. A probe object type and
// a listener both append to one global list, which makes the order of messages visible across the
// two kinds of receiver. The fixture clears that list and starts with an empty mesh named Rock.
const Vector3f kQuad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}};
// These are channel masks, one bit per shader channel. HasChannel and GetChannelPointer take the
// bare channel number instead.
constexpr uint32_t kPosition = 1u << kShaderChannelPosition;
constexpr uint32_t kNormal = 1u << kShaderChannelNormal;
constexpr uint32_t kColor = 1u << kShaderChannelColor;
constexpr uint32_t kUV0 = 1u << kShaderChannelTexCoord0;
constexpr uint32_t kSkin = kShaderChannelsSkin;

// A test-only user of meshes: records the mesh messages it hears.
Type gMeshUserProbeType;
// Global because the message callbacks are plain functions with no place for test state.
std::vector<std::string> gHeard;

// Carries its own static Type, whose address identifies the class in message registration.
class MeshUserProbe final : public NamedObject
{
public:
    MeshUserProbe(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), node(this) {}
    static const Type* GetClassType() { return &gMeshUserProbeType; }
    const Type* GetType() const override { return &gMeshUserProbeType; }
    // Links this probe into a mesh's user list. It is a member, so it goes when the probe goes and
    // takes itself off the list.
    MeshUserNode node;
};

// One function is made per label, because a callback is a bare function pointer and has no
// argument to say which message it was registered for.
template <const char* kLabel>
void Record(Object* receiver, int32_t, MessageData& data)
{
    // The cast is unchecked; it holds because these callbacks are registered for the probe type
    // alone.
    std::string line = std::string(static_cast<MeshUserProbe*>(receiver)->GetName()) + " " + kLabel;
    // Only the delete message carries a mesh, so only its line names one, as in "first deleted
    // (mesh Rock)".
    if (data.type == Mesh::GetClassType())
        line += " (mesh " + std::string(static_cast<Mesh*>(data.GetPointer())->GetName()) + ")";
    gHeard.push_back(line);
}
// Arrays, not string literals, since a template argument has to be an object with a fixed address
// and a literal is not allowed there.
constexpr char kModified[] = "modified";
constexpr char kBounds[] = "bounds";
constexpr char kDeleted[] = "deleted";

void RegisterProbeHandlers()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&gMeshUserProbeType, kOnDidModifyMesh, &Record<kModified>, nullptr);
    handler.RegisterMessageCallback(&gMeshUserProbeType, kOnDidModifyMeshBounds, &Record<kBounds>, nullptr);
    // The last argument is the type of the data sent along; the other two messages send none.
    handler.RegisterMessageCallback(&gMeshUserProbeType, kOnDidModifyMeshDelete, &Record<kDeleted>, Mesh::GetClassType());
}

// Writes to the same list as the probes, so its place among them can be checked.
class RecordingListener final : public MeshListener
{
public:
    void OnMeshDeleted(Mesh&) override { gHeard.push_back("listener deleted"); }
    void OnMeshBoundsChanged(Mesh&) override { gHeard.push_back("listener bounds"); }
};

class MeshTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // The list outlives a test, so leftovers would show up in the next one.
        gHeard.clear();
        m_Mesh = NewRegisteredObject<Mesh>();
        // The name turns up in the expected log and delete texts.
        m_Mesh->SetName("Rock");
    }
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gMeshUserProbeType, NamedObject::GetClassType(), "MeshUserProbe", "", 5461,
                                                         sizeof(MeshUserProbe), false);
        desc.init.factory = &ProduceObjectOfClass<MeshUserProbe>;
        // Hooks the message callbacks to the class, so they come with its registration. Both this
        // and the factory have to be in the description before it is registered.
        desc.initializeClass = &RegisterProbeHandlers;
        RegisterRuntimeType(desc);
    }
    // Four vertices and the two triangles of a quad in sub-mesh 0.
    void MakeQuad()
    {
        // Goes before the indices, which are checked against the vertex count. The mesh also needs
        // a sub-mesh 0 at this point.
        ASSERT_TRUE(m_Mesh->SetVertices(kQuad, 4));
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(m_Mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, true, 0));
    }
    // Looked up at each call, since an edit can give the mesh another payload.
    const SharedMeshData& Payload() const { return *m_Mesh->GetSharedMeshData(); }

    Mesh* m_Mesh = nullptr;
};

TEST_F(MeshTest, ANewMeshHasOneEmptySubMeshAndIsDirty)
{
    EXPECT_EQ(m_Mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(m_Mesh->GetSubMesh(0).indexCount, 0u);
    EXPECT_EQ(m_Mesh->GetSubMesh(0).localAABB, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    EXPECT_EQ(m_Mesh->GetVertexCount(), 0u);
    EXPECT_EQ(m_Mesh->GetIndexFormat(), kMeshIndexFormat16);
    EXPECT_TRUE(m_Mesh->GetIsReadable());
    // Nothing has been uploaded yet, so vertices and indices both start dirty.
    EXPECT_EQ(m_Mesh->GetDirtyFlags(), kMeshVerticesDirty | kMeshIndicesDirty);
    EXPECT_EQ(Payload().GetRefCount(), 1);
    EXPECT_EQ(m_Mesh->GetMeshMetric(0), 1.0f);
    EXPECT_EQ(m_Mesh->GetMeshMetric(1), 1.0f);
    ScopedLogCapture capture;
    // Sets 0 and 1 are valid. Any further one logs with the mesh's name and still returns the
    // neutral 1.
    EXPECT_EQ(m_Mesh->GetMeshMetric(2), 1.0f);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Invalid uvSetIndex 2 for GetMeshMetric on Rock");
    EXPECT_EQ(capture.Entry(0).instanceID, m_Mesh->GetInstanceID());
}

TEST_F(MeshTest, AnEditWhileAJobHoldsThePayloadCopiesItForTheMesh)
{
    MakeQuad();
    // Stands in for a job: the extra reference is what makes the next edit copy.
    SharedMeshData* held = m_Mesh->AcquireSharedMeshData();
    EXPECT_EQ(held->GetRefCount(), 2);
    const Vector3f moved[4] = {{5, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}};
    // With two holders the mesh writes to a new payload and gives up its reference on the old one,
    // so both end with a count of 1.
    ASSERT_TRUE(m_Mesh->SetVertices(moved, 4));
    ASSERT_NE(m_Mesh->GetSharedMeshData(), held);
    EXPECT_EQ(Payload().GetRefCount(), 1);
    EXPECT_EQ(held->GetRefCount(), 1) << "the mesh let go of it";
    Vector3f jobs[4];
    // The job's copy keeps the old positions, and its indices.
    const StridedChannel old = held->GetVertexData().GetChannelPointer(kShaderChannelPosition);
    std::memcpy(&jobs[0], old.pointer, sizeof(Vector3f));
    EXPECT_EQ(jobs[0], kQuad[0]);
    // Six 16-bit indices, still there in the payload the mesh left behind.
    EXPECT_EQ(held->GetIndexBuffer().size(), 12u);
    Vector3f now[4];
    m_Mesh->ExtractVertices(now);
    EXPECT_EQ(now[0], moved[0]);
    // A second edit touches the mesh's own payload in place.
    SharedMeshData* own = m_Mesh->GetSharedMeshData();
    // The mesh is now the only holder, so this edit needs no copy and the pointer stays.
    m_Mesh->SetSubMeshCount(2);
    EXPECT_EQ(m_Mesh->GetSharedMeshData(), own);
    // The reference taken above belongs to the test and has to be given back.
    held->Release();
}

TEST_F(MeshTest, StructuralEditsAsOneTable)
{
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so the rows need no
        // std::function.
        void (*edit)(Mesh&);
        int32_t subMeshes;
        size_t indexBytes;
        uint32_t vertices;
    };
    // The quad has 6 indices of two bytes, 12 in all. Changing the index format does not convert
    // them but drops them, while nine indices make 18 bytes.
    const Case cases[] = {
        {"sub-mesh count 0 leaves none", [](Mesh& m) { m.SetSubMeshCount(0); }, 0, 0, 4},
        {"Clear leaves one", [](Mesh& m) { m.Clear(true); }, 1, 0, 0},
        {"fewer sub-meshes cut the buffer", [](Mesh& m) { m.SetSubMeshCount(1); }, 1, 12, 4},
        {"another index format drops the indices", [](Mesh& m) { m.SetIndexFormat(kMeshIndexFormat32); }, 1, 0, 4},
        {"the same index format keeps them", [](Mesh& m) { m.SetIndexFormat(kMeshIndexFormat16); }, 1, 12, 4},
        {"more indices", [](Mesh& m) { m.ResizeIndices(9); }, 1, 18, 4},
    };
    for (const Case& c : cases)
    {
        MakeQuad();
        c.edit(*m_Mesh);
        EXPECT_EQ(m_Mesh->GetSubMeshCount(), c.subMeshes) << c.name;
        EXPECT_EQ(Payload().GetIndexBuffer().size(), c.indexBytes) << c.name;
        EXPECT_EQ(m_Mesh->GetVertexCount(), c.vertices) << c.name;
        // The rows share one mesh. The first leaves it without sub-meshes and another leaves it at
        // 32 bits; MakeQuad needs sub-mesh 0, and the byte counts expect 16-bit indices.
        m_Mesh->SetSubMeshCount(1);
        m_Mesh->SetIndexFormat(kMeshIndexFormat16);
    }

    // Growing from 12 index bytes: the new sub-meshes start at 12 and are empty.
    MakeQuad();
    m_Mesh->SetSubMeshCount(3);
    for (int32_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(m_Mesh->GetSubMesh(i).firstByte, 12u);
        EXPECT_EQ(m_Mesh->GetSubMesh(i).indexCount, 0u);
    }
    // Sub-mesh 0 still has its data at byte 0. The pointer is null when a sub-mesh starts at the
    // buffer's end or its number is out of range.
    EXPECT_NE(m_Mesh->GetSubMeshIndexData(0), nullptr);
    EXPECT_EQ(m_Mesh->GetSubMeshIndexData(1), nullptr) << "its first byte lies at the buffer's end";
    EXPECT_EQ(m_Mesh->GetSubMeshIndexData(3), nullptr) << "past the sub-meshes";
    EXPECT_EQ(m_Mesh->GetSubMeshIndexData(-1), nullptr);

    // Clear without the layout drops the channels; with it keeps them at 0 vertices.
    m_Mesh->Clear(true);
    EXPECT_TRUE(m_Mesh->HasChannel(kShaderChannelPosition));
    MakeQuad();
    m_Mesh->Clear(false);
    // The positions go with the layout here, yet one sub-mesh remains.
    EXPECT_EQ(m_Mesh->GetAvailableChannels(), 0u);
    EXPECT_EQ(m_Mesh->GetSubMeshCount(), 1);

    // Byte order of the indices.
    MakeQuad();
    m_Mesh->SwapIndexByteOrder();
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    m_Mesh->GetIndices(0, false, indices);
    // The second index was 1, so swapping its two bytes gives 0x0100, or 256. The getter reports
    // it although the mesh has only four vertices.
    EXPECT_EQ(indices[1], 0x0100u);
}

TEST_F(MeshTest, BlendIndicesSplitTheStreamsAndWeightsFillTheirOwn)
{
    m_Mesh->ResizeVertices(3, kPosition | kNormal | kColor | kUV0);
    // With no skin channel there is nothing to split off, and the four channels share a stream.
    EXPECT_EQ(m_Mesh->GetVertexData().GetStream(0).channelMask, kPosition | kNormal | kColor | kUV0) << "no skin data: one stream";
    m_Mesh->AddChannels(1u << kShaderChannelBlendIndices);
    // The reference is used again after the weights are set. That works because the mesh alone
    // holds the payload, so the edit does not replace it.
    const VertexData& data = m_Mesh->GetVertexData();
    // Position and normal stay in stream 0, colour and texture coordinates move to stream 1, and
    // skin data gets stream 2.
    EXPECT_EQ(data.GetStream(0).channelMask, kPosition | kNormal);
    EXPECT_EQ(data.GetStream(1).channelMask, kColor | kUV0);
    EXPECT_EQ(data.GetStream(2).channelMask, 1u << kShaderChannelBlendIndices);

    const BoneWeights4 weights[3] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}}, {{1, 0, 0, 0}, {2, 0, 0, 0}}};
    m_Mesh->SetBoneWeightsUnchecked(weights, 3);
    EXPECT_EQ(data.GetStream(2).channelMask, kSkin);
    // Four float weights and four 32-bit bone indices make 32 bytes, the size of one BoneWeights4,
    // which is what lets the records be read without a copy.
    EXPECT_EQ(data.GetStream(2).stride, 32u);
    const BoneWeights4* stored = static_cast<const BoneWeights4*>(m_Mesh->GetSharedMeshData()->GetBoneWeights(4));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored[1].boneIndex[1], 2);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(stored), data.GetChannelPointer(kShaderChannelBlendWeights).pointer) << "read in place";
    EXPECT_EQ(m_Mesh->GetBonesPerVertex(), 4);

    // Without colours and texture coordinates the skin channels take stream 1.
    Mesh* plain = NewRegisteredObject<Mesh>();
    plain->ResizeVertices(2, kPosition | kNormal);
    plain->AddChannels(kSkin);
    EXPECT_EQ(plain->GetVertexData().GetStream(1).channelMask, kSkin);
    // A stride of 0 shows that the third stream is unused.
    EXPECT_EQ(plain->GetVertexData().GetStream(2).stride, 0u);
    DestroySingleObject(plain);
}

TEST_F(MeshTest, VariableBoneWeightsFollowTheVertexCount)
{
    m_Mesh->ResizeVertices(3, kPosition);
    // Vertex 0: bone 1; vertex 1: bones 2 and 3; vertex 2: bone 4.
    const std::vector<uint32_t> words = {4, 5, 7, 8, 0xFFFF0001u, 0x80000002u, 0x7FFF0003u, 0xFFFF0004u};
    // The words are written directly into the payload, so the mesh must be its only holder first.
    m_Mesh->UnshareMeshData();
    dynamic_array<uint32_t>& stored = m_Mesh->GetSharedMeshData()->GetVariableBoneCountWeights().m_Data;
    for (uint32_t word : words)
        stored.push_back(word);
    // 255 is not a count but says that the number of bones varies by vertex.
    EXPECT_EQ(m_Mesh->GetBonesPerVertex(), 255);
    EXPECT_EQ(m_Mesh->GetMaxBoneIndex(), 4);

    // The words start with one offset per vertex and an end, here 4, 5, 7, 8, which count from the
    // start of the array. Going to two vertices shortens that part by one word, so the offsets
    // left drop by 1 to 3, 4, 6, and the word of vertex 2 goes.
    m_Mesh->ResizeVertices(2, kPosition);
    const dynamic_array<uint32_t>& shrunk = m_Mesh->GetSharedMeshData()->GetVariableBoneCountWeights().m_Data;
    EXPECT_EQ(std::vector<uint32_t>(shrunk.begin(), shrunk.end()), (std::vector<uint32_t>{3, 4, 6, 0xFFFF0001u, 0x80000002u, 0x7FFF0003u}));
    // Four vertices need five offsets, two more than before, so 3, 4, 6 become 5, 6, 8. Each added
    // vertex brings one word, which continues the offsets with 9 and 10.
    m_Mesh->ResizeVertices(4, kPosition);
    const dynamic_array<uint32_t>& grown = m_Mesh->GetSharedMeshData()->GetVariableBoneCountWeights().m_Data;
    EXPECT_EQ(std::vector<uint32_t>(grown.begin(), grown.end()),
              (std::vector<uint32_t>{5, 6, 8, 9, 10, 0xFFFF0001u, 0x80000002u, 0x7FFF0003u, 0xFFFF0000u, 0xFFFF0000u}))
        << "added vertices: bone 0 at full weight";
    // Two-influence weights from the words: 16-bit weights over their sum.
    const BoneWeights2* two = static_cast<const BoneWeights2*>(m_Mesh->GetSharedMeshData()->GetBoneWeights(2));
    ASSERT_NE(two, nullptr);
    // The high halves of vertex 1's words are 32768 and 32767. Their sum is 65535, so the first
    // weight is just above one half.
    EXPECT_FLOAT_EQ(two[1].weight[0], float(0x8000) / float(0x8000 + 0x7FFF));
    EXPECT_EQ(two[1].boneIndex[1], 3);
}

TEST_F(MeshTest, ReleasedIdsComeBackFirst)
{
    Mesh* a = NewRegisteredObject<Mesh>();
    Mesh* b = NewRegisteredObject<Mesh>();
    // The id is given out here, so both meshes must go through it before their ids are read.
    a->AwakeFromLoad(0);
    b->AwakeFromLoad(0);
    const uint32_t idA = a->GetMeshID();
    const uint32_t idB = b->GetMeshID();
    EXPECT_NE(idA, 0u);
    EXPECT_NE(idA, idB);
    // Puts the id back, and the next mesh to wake takes it instead of a new one.
    DestroySingleObject(a);
    Mesh* c = NewRegisteredObject<Mesh>();
    c->AwakeFromLoad(0);
    EXPECT_EQ(c->GetMeshID(), idA);
    const uint32_t kept = c->GetMeshID();
    // Waking again must not draw a second id, or the first would be lost.
    c->AwakeFromLoad(0);
    EXPECT_EQ(c->GetMeshID(), kept) << "a mesh keeps its id";
    DestroySingleObject(b);
    DestroySingleObject(c);
}

TEST_F(MeshTest, UsersHearTheMessagesInAttachOrderAndTheDeleteOnce)
{
    MeshUserProbe* first = NewRegisteredObject<MeshUserProbe>();
    first->SetName("first");
    MeshUserProbe* second = NewRegisteredObject<MeshUserProbe>();
    second->SetName("second");
    RecordingListener listener;
    // Declared after the listener it points to, so it is destroyed before it.
    MeshListenerNode listenerNode(&listener);
    m_Mesh->AddObjectUser(first->node);
    m_Mesh->AddObjectUser(second->node);
    m_Mesh->AddMeshListener(listenerNode);

    // Reaches the users only; a listener has no call for plain modification.
    m_Mesh->MarkModified(kNormal, false);
    // Sends the bounds message to the users first and then to the listeners, without another
    // modified message.
    m_Mesh->RecalculateBounds();
    // Tells users and listeners of the deletion, takes their nodes off the lists and lets go of
    // the payload.
    m_Mesh->CleanupBeforeDelete();
    const std::vector<std::string> expected = {"first modified",
                                               "second modified",
                                               "first bounds",
                                               "second bounds",
                                               "listener bounds",
                                               "first deleted (mesh Rock)",
                                               "second deleted (mesh Rock)",
                                               "listener deleted"};
    EXPECT_EQ(gHeard, expected);
    EXPECT_FALSE(first->node.IsInList());
    EXPECT_FALSE(listenerNode.IsInList());
    EXPECT_EQ(m_Mesh->GetSharedMeshData(), nullptr);
    gHeard.clear();
    m_Mesh->CleanupBeforeDelete();
    EXPECT_TRUE(gHeard.empty()) << "a second clean-up sends nothing";
    // The list is not cleared after this, so the later comparison also shows that destroying a
    // cleaned-up mesh sends nothing more.
    DestroySingleObject(m_Mesh);
    m_Mesh = nullptr;
    // A user that goes first leaves the list by itself.
    Mesh* other = NewRegisteredObject<Mesh>();
    other->AddObjectUser(first->node);
    other->AddObjectUser(second->node);
    // Its node leaves the mesh's list, so the next message goes to the second probe alone.
    DestroySingleObject(first);
    other->MarkModified(kPosition, false);
    EXPECT_EQ(gHeard, std::vector<std::string>{"second modified"});
    DestroySingleObject(other);
    // Destroying the mesh freed the node, so the probe can be destroyed without a list to leave.
    EXPECT_FALSE(second->node.IsInList());
    DestroySingleObject(second);
}

TEST_F(MeshTest, MarkModifiedDirtiesShapesOnlyWhenOneExistsAndDropsBoneBoxes)
{
    MakeQuad();
    m_Mesh->UnshareMeshData();
    // One bind pose means one bone, which is why the rows expect a single bone box. The zeroed
    // weights below name bone 0 for every vertex.
    m_Mesh->GetSharedMeshData()->GetBindPoses().push_back(Matrix4x4f::identity);
    const BoneWeights4 weights[4] = {};
    m_Mesh->SetBoneWeightsUnchecked(weights, 4);
    struct Case
    {
        const char* name;
        uint32_t channels;
        bool indices;
        bool withShape;
        bool boxesKept;
        uint8_t dirty;
    };
    // Moved positions and changed indices make the bone boxes stale and turn an existing collision
    // shape dirty. Normals affect neither. Without a shape the boxes still go, but the cache stays
    // unmarked.
    const Case cases[] = {
        {"normals only", kNormal, false, true, true, kMeshVerticesDirty},
        {"positions", kPosition, false, true, false, kMeshVerticesDirty},
        {"indices", 0, true, true, false, kMeshIndicesDirty},
        {"positions without a shape", kPosition, false, false, false, kMeshVerticesDirty},
    };
    for (const Case& c : cases)
    {
        // Rebuilds the box an earlier row dropped, so a row that expects none has one to lose.
        m_Mesh->UpdateBonesAABB();
        ASSERT_EQ(m_Mesh->GetBonesAABB().size(), 1u) << c.name;
        // New for each row, so that its count of releases starts at 0.
        ScopedTokenMeshPhysics physics;
        CollisionMeshCache& shapes = m_Mesh->GetCollisionMeshCache();
        shapes.Reset();
        if (c.withShape)
            shapes.GetOrCreateConvexMesh(*m_Mesh);
        // Flags raised by earlier edits stay up through the loop, so the first check below looks
        // only at what this call added and the second at the expected flag being up.
        const uint8_t before = m_Mesh->GetDirtyFlags();
        m_Mesh->MarkModified(c.channels, c.indices);
        EXPECT_EQ(m_Mesh->GetDirtyFlags() & ~before, c.dirty & ~before) << c.name;
        EXPECT_EQ(m_Mesh->GetDirtyFlags() & c.dirty, c.dirty) << c.name;
        EXPECT_EQ(shapes.IsDirty(), c.withShape && !c.boxesKept) << c.name;
        EXPECT_EQ(m_Mesh->GetBonesAABB().size(), c.boxesKept ? 1u : 0u) << c.name;
        // Has to come before physics leaves scope, because the shape is a token of that object and
        // the release is counted there.
        shapes.Release();
        EXPECT_EQ(physics.releases, c.withShape ? 1 : 0) << c.name;
        shapes.Reset();
    }
}

TEST_F(MeshTest, ScriptSettersCheckIndicesAgainstVerticesAndSubMeshes)
{
    MakeQuad();
    const int32_t valid[6] = {0, 1, 2, 0, 2, 3};
    const int32_t four[4] = {0, 1, 2, 3};
    // Vertices run from 0 to 3, so 4 is the first index too far.
    const int32_t past[3] = {0, 1, 4};
    const std::string outOfBounds = "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4";
    struct Case
    {
        const int32_t* indices;
        uint32_t count;
        int32_t subMesh;
        int32_t topology;
        int32_t baseVertex;
        std::string message;
    };
    // The base vertex is added before the range check: with 2 the first three indices reach 2 + 2
    // = 4, and with -1 the index 0 falls to -1. The mesh has one sub-mesh, so number 1 is out of
    // range.
    const Case cases[] = {
        {nullptr, 3, 0, 0, 0, "failed setting triangles. triangles is NULL"},
        {valid, 6, 1, 0, 0, "Failed setting triangles. Submesh index is out of bounds."},
        {four, 4, 0, 0, 0, "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {past, 3, 0, 0, 0, outOfBounds},
        {valid, 3, 0, 0, 2, outOfBounds},
        {valid, 3, 0, 0, -1, outOfBounds},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(m_Mesh->SetIndices(c.indices, c.count, c.subMesh, c.topology, true, c.baseVertex)) << c.message;
        ASSERT_EQ(capture.Count(), 1u) << c.message;
        EXPECT_EQ(capture.Entry(0).message, c.message);
        EXPECT_EQ(capture.Entry(0).instanceID, m_Mesh->GetInstanceID());
        // The quad's six indices are still there, so a refused call changes nothing.
        EXPECT_EQ(m_Mesh->GetSubMesh(0).indexCount, 6u);
    }
    // A negative base vertex is fine while every index stays in range.
    const int32_t shifted[3] = {1, 2, 3};
    // 1, 2, 3 with base vertex -1 address vertices 0, 1, 2.
    ASSERT_TRUE(m_Mesh->SetIndices(shifted, 3, 0, kMeshTopologyTriangles, true, -1));
    dynamic_array<uint32_t> read(kMemTempAlloc);
    // True asks for the base vertex to be added. The stored indices stay 1, 2, 3, as the later
    // read with false shows.
    ASSERT_TRUE(m_Mesh->GetIndices(0, true, read));
    EXPECT_EQ(std::vector<uint32_t>(read.begin(), read.end()), (std::vector<uint32_t>{0, 1, 2}));
    // The record's range is that of the stored indices, before the base vertex: lowest 1, three
    // vertices.
    EXPECT_EQ(m_Mesh->GetSubMesh(0).firstVertex, 1u);
    EXPECT_EQ(m_Mesh->GetSubMesh(0).vertexCount, 3u);
    EXPECT_EQ(m_Mesh->GetSubMesh(0).localAABB, AABB(Vector3f(0.5f, 1, 0), Vector3f(0.5f, 1, 0)));
    // Fewer positions than the triangles need keep the old ones.
    const Vector3f two[2] = {{9, 9, 9}, {8, 8, 8}};
    ScopedLogCapture capture;
    // The triangle needs vertices 0 to 2, and two positions would not cover them.
    EXPECT_FALSE(m_Mesh->SetVertices(two, 2));
    EXPECT_EQ(capture.Entry(0).message,
              "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.");
    EXPECT_EQ(m_Mesh->GetVertexCount(), 4u);
    // An index past 16 bits widens the buffer and keeps the other sub-meshes.
    dynamic_array<Vector3f> many(70000, Vector3f(1, 1, 1), kMemTempAlloc);
    ASSERT_TRUE(m_Mesh->SetVertices(many.data(), 70000));
    m_Mesh->SetSubMeshCount(2);
    const int32_t wide[3] = {69999, 65536, 1};
    ASSERT_TRUE(m_Mesh->SetIndices(wide, 3, 1, kMeshTopologyTriangles, false, 0));
    // 69999 is above 65535, so the whole buffer turns to 32 bits, sub-mesh 0 included; its indices
    // are read back below to show that they came through.
    EXPECT_TRUE(m_Mesh->Uses32BitIndices());
    ASSERT_TRUE(m_Mesh->GetIndices(0, false, read));
    EXPECT_EQ(std::vector<uint32_t>(read.begin(), read.end()), (std::vector<uint32_t>{1, 2, 3}));
    ASSERT_TRUE(m_Mesh->GetIndices(1, false, read));
    EXPECT_EQ(std::vector<uint32_t>(read.begin(), read.end()), (std::vector<uint32_t>{69999, 65536, 1}));
    // Three indices of four bytes come before it; at 16 bits it would start at 6.
    EXPECT_EQ(m_Mesh->GetSubMesh(1).firstByte, 12u);
}

TEST_F(MeshTest, ChannelSettersConvertAndGrowingFillsDefaults)
{
    ASSERT_TRUE(m_Mesh->SetVertices(kQuad, 2));
    const uint8_t red[8] = {255, 0, 0, 255, 255, 0, 0, 255};
    m_Mesh->SetChannel(kShaderChannelColor, kChannelFormatUNorm8, 4, red);
    const float uv[4] = {0.25f, 0.5f, 0.75f, 1};
    m_Mesh->SetChannel(kShaderChannelTexCoord0, kChannelFormatFloat32, 2, uv);
    // Going from two vertices to four keeps the first two and fills the rest with the channel's
    // default.
    ASSERT_TRUE(m_Mesh->SetVertices(kQuad, 4));
    uint8_t colors[16];
    m_Mesh->ExtractColors32(colors);
    EXPECT_EQ(std::vector<uint8_t>(colors, colors + 8), std::vector<uint8_t>(red, red + 8));
    EXPECT_EQ(std::vector<uint8_t>(colors + 8, colors + 16), std::vector<uint8_t>(8, 255)) << "added vertices are white";
    float floats[16];
    m_Mesh->ExtractColors(floats);
    // Element 1 is the green of vertex 0, red's 0. Element 12 is the red of vertex 3, one of the
    // white ones; bytes of 255 read as 1.0.
    EXPECT_EQ(floats[1], 0.0f);
    EXPECT_EQ(floats[12], 1.0f);
    float uv3[12];
    // Asks for three floats where two are stored, and the missing third reads as 0.
    m_Mesh->ExtractUVs(0, 3, uv3);
    EXPECT_EQ(std::vector<float>(uv3, uv3 + 6), (std::vector<float>{0.25f, 0.5f, 0, 0.75f, 1, 0}));
    EXPECT_EQ(m_Mesh->GetBounds(), AABB(Vector3f(0.5f, 1, 0), Vector3f(0.5f, 1, 0))) << "a new count brings the bounds along";
    m_Mesh->RemoveChannels(kColor);
    EXPECT_FALSE(m_Mesh->HasChannel(kShaderChannelColor));
    // The buffer still holds the earlier colours, so the zero shows that the call writes even when
    // the channel is gone.
    m_Mesh->ExtractColors32(colors);
    EXPECT_EQ(colors[0], 0) << "an absent channel reads zero";
}
} // namespace MeshTests
