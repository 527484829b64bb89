// The vertex helper's streams: defaults, quads, pooled lists, and the copy
// into and out of an engine mesh.
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <vector>
#include "managed/ui/core/VertexHelper.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
using QuarnEngine::Color32;
using QuarnEngine::Mesh;
using QuarnEngine::UIVertex;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using QuarnEngine::Vector4;

namespace
{
template <class T>
using List = System::Collections::Generic::List<T>;
} // namespace

class VertexHelperTest : public UITest
{
protected:
    static UI::VertexHelper* NewHelper()
    {
        // Allocates without calling a constructor, so the tests also show that the streams are set
        // up on first use. The handle keeps the object alive while only native code points to it;
        // it is not released here.
        auto* helper = static_cast<UI::VertexHelper*>(KavexObjectNew(gKavexClassSlot<UI::VertexHelper>));
        KavexGCHandleNew(helper, false);
        return helper;
    }
    static Mesh* NewMesh()
    {
        auto* mesh = static_cast<Mesh*>(KavexObjectNew(gKavexClassSlot<Mesh>));
        KavexGCHandleNew(mesh, false);
        // Unlike the helper, a mesh gets its constructor called before it is used.
        QuarnEngine::Api(mesh)->ctor();
        return mesh;
    }
    static int32_t VertexCount(Mesh* mesh) { return static_cast<int32_t>(QuarnEngine::Api(mesh)->get_vertices()->Length()); }
    // The x coordinate equals the vertex's number, so vertices can be told apart; the other values
    // are the same for all.
    static void AddVertices(UI::VertexHelper* helper, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            helper->AddVert(Vector3(float(i), 0.0f, 0.0f), Color32{1, 2, 3, 4}, Vector2(0.0f, 0.0f));
    }
    // What the method threw, or null.
    static KavexObject* Thrown(UI::VertexHelper* helper, const char* name, void* argument)
    {
        // Calling through the runtime turns a managed exception into a returned object. The method
        // is looked up by name alone, and the argument is passed as an object pointer, so this
        // fits methods with one reference parameter.
        void* arguments[] = {argument};
        KavexObject* exception = nullptr;
        KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<UI::VertexHelper>, name), helper, arguments, &exception);
        return exception;
    }
    // No exception becomes an empty string, so EXPECT_STREQ can treat success and failure alike.
    static const char* ClassOf(KavexObject* object) { return object ? KavexClassGetName(KavexObjectGetClass(object)) : ""; }
};

TEST_F(VertexHelperTest, ANewHelperIsEmptyAndTheShortAddStoresTheDefaults)
{
    // Clear, the counts and Dispose all have to work on a helper that has no vertices yet, and
    // AddVert has to work after that Dispose.
    UI::VertexHelper* helper = NewHelper();
    helper->Clear();
    EXPECT_EQ(helper->get_currentVertCount(), 0);
    EXPECT_EQ(helper->get_currentIndexCount(), 0);
    helper->Dispose();

    helper->AddVert(Vector3(1.0f, 2.0f, 3.0f), Color32{10, 20, 30, 40}, Vector2(0.5f, 0.25f));
    UIVertex vertex;
    // Filled with 9 beforehand, so the zeros expected below must have been written by
    // PopulateUIVertex and can't be left over.
    vertex.uv1 = vertex.uv2 = vertex.uv3 = Vector2(9.0f, 9.0f);
    helper->PopulateUIVertex(vertex, 0);
    EXPECT_TRUE(vertex.normal == Vector3(0.0f, 0.0f, -1.0f));
    EXPECT_TRUE(vertex.tangent == Vector4(1.0f, 0.0f, 0.0f, -1.0f));
    EXPECT_TRUE(vertex.uv0 == Vector2(0.5f, 0.25f));
    for (Vector2 uv : {vertex.uv1, vertex.uv2, vertex.uv3})
        EXPECT_TRUE(uv == Vector2(0.0f, 0.0f));
    EXPECT_EQ(vertex.color.a, 40);
    EXPECT_EQ(helper->get_currentVertCount(), 1);
}

