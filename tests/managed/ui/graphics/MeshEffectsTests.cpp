// The mesh effects: the shadow's copies and their alpha, its limited
// distance, switching it off, an effect without a graphic, the outline's
// four copies, positions as second UVs, and the whole-mesh form's helper
// disposed when an effect throws.
#include <cstring>
#include <functional>
#include "managed/ui/graphics/MeshEffectTypes.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/ui/graphics/ImageTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
using QuarnEngine::Color32;
using QuarnEngine::UIVertex;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

// Keeps the helper it was given, then raises.
struct ThrowingMeshEffect : UI::BaseMeshEffect
{
    // Kept so that a test can inspect the helper after the exception has ended the call.
    UI::VertexHelper* m_Given;

    void ModifyMeshHelper(UI::VertexHelper* vh)
    {
        // The reference is stored through the write barrier because it lives in a managed object.
        // It has to be stored before the raise, since nothing after the raise runs.
        KavexGCWriteBarrier(&m_Given, vh);
        CorlibRaise("InvalidOperationException", "the effect failed");
    }
};

// Compares meshes as flat triangle streams, so an indexed quad and the longer list an effect
// leaves behind can be checked in the same way.
class MeshEffectsTest : public ImageTest
{
protected:
    // A 20 × 10 quad centred on the origin whose vertices have the alpha.
    static UI::VertexHelper* Quad(uint8_t alpha = 255)
    {
        // Corners run lower left, upper left, upper right, lower right. The two triangles share
        // corners 0 and 2, so the quad has 4 vertices but yields 6 in a stream, in the order 0, 1,
        // 2, 2, 3, 0.
        auto* helper = static_cast<UI::VertexHelper*>(KavexObjectNew(gKavexClassSlot<UI::VertexHelper>));
        const Color32 color{200, 100, 50, alpha};
        helper->AddVert(Vector3(-10.0f, -5.0f, 0.0f), color, Vector2(0.0f, 0.0f));
        helper->AddVert(Vector3(-10.0f, 5.0f, 0.0f), color, Vector2(0.0f, 1.0f));
        helper->AddVert(Vector3(10.0f, 5.0f, 0.0f), color, Vector2(1.0f, 1.0f));
        helper->AddVert(Vector3(10.0f, -5.0f, 0.0f), color, Vector2(1.0f, 0.0f));
        helper->AddTriangle(0, 1, 2);
        helper->AddTriangle(2, 3, 0);
        return helper;
    }
    static std::vector<UIVertex> Stream(UI::VertexHelper* helper)
    {
        // The list is on loan from a pool, so the vertices are copied out before it goes back. The
        // copy stops at m_Size, because the array behind a list can be longer than its contents.
        UI::UIVertexList* list = UI::BorrowVertexList();
        helper->GetUIVertexStream(list);
        std::vector<UIVertex> vertices(list->m_Items->Data(), list->m_Items->Data() + list->m_Size);
        UI::ReturnVertexList(list);
        return vertices;
    }
    template <class T>
    T* AddEffect(UI::Graphic* graphic, const char* className)
    {
        return AddScript<T>(ObjectOf(graphic), UI::kUIImage, "QuarnEngine.UI", className);
    }
    static int32_t WorkerMeshVertices()
    {
        // The worker mesh is static and shared by graphics, so the count describes whichever
        // graphic filled it last. Read it straight after the Rebuild in question.
        return int32_t(QuarnEngine::Api(UI::Graphic::get_workerMesh())->get_vertices()->m_Length);
    }
};

