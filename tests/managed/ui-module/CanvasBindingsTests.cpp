// The canvas classes' own logic over stand-in native bodies: the will-render
// event, the material-and-texture setter, the canvas group's raycast filter,
// the vertex stream conversions, and bindings resolved by their names.
#include <atomic>
#include <cstring>
#include <thread>
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Modules/UI/CanvasTestSupport.h"
#include "tests/managed/ui-module/UIModuleTestSupport.h"

namespace UIModuleTests
{
using namespace QuarnEngine;
using QuarnEngine::Material;
using QuarnEngine::Texture;
// Exercises the managed canvas classes while small native bodies stand in for the renderer's and
// the group's calls. Those bodies share file-level state: a material count, a raycast flag and a
// call counter, and the setters write text entries to the native log. A test sets the state, calls
// the managed method and compares the log or the result. Calls that should raise go through the
// runtime's invoke, which hands the exception back as an object whose class name can be compared.
template <class T>
using List = System::Collections::Generic::List<T>;

// Logs "render T" when the event reaches it, and counts every call.
struct WillRenderListener : KavexObject
{
    // A negative tag makes the listener count its calls without logging them.
    int32_t m_Tag;
    void OnWillRender();
};

namespace
{
std::atomic<int32_t> gWillRenderCalls{0};
// Shared by the count getter and setter below, so managed code reads back the count it has just
// set.
int32_t gMaterialCount = 0;
bool gBlocksRaycasts = false;

void LogCall(const std::string& entry)
{
    NativeLog().push_back(entry);
}

// Stand-ins for the native canvas renderer and canvas group.
int32_t TestGetMaterialCount(CanvasRenderer*) { return gMaterialCount; }
void TestSetMaterialCount(CanvasRenderer*, int32_t count)
{
    gMaterialCount = count;
    LogCall("count " + std::to_string(count));
}
void TestSetMaterial(CanvasRenderer*, Material* material, int32_t index)
{
    LogCall(std::string(material ? "material " : "no material ") + std::to_string(index));
}
void TestSetTexture(CanvasRenderer*, Texture* texture) { LogCall(texture ? "texture" : "no texture"); }
bool TestBlocksRaycasts(CanvasGroup*) { return gBlocksRaycasts; }

void RegisterCanvasTestBodies(void*)
{
    RegisterAllInternalCalls();
    Scripting::AddInternalCall("QuarnEngine.CanvasRenderer::get_materialCount", reinterpret_cast<const void*>(&TestGetMaterialCount));
    Scripting::AddInternalCall("QuarnEngine.CanvasRenderer::set_materialCount", reinterpret_cast<const void*>(&TestSetMaterialCount));
    Scripting::AddInternalCall("QuarnEngine.CanvasRenderer::SetMaterial", reinterpret_cast<const void*>(&TestSetMaterial));
    Scripting::AddInternalCall("QuarnEngine.CanvasRenderer::SetTexture", reinterpret_cast<const void*>(&TestSetTexture));
    Scripting::AddInternalCall("QuarnEngine.CanvasGroup::get_blocksRaycasts", reinterpret_cast<const void*>(&TestBlocksRaycasts));
}
// No test calls the registration directly; it is reached through this entry.
StaticInitCleanupEntry gCanvasTestBodiesStaticInit(&RegisterCanvasTestBodies, nullptr, 10);

template <class T>
List<T>* NewList()
{
    return static_cast<List<T>*>(Scripting::NewObject(gKavexClassSlot<List<T>>));
}
} // namespace

void WillRenderListener::OnWillRender()
{
    gWillRenderCalls.fetch_add(1);
    if (m_Tag >= 0)
        LogCall("render " + std::to_string(m_Tag));
}

class CanvasBindingsTest : public UIModuleTest
{
protected:
    void SetUp() override
    {
        UIModuleTest::SetUp();
        // The counter is a file-level variable and would otherwise carry calls over from an
        // earlier test.
        gWillRenderCalls = 0;
    }