TEST_F(VertexHelperTest, QuadsAppendTwoTrianglesFromTheirFirstVertex)
{
    UI::VertexHelper* helper = NewHelper();
    auto* quad = static_cast<KavexArrayOf<UIVertex>*>(KavexArrayNew(gKavexClassSlot<UIVertex>, 4));
    helper->AddUIVertexQuad(quad);
    helper->AddUIVertexQuad(quad);
    // The second quad starts at vertex 4, so its indices are the first quad's plus 4: 0, 1, 2, 2,
    // 3, 0 becomes 4, 5, 6, 6, 7, 4.
    const std::vector<int32_t> expected{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    ASSERT_EQ(helper->get_currentIndexCount(), 12);
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ((*helper->m_Indices->m_Items)[i], expected[size_t(i)]) << i;

    // Three vertices: they are added, then the fourth is an index error.
    auto* shortQuad = static_cast<KavexArrayOf<UIVertex>*>(KavexArrayNew(gKavexClassSlot<UIVertex>, 3));
    EXPECT_STREQ(ClassOf(Thrown(helper, "AddUIVertexQuad", shortQuad)), "IndexOutOfRangeException");
    // Eight vertices from the two full quads plus the three added before the error. The failed
    // call does not take its vertices back.
    EXPECT_EQ(helper->get_currentVertCount(), 11);
    UIVertex vertex;
    EXPECT_STREQ(ClassOf([&] {
                     // Index 11 equals the vertex count, so it is the first invalid one. Both
                     // arguments are passed by address: the vertex as a reference to fill, the
                     // index as a boxed-free value.
                     int32_t index = 11;
                     void* arguments[] = {&vertex, &index};
                     KavexObject* exception = nullptr;
                     KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<UI::VertexHelper>, "PopulateUIVertex"), helper, arguments,
                                        &exception);
                     return exception;
                 }()),
                 "ArgumentOutOfRangeException");
}

TEST_F(VertexHelperTest, DisposedStreamsGoBackToTheirPools)
{
    UI::VertexHelper* first = NewHelper();
    AddVertices(first, 3);
    // Compared as a set, because the shared pool may hand the two lists out in either order.
    const std::set<void*> vector3Lists{first->m_Positions, first->m_Normals};
    auto* indices = first->m_Indices;
    first->Dispose();
    EXPECT_FALSE(first->m_ListsInitialized);
    EXPECT_EQ(first->get_currentVertCount(), 0);

    // With the first helper's lists back in the pools, this one should pick up the same objects
    // instead of allocating new ones.
    UI::VertexHelper* second = NewHelper();
    AddVertices(second, 1);
    // Positions and normals share one pool of Vector3 lists.
    EXPECT_EQ((std::set<void*>{second->m_Positions, second->m_Normals}), vector3Lists);
    EXPECT_EQ(second->m_Indices, indices);
    // One vertex and not four: the reused lists carry nothing over from the first helper.
    EXPECT_EQ(second->get_currentVertCount(), 1);
    second->Dispose();
}

// The two rows sit on either side of the limit: 64999 vertices are copied, 65000 raise an
// ArgumentException.
TEST_F(VertexHelperTest, FillMeshTakesUpTo64999VerticesAndLeavesTheMeshEmptyBeyond)
{
    struct Row
    {
        int32_t vertices;
        bool throws;
    };
    for (const Row& row : {Row{64999, false}, Row{65000, true}})
    {
        UI::VertexHelper* helper = NewHelper();
        AddVertices(helper, row.vertices);
        helper->AddTriangle(0, 1, 2);
        Mesh* mesh = NewMesh();
        KavexObject* exception = Thrown(helper, "FillMesh", mesh);
        EXPECT_STREQ(ClassOf(exception), row.throws ? "ArgumentException" : "") << row.vertices;
        // After the exception the mesh has no vertices at all, so a failed fill does not leave
        // part of the data behind.
        EXPECT_EQ(VertexCount(mesh), row.throws ? 0 : row.vertices);
        helper->Dispose();
    }
}