TEST_F(MeshEffectsTest, EachEffectRewritesTheQuadItsWay)
{
    UI::Image* image = NewLoggedImage();
    auto* shadow = AddEffect<UI::Shadow>(image, "Shadow");
    auto* outline = AddEffect<UI::Outline>(image, "Outline");
    auto* uv1 = AddEffect<UI::PositionAsUV1>(image, "PositionAsUV1");
    // The untouched quad's stream is the baseline: six vertices that each expected block repeats
    // with its own offset and colour.
    const std::vector<UIVertex> source = Stream(Quad());
    const struct
    {
        const char* what;
        std::function<void(UI::VertexHelper*)> modify;
        std::vector<Vector2> offsets; // of the tinted copies, block by block; the originals follow
    } cases[] = {
        {"shadow", [shadow](UI::VertexHelper* vh) { shadow->ModifyMesh(vh); }, {{1.0f, -1.0f}}},
        {"outline", [outline](UI::VertexHelper* vh) { outline->ModifyMesh(vh); },
         {{1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {-1.0f, 1.0f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        UI::VertexHelper* helper = Quad();
        c.modify(helper);
        const std::vector<UIVertex> result = Stream(helper);
        // One copy plus the originals makes 6 x 2 = 12 vertices for the shadow, and four copies
        // make 6 x 5 = 30 for the outline. It is an ASSERT because the loops below index up to
        // that size.
        ASSERT_EQ(result.size(), source.size() * (c.offsets.size() + 1));
        for (size_t block = 0; block <= c.offsets.size(); ++block)
        {
            // The originals form the last block, so their triangles come after the tinted ones and
            // are drawn over them.
            const bool original = block == c.offsets.size();
            for (size_t i = 0; i < source.size(); ++i)
            {
                const UIVertex& v = result[block * source.size() + i];
                const Vector2 offset = original ? Vector2(0.0f, 0.0f) : c.offsets[block];
                EXPECT_EQ(v.position, source[i].position + Vector3(offset)) << block << " " << i;
                EXPECT_EQ(v.color.r, original ? 200 : 0);
                // 0.5 x 255 is 127.5, cut to 127, and 127 x 255 / 255 leaves 127.
                EXPECT_EQ(v.color.a, original ? 255 : 127) << "the effect's 0.5 as 8 bits, times the vertex's full alpha";
                EXPECT_EQ(v.uv0, source[i].uv0);
            }
        }
    }

    UI::VertexHelper* helper = Quad();
    uv1->ModifyMesh(helper);
    // Still 4 and not 6: this effect rewrites the vertices in place and does not turn the quad
    // into a triangle stream.
    ASSERT_EQ(helper->get_currentVertCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(VertexAt(helper, i).uv1, Vector2(VertexAt(helper, i).position.x, VertexAt(helper, i).position.y));
    // A helper without vertices has to pass through unchanged, with no vertex read or added.
    UI::VertexHelper* empty = static_cast<UI::VertexHelper*>(KavexObjectNew(gKavexClassSlot<UI::VertexHelper>));
    uv1->ModifyMesh(empty);
    EXPECT_EQ(empty->get_currentVertCount(), 0);
}

TEST_F(MeshEffectsTest, TheShadowsAlphaIsTheVertexAlphaTimesTheEffectsOverTwoFiftyFiveAndItsDistanceIsLimited)
{
    UI::Image* image = NewLoggedImage();
    auto* shadow = AddEffect<UI::Shadow>(image, "Shadow");
    for (bool useGraphicAlpha : {true, false})
    {
        // The flag decides whether the vertex's own alpha scales the effect's. With it 128 x 128 /
        // 255 = 64.25 gives 64; without it the effect's 128 is used as it stands.
        shadow->m_UseGraphicAlpha = KavexBoolean::From(useGraphicAlpha);
        UI::UIVertexList* verts = UI::BorrowVertexList();
        Quad(128)->GetUIVertexStream(verts);
        // The range 0 to m_Size is taken before the call and covers the six original vertices. The
        // list then grows to twelve, with the shadow at 0 to 5 and the originals from 6 on.
        shadow->ApplyShadow(verts, Color32{0, 0, 0, 128}, 0, verts->m_Size, 2.0f, 3.0f);
        EXPECT_EQ(verts->get_Item(0).color.a, useGraphicAlpha ? 64 : 128) << "128 x 128 / 255, truncated";
        EXPECT_EQ(verts->get_Item(6).color.a, 128) << "the copy keeps its own";
        UI::ReturnVertexList(verts);
    }

    // Emptied so that the next check sees just what the setter marks.
    UIEventLog().clear();
    // Each axis is limited to 600 and keeps its sign, so (1000, -1000) is stored as (600, -600).
    shadow->set_effectDistance(Vector2(1000.0f, -1000.0f));
    EXPECT_EQ(shadow->get_effectDistance(), Vector2(600.0f, -600.0f));
    EXPECT_EQ(TakeUIEventLog(), std::vector<std::string>{"vertices"});
    // 700 is limited to 600 before it is compared with the stored value, so this call counts as no
    // change.
    shadow->set_effectDistance(Vector2(700.0f, -600.0f));
    EXPECT_TRUE(TakeUIEventLog().empty()) << "the same limited distance marks nothing";
}

TEST_F(MeshEffectsTest, SwitchingAShadowOffMarksItsGraphicAndTheNextRebuildDrawsNoShadow)
{
    UI::Image* image = NewLoggedImage(20.0f, 10.0f);
    auto* shadow = AddEffect<UI::Shadow>(image, "Shadow");
    image->Rebuild(UI::kCanvasUpdatePreRender);
    // Six stream vertices for the shadow and six for the image. Without an active effect the mesh
    // keeps the plain quad's 4, which is what the last count of this part checks.
    EXPECT_EQ(WorkerMeshVertices(), 12);
    UIEventLog().clear();
    SetEnabled(shadow, false);
    EXPECT_EQ(TakeUIEventLog(), std::vector<std::string>{"vertices"});
    // Switching off just queues the graphic. The mesh changes at the next rebuild, which the test
    // runs by hand.
    EXPECT_TRUE(Queued(image));
    image->Rebuild(UI::kCanvasUpdatePreRender);
    EXPECT_EQ(WorkerMeshVertices(), 4);

    // Without a graphic on its object an effect marks nothing and raises nothing.
    ::GameObject* bare = NewRectObject("Bare", &ObjectOf(m_Canvas), 10.0f, 10.0f);
    // Capturing starts before the effect is added, so that adding it, activating its object,
    // recolouring it and disabling it are all covered.
    ScopedLogCapture log;
    auto* lone = AddScript<UI::Shadow>(*bare, UI::kUIImage, "QuarnEngine.UI", "Shadow");
    bare->Activate();
    lone->set_effectColor(QuarnEngine::Color(1.0f, 0.0f, 0.0f, 1.0f));
    SetEnabled(lone, false);
    EXPECT_EQ(lone->get_graphic(), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(MeshEffectsTest, TheWholeMeshFormDisposesItsHelperWhenTheEffectThrows)
{
    UI::Image* image = NewLoggedImage();
    auto* effect = AddScript<ThrowingMeshEffect>(ObjectOf(image), kUITestsImage, "UITests", "ThrowingMeshEffect");
    KavexMethod* wholeMesh = nullptr;
    void* iterator = nullptr;
    // The base class has more than one ModifyMesh, so the name alone is not enough. The first
    // parameter's class picks the form that takes a whole mesh.
    while (KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<UI::BaseMeshEffect>, &iterator))
        if (strcmp(KavexMethodGetName(method), "ModifyMesh") == 0 &&
            KavexTypeGetClass(KavexMethodGetParam(method, 0)) == gKavexClassSlot<QuarnEngine::Mesh>)
            wholeMesh = method;
    ASSERT_NE(wholeMesh, nullptr);
    void* arguments[] = {UI::Graphic::get_workerMesh()};
    KavexObject* exception = nullptr;
    // Invoked through the runtime so that the managed exception comes back in the out argument,
    // where the test can look at it, and does not unwind the test itself.
    KavexRuntimeInvoke(wholeMesh, effect, arguments, &exception);
    ASSERT_NE(exception, nullptr) << "the failure reaches the caller";
    ASSERT_NE(effect->m_Given, nullptr);
    // The helper came from the whole-mesh form, not from the test, so this flag is how the test
    // sees that the disposal ran despite the exception.
    EXPECT_FALSE(effect->m_Given->m_ListsInitialized) << "its streams went back to their pools";
}
} // namespace UITests

using namespace UITests;

// Puts the class in the tests' own image under the name AddScript asks for. ModifyMeshHelper is
// registered as the virtual "ModifyMesh", which lets the base class's whole-mesh form reach it;
// under its C++ name it would not override anything.
KX_CLASS(kUITestsImage, "UITests", "ThrowingMeshEffect", ThrowingMeshEffect, QuarnEngine::UI::BaseMeshEffect)
    kx.Flags(kKavexClassPublic);
    // Declares the reference to the runtime, so the helper held there is known as a field of the
    // object.
    KX_FIELD(m_Given)
    kx.Method<&Self::ModifyMeshHelper>("ModifyMesh", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