    // Makes a new listener object with the given tag and binds its OnWillRender method to a
    // delegate. Two calls give delegates with different targets, so removing one from the event
    // leaves the other subscribed.
    static WillRenderCanvases* Listener(int32_t tag)
    {
        auto* listener = static_cast<WillRenderListener*>(KavexObjectNew(gKavexClassSlot<WillRenderListener>));
        listener->m_Tag = tag;
        return static_cast<WillRenderCanvases*>(CorlibDelegateCreate(
            gKavexClassSlot<WillRenderCanvases>, listener, FindKavexMethod(gKavexClassSlot<WillRenderListener>, "OnWillRender")));
    }
};

TEST_F(CanvasBindingsTest, WillRenderRunsSubscribersInOrderAndForcedUpdatesRaiseItAtOnce)
{
    Canvas::SendWillRenderCanvases(); // no subscriber: nothing
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(gWillRenderCalls.load(), 0);

    WillRenderCanvases* first = Listener(1);
    WillRenderCanvases* second = Listener(2);
    Canvas::add_willRenderCanvases(first);
    Canvas::add_willRenderCanvases(second);
    // The same delegate is subscribed a second time; the event keeps both entries and runs it
    // twice.
    Canvas::add_willRenderCanvases(first);
    Canvas::SendWillRenderCanvases();
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"render 1", "render 2", "render 1"}));

    NativeLog().clear();
    // Removing takes out one entry, the last that matches: 1, 2, 1 becomes 1, 2. Taking the first
    // match would leave 2, 1, and the log would show it.
    Canvas::remove_willRenderCanvases(first);
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"render 1", "render 2"}));

    // The event is static, so the remaining subscribers are taken off here, which also shows that
    // an emptied event runs nothing.
    Canvas::remove_willRenderCanvases(first);
    Canvas::remove_willRenderCanvases(second);
    NativeLog().clear();
    Canvas::SendWillRenderCanvases();
    EXPECT_TRUE(NativeLog().empty());
}

TEST_F(CanvasBindingsTest, ConcurrentSubscribersAreAllKept)
{
    constexpr int kPerThread = 200;
    std::vector<WillRenderCanvases*> handlers[2];
    // The delegates are made before the threads start, so the threads do nothing at the same time
    // but subscribe. Tag -1 keeps 400 render entries out of the log.
    for (auto& list : handlers)
    {
        for (int i = 0; i < kPerThread; ++i)
            list.push_back(Listener(-1));
    }
    auto subscribe = [](const std::vector<WillRenderCanvases*>* list) {
        // A thread started by the test is unknown to the runtime until it attaches, and it must do
        // so before it works with managed objects.
        KavexThreadAttach(KavexDomainGet());
        for (WillRenderCanvases* handler : *list)
            Canvas::add_willRenderCanvases(handler);
    };
    std::thread first(subscribe, &handlers[0]);
    std::thread second(subscribe, &handlers[1]);
    // Both threads have finished before the event is raised, so the count reflects the final
    // subscriber list. If one thread's update overwrote the other's, fewer than 2 * 200 = 400
    // calls would arrive.
    first.join();
    second.join();
    Canvas::SendWillRenderCanvases();
    EXPECT_EQ(gWillRenderCalls.load(), 2 * kPerThread);
    // Takes the subscribers off the static event again; the zero count below proves that none of
    // the 400 was left behind.
    for (auto& list : handlers)
    {
        for (WillRenderCanvases* handler : list)
            Canvas::remove_willRenderCanvases(handler);
    }
    gWillRenderCalls = 0;
    Canvas::SendWillRenderCanvases();
    EXPECT_EQ(gWillRenderCalls.load(), 0);
}

TEST_F(CanvasBindingsTest, MaterialWithTextureFillsSlotZeroAfterMakingItExist)
{
    struct Row
    {
        int32_t countBefore;
        std::vector<std::string> calls;
    };
    // The count is set to the larger of 1 and its old value: 0 becomes 1, while 1 and 3 stay. It
    // is set even when unchanged, and before the material, because slot 0 has to exist when the
    // material goes into it.
    const Row rows[] = {
        {0, {"count 1", "material 0", "texture"}},
        {1, {"count 1", "material 0", "texture"}},
        {3, {"count 3", "material 0", "texture"}},
    };
    auto* renderer = NewWrapper<CanvasRenderer>();
    auto* material = NewWrapper<Material>();
    auto* texture = NewWrapper<Texture>();
    for (const Row& row : rows)
    {
        // The log collects entries across rows, so it is emptied before each one.
        NativeLog().clear();
        gMaterialCount = row.countBefore;
        renderer->SetMaterial(material, texture);
        EXPECT_EQ(NativeLog(), row.calls) << row.countBefore;
    }
}