// Data goes from the source helper to one mesh, from there into a second helper and on to another
// mesh. Comparing the two meshes covers both directions of the copy.
TEST_F(VertexHelperTest, AMeshReadIntoAHelperFillsAnotherMeshWithTheSameNineStreams)
{
    UI::VertexHelper* source = NewHelper();
    for (int32_t i = 0; i < 4; ++i)
    {
        // Values change with i, so reordered vertices would show, and each uv set has its own y
        // from 0.1 to 0.4, so swapped sets would show as well.
        const float f = float(i);
        source->AddVert(Vector3(f, f + 1.0f, f + 2.0f), Color32{uint8_t(i), 50, 100, 200}, Vector2(f, 0.1f),
                        Vector2(f, 0.2f), Vector2(f, 0.3f), Vector2(f, 0.4f), Vector3(0.0f, f, 1.0f),
                        Vector4(1.0f, 0.0f, f, -1.0f));
    }
    source->AddTriangle(0, 1, 2);
    source->AddTriangle(2, 3, 0);
    Mesh* first = NewMesh();
    source->FillMesh(first);

    auto* copy = static_cast<UI::VertexHelper*>(KavexObjectNew(gKavexClassSlot<UI::VertexHelper>));
    KavexGCHandleNew(copy, false);
    // The constructor that takes a mesh reads its streams, so this helper is built here and not
    // with NewHelper, which calls no constructor.
    copy->ctor(first);
    Mesh* second = NewMesh();
    copy->FillMesh(second);

    QuarnEngine::MeshApi* a = QuarnEngine::Api(first);
    QuarnEngine::MeshApi* b = QuarnEngine::Api(second);
    // Missing, unequal or empty arrays count as different. Otherwise two meshes that both lost a
    // stream would pass as equal. The elements are compared byte for byte.
    auto same = [](auto* lhs, auto* rhs) {
        if (!lhs || !rhs || lhs->Length() != rhs->Length() || lhs->Length() == 0)
            return false;
        for (uintptr_t i = 0; i < lhs->Length(); ++i)
        {
            if (memcmp(&(*lhs)[i], &(*rhs)[i], sizeof((*lhs)[i])) != 0)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(same(a->get_vertices(), b->get_vertices()));
    EXPECT_TRUE(same(a->get_colors32(), b->get_colors32()));
    EXPECT_TRUE(same(a->get_uv(), b->get_uv()));
    EXPECT_TRUE(same(a->get_uv2(), b->get_uv2()));
    EXPECT_TRUE(same(a->get_uv3(), b->get_uv3()));
    EXPECT_TRUE(same(a->get_uv4(), b->get_uv4()));
    EXPECT_TRUE(same(a->get_normals(), b->get_normals()));
    EXPECT_TRUE(same(a->get_tangents(), b->get_tangents()));
    EXPECT_TRUE(same(a->GetIndices(0), b->GetIndices(0)));
    EXPECT_EQ(b->GetIndices(0)->Length(), 6u);
    // Checks against the original value, which a comparison of the two meshes alone would not do.
    EXPECT_EQ((*b->get_uv4())[3].y, 0.4f);
    source->Dispose();
    copy->Dispose();
}
TEST_F(VertexHelperTest, VertexListsFillTheStreamsAndComeBackAsTriangles)
{
    auto* triangles = static_cast<List<UIVertex>*>(Scripting::NewObject(gKavexClassSlot<List<UIVertex>>));
    for (int i = 0; i < 6; ++i)
    {
        UIVertex vertex;
        // The position is the vertex's number, which lets the last checks tell which vertex each
        // stream entry came from.
        vertex.position = Vector3(float(i), 0.0f, 0.0f);
        triangles->Add(vertex);
    }
    UI::VertexHelper* helper = NewHelper();
    helper->AddUIVertexTriangleStream(nullptr); // ignored
    // A triangle stream has no indices of its own, so each vertex gets its own number: 0 to 5.
    helper->AddUIVertexTriangleStream(triangles);
    EXPECT_EQ(helper->get_currentVertCount(), 6);
    ASSERT_EQ(helper->get_currentIndexCount(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ((*helper->m_Indices->m_Items)[i], i);

    // A list with indices: the conversion refills the streams from it, the
    // indices are appended as they are.
    auto* indices = static_cast<List<int32_t>*>(Scripting::NewObject(gKavexClassSlot<List<int32_t>>));
    for (int32_t index : {0, 1, 2})
        indices->Add(index);
    // The vertices are replaced and the indices added: the vertex count stays at 6 and does not
    // become 12, while the index count goes from 6 to 9.
    helper->AddUIVertexStream(triangles, indices);
    helper->AddUIVertexStream(nullptr, nullptr);
    EXPECT_EQ(helper->get_currentVertCount(), 6);
    EXPECT_EQ(helper->get_currentIndexCount(), 9);
    // The first appended index is still 0; it is not shifted by the six that came before it.
    EXPECT_EQ((*helper->m_Indices->m_Items)[6], 0);

    auto* stream = static_cast<List<UIVertex>*>(Scripting::NewObject(gKavexClassSlot<List<UIVertex>>));
    helper->GetUIVertexStream(stream);
    // Reading back writes one vertex for each index, so nine entries come from six vertices. Entry
    // 5 uses index 5 and has x = 5; entry 8 uses the last appended index, 2, and has x = 2.
    ASSERT_EQ(stream->m_Size, 9);
    EXPECT_EQ((*stream->m_Items)[5].position.x, 5.0f);
    EXPECT_EQ((*stream->m_Items)[8].position.x, 2.0f);
    helper->Dispose();
}
} // namespace UITests
