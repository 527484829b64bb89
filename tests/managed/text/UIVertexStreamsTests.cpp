// Splitting UI vertices into channel lists and building them back from indices.
#include <gtest/gtest.h>
#include <string>
#include "managed/text/UIVertexStreams.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace UIVertexStreamsTests
{
using namespace QuarnEngine;
using UIVertexStreams::List;

// Splits a list of UI vertices into one list per channel, and joins the channels again through an
// index list. The fixture creates empty managed lists and four vertices that carry their own
// number, so a rebuilt vertex shows which source it came from. The tests split first and rebuild
// from the same channel lists, then look at the managed list's size, version and backing array as
// well as its values.
template <class T>
List<T>* NewList()
{
    return static_cast<List<T>*>(Scripting::NewObject(gKavexClassSlot<List<T>>));
}

class UIVertexStreamsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        // The initializer fills the struct by position: positions, colors, the four uv lists,
        // normals, tangents. The uv lists share one type, so the compiler would not notice two of
        // them swapped.
        m_Channels = {NewList<Vector3>(), NewList<Color32>(), NewList<Vector2>(), NewList<Vector2>(),
                      NewList<Vector2>(), NewList<Vector2>(), NewList<Vector3>(), NewList<Vector4>()};
        m_Vertices = NewList<UIVertex>();
        for (int32_t i = 0; i < 4; ++i)
        {
            // Vertex i holds i in position.x, color.b and uv3.y; the other fields keep their
            // defaults, which the split test reads back from normals and tangents.
            UIVertex vertex;
            vertex.position = Vector3(static_cast<float>(i), 0.0f, 0.0f);
            vertex.color = Color32(0, 0, static_cast<uint8_t>(i), 255);
            vertex.uv3 = Vector2(0.0f, static_cast<float>(i));
            m_Vertices->Add(vertex);
        }
    }

    UIVertexStreams::ChannelLists m_Channels{};
    List<UIVertex>* m_Vertices = nullptr;
};

TEST_F(UIVertexStreamsTest, SplitAndRebuildGiveTheVerticesBackPerIndex)
{
    UIVertexStreams::SplitUIVertexStreams(m_Vertices, m_Channels);
    ASSERT_EQ(m_Channels.positions->m_Size, 4);
    EXPECT_EQ(m_Channels.colors->m_Size, 4);
    EXPECT_EQ(m_Channels.uv3->get_Item(2).y, 2.0f);
    EXPECT_EQ(m_Channels.normals->get_Item(0).z, -1.0f) << "the vertex default";
    EXPECT_EQ(m_Channels.tangents->get_Item(0).w, -1.0f);

    List<int32_t>* indices = NewList<int32_t>();
    UIVertexStreams::SplitIndicesStreams(m_Vertices, indices);
    ASSERT_EQ(indices->m_Size, 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(indices->get_Item(i), i);

    indices->Clear();
    // Six indices over four vertices, with 0 and 2 repeated, so the result's length follows the
    // indices and not the channels.
    for (const int32_t index : {0, 1, 2, 2, 3, 0})
        indices->Add(index);
    List<UIVertex>* rebuilt = NewList<UIVertex>();
    // Read before the rebuild, because the whole rebuild must count as a single change to the
    // list, not one per vertex.
    const int32_t version = rebuilt->m_Version;
    UIVertexStreams::CreateUIVertexStream(rebuilt, m_Channels, indices);
    ASSERT_EQ(rebuilt->m_Size, 6);
    EXPECT_EQ(rebuilt->m_Version, version + 1);
    EXPECT_EQ(rebuilt->m_Items->Length(), 6u) << "a new backing array of exactly the length";
    // Index entry 4 is 3, so position.x is 3; entry 3 is 2, giving blue 2; entry 5 is 0, giving
    // uv3.y 0.
    EXPECT_EQ(rebuilt->get_Item(4).position.x, 3.0f);
    EXPECT_EQ(rebuilt->get_Item(3).color.b, 2);
    EXPECT_EQ(rebuilt->get_Item(5).uv3.y, 0.0f);
}

TEST_F(UIVertexStreamsTest, ALongEnoughBackingArrayIsReused)
{
    List<int32_t>* indices = NewList<int32_t>();
    // Nine entries leave a backing array longer than the four indices needed. The split must then
    // keep that array and only bring the size down to 4.
    for (int32_t i = 0; i < 9; ++i)
        indices->Add(7);
    auto* storage = indices->m_Items;
    UIVertexStreams::SplitIndicesStreams(m_Vertices, indices);
    EXPECT_EQ(indices->m_Items, storage);
    EXPECT_EQ(indices->m_Size, 4);
}

TEST_F(UIVertexStreamsTest, AnIndexOutsideAChannelRaisesAndWritesNothing)
{
    UIVertexStreams::SplitUIVertexStreams(m_Vertices, m_Channels);
    // Leaves uv1 with three entries while the other channels keep four, so index 3 is valid
    // everywhere but there.
    m_Channels.uv1->RemoveAt(3);
    List<int32_t>* indices = NewList<int32_t>();
    for (const int32_t index : {0, 1, 3})
        indices->Add(index);
    List<UIVertex>* rebuilt = NewList<UIVertex>();
    // The vertex already in the list makes a partial write or an early clear visible in the size.
    rebuilt->Add(UIVertex());
    std::string raised;
    try
    {
        UIVertexStreams::CreateUIVertexStream(rebuilt, m_Channels, indices);
    }
    catch (...)
    {
        raised = "raised";
    }
    EXPECT_EQ(raised, "raised") << "index 3 is past the shortened uv1 list";
    EXPECT_EQ(rebuilt->m_Size, 1) << "nothing written";
}
} // namespace UIVertexStreamsTests