TEST_F(CanvasBindingsTest, CanvasGroupFiltersRaycastsByBlocksRaycastsAlone)
{
    auto* group = NewWrapper<CanvasGroup>();
    for (bool blocks : {true, false})
    {
        gBlocksRaycasts = blocks;
        // A point far outside any screen and a null camera give the same answer as the origin
        // below: the filter looks at neither.
        EXPECT_EQ(group->IsRaycastLocationValid(Vector2(1e9f, -3.0f), nullptr), blocks);
        EXPECT_EQ(group->IsRaycastLocationValid(Vector2(0.0f, 0.0f), nullptr), blocks);
    }
}

TEST_F(CanvasBindingsTest, SplittingSixVerticesGivesSixPerChannelAndIndicesInOrder)
{
    auto* vertices = NewList<UIVertex>();
    for (int i = 0; i < 6; ++i)
    {
        UIVertex vertex;
        vertex.position = Vector3(float(i), 0.0f, 0.0f);
        vertices->Add(vertex);
    }
    auto* positions = NewList<Vector3>();
    auto* colors = NewList<Color32>();
    List<Vector2>* uvs[4] = {NewList<Vector2>(), NewList<Vector2>(), NewList<Vector2>(), NewList<Vector2>()};
    auto* normals = NewList<Vector3>();
    auto* tangents = NewList<Vector4>();
    auto* indices = NewList<int32_t>();
    // This overload also fills an index list, which for six vertices is simply 0 to 5;
    // AddUIVertexStream, used in the next test, takes the same channels without it.
    CanvasRenderer::SplitUIVertexStreams(vertices, positions, colors, uvs[0], uvs[1], uvs[2], uvs[3], normals, tangents,
                                         indices);
    EXPECT_EQ(positions->m_Size, 6);
    EXPECT_EQ(colors->m_Size, 6);
    for (List<Vector2>* uv : uvs)
        EXPECT_EQ(uv->m_Size, 6);
    EXPECT_EQ(normals->m_Size, 6);
    EXPECT_EQ(tangents->m_Size, 6);
    ASSERT_EQ(indices->m_Size, 6);
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ((*indices->m_Items)[i], i);
        EXPECT_EQ((*positions->m_Items)[i].x, float(i));
    }
}

TEST_F(CanvasBindingsTest, StreamsSplitAndReassembleEveryChannelAndABadIndexWritesNothing)
{
    auto* source = NewList<UIVertex>();
    for (int i = 0; i < 3; ++i)
    {
        // Starting at 1 keeps the scaled fields away from zero. Channels get different values,
        // such as 0.1 to 0.4 in the uv pairs, so a swapped or skipped channel changes the bytes.
        // Vertex 1 has position (2, 4, 6) and color (10, 20, 31, 255).
        const float f = float(i + 1);
        UIVertex vertex;
        vertex.position = Vector3(f, 2 * f, 3 * f);
        vertex.normal = Vector3(-f, 0.5f, 0.0f);
        vertex.tangent = Vector4(0.0f, f, 1.0f, -f);
        vertex.color = Color32(uint8_t(10 * i), 20, uint8_t(30 + i), 255);
        vertex.uv0 = Vector2(f, 0.1f);
        vertex.uv1 = Vector2(f, 0.2f);
        vertex.uv2 = Vector2(f, 0.3f);
        vertex.uv3 = Vector2(f, 0.4f);
        source->Add(vertex);
    }
    auto* positions = NewList<Vector3>();
    auto* colors = NewList<Color32>();
    List<Vector2>* uvs[4] = {NewList<Vector2>(), NewList<Vector2>(), NewList<Vector2>(), NewList<Vector2>()};
    auto* normals = NewList<Vector3>();
    auto* tangents = NewList<Vector4>();
    CanvasRenderer::AddUIVertexStream(source, positions, colors, uvs[0], uvs[1], uvs[2], uvs[3], normals, tangents);

    struct Row
    {
        std::vector<int32_t> indices;
        const char* exception; // null: the stream is rebuilt from the indices
    };
    // There are three source vertices, so valid indices run from 0 to 2: 3 is the first one past
    // the end and -1 lies before the start. In {0, 3} the good index comes first, which would
    // expose a rebuild that writes as it goes. An empty index list is valid and gives an empty
    // stream.
    const Row rows[] = {
        {{2, 0, 1, 1}, nullptr},
        {{}, nullptr},
        {{0, 3}, "ArgumentException"},
        {{-1}, "ArgumentException"},
    };
    for (const Row& row : rows)
    {
        auto* indices = NewList<int32_t>();
        for (int32_t index : row.indices)
            indices->Add(index);
        auto* rebuilt = NewList<UIVertex>();
        // One vertex is there beforehand. A successful rebuild replaces it, even with no indices,
        // and a failed one must leave the size at 1.
        rebuilt->Add(UIVertex());
        void* arguments[] = {rebuilt, positions, colors, uvs[0], uvs[1], uvs[2], uvs[3], normals, tangents, indices};
        KavexObject* exception = nullptr;
        // The method is static, so the target is null. Going through the runtime puts a raised
        // exception into the last argument, where its class can be read.
        KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<CanvasRenderer>, "CreateUIVertexStream"), nullptr, arguments, &exception);
        if (row.exception)
        {
            ASSERT_NE(exception, nullptr) << row.indices.size();
            EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), row.exception);
            EXPECT_EQ(rebuilt->m_Size, 1);
            continue;
        }
        ASSERT_EQ(exception, nullptr);
        ASSERT_EQ(rebuilt->m_Size, int32_t(row.indices.size()));
        // Compares whole vertices byte by byte, so no channel can be missed. With indices {2, 0,
        // 1, 1}, rebuilt vertex 0 must equal source vertex 2, and vertices 2 and 3 must both equal
        // source vertex 1.
        for (size_t j = 0; j < row.indices.size(); ++j)
            EXPECT_EQ(memcmp(&(*rebuilt->m_Items)[int32_t(j)], &(*source->m_Items)[row.indices[j]], sizeof(UIVertex)), 0) << j;
    }

    // A missing channel list is told apart from a bad index: null for colors raises
    // ArgumentNullException, not ArgumentException.
    void* withoutColors[] = {source, positions, nullptr, uvs[0], uvs[1], uvs[2], uvs[3], normals, tangents};
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<CanvasRenderer>, "AddUIVertexStream"), nullptr, withoutColors, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "ArgumentNullException");
}

TEST_F(CanvasBindingsTest, BindingsCallTheirBodyWithTheWrapperOrRaiseWithoutANativeObject)
{
    UI::Canvas* native = CanvasTestSupport::NewLiveCanvas(nullptr, UI::kCanvasWorldSpace);
    // The value is set on the native canvas and read through its wrapper, which shows that the
    // binding reaches the object behind the wrapper.
    native->SetScaleFactor(2.5f);
    EXPECT_EQ(static_cast<Canvas*>(Scripting::ScriptingWrapperFor(native))->get_scaleFactor(), 2.5f);

    // The render order's native body meets a wrapper with no native canvas:
    // the call raises each time.
    auto* canvas = NewWrapper<Canvas>();
    // The second attempt shows that a failed call leaves nothing behind that would let the next
    // one through.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        KavexObject* exception = nullptr;
        KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<Canvas>, "get_renderOrder"), canvas, nullptr, &exception);
        ASSERT_NE(exception, nullptr);
        EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "NullReferenceException");
    }
}
} // namespace UIModuleTests

// Describes the listener to the runtime under the test image. The class slot and the lookup of
// OnWillRender by name in Listener depend on this entry, so the names here must match the ones
// used there.
KX_CLASS(UIModuleTests::kUIModuleTestsImage, "UIModuleTests", "WillRenderListener", UIModuleTests::WillRenderListener,
         KavexObject)
    KX_FIELD(m_Tag)
    KX_METHOD(OnWillRender)
KX_END()
