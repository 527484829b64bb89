// QuarnEngine.Mesh and QuarnEngine.MeshFilter as scripts call them: channel
// setters and getters with the engine's texts, unreadable meshes, triangles
// and sub-meshes, and the filter handing its mesh to the mesh renderer.
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/ScriptBindings/MeshScriptBindings.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Graphics/GraphicsScriptTestSupport.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace MeshScriptTests
{
// Registers the internal calls for every test of this program.
void RegisterGraphicsTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// The null second argument means there is no cleanup callback, so nothing is unregistered when the
// program ends.
StaticInitCleanupEntry gGraphicsTestInternalCallsStaticInit(&RegisterGraphicsTestInternalCalls, nullptr, 10);

// A component that counts the "OnMeshFilterChanged" messages it receives.
Type gMeshFilterProbeType;
// The callback is registered with null user data, so the count lives in a global. The fixture does
// not reset it, and a test that reads it must zero it first.
int gMeshFilterChangedCount = 0;

// The address of gMeshFilterProbeType is this component's identity: both type getters return it,
// and the message handler and the type registration use the same address. If they differed, the
// callback would not be tied to this component.
class MeshFilterProbe final : public Component
{
public:
    MeshFilterProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gMeshFilterProbeType; }
    const Type* GetType() const override { return &gMeshFilterProbeType; }
};

// None of the arguments are looked at, so a message about a cleared mesh counts the same as one
// about a newly set mesh.
void CountMeshFilterChanged(Object*, int32_t, MessageData&)
{
    ++gMeshFilterChangedCount;
}

// Handed to the type registration as initializeClass instead of being called by a test, which ties
// the callback to the probe's class, not to one probe object.
void RegisterMeshFilterProbeHandler()
{
    GetMessageHandler().RegisterMessageCallback(&gMeshFilterProbeType, kOnMeshFilterChanged, &CountMeshFilterChanged, nullptr);
}

KavexClass* MeshScriptClass(const char* name)
{
    return GraphicsScriptClass(name);
}

// Each test starts with a fresh scripted mesh in m_Mesh. Call() goes in through the managed
// methods, while Native() reaches the engine object behind the same wrapper, so a test can act on
// one side and check the other.
class MeshApiTest : public GraphicsScriptTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the next line already looks up a managed
        // class and constructs an object of it.
        GraphicsScriptTest::SetUp();
        m_Mesh = Scripting::NewObjectConstructedLogged(MeshScriptClass("Mesh"));
        // A fatal failure here keeps the test body from running, so the tests use Native() without
        // checking it again.
        ASSERT_NE(Native(), nullptr);
        // The unreadable-mesh test expects this name inside the logged text.
        Native()->SetName("Planet");
    }
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gMeshFilterProbeType, Component::GetClassType(), "MeshFilterProbe", "", 5460,
                                                         sizeof(MeshFilterProbe), false);
        // The factory and the class initializer must be in the description before
        // RegisterRuntimeType receives it below.
        desc.init.factory = &ProduceObjectOfClass<MeshFilterProbe>;
        desc.initializeClass = &RegisterMeshFilterProbeHandler;
        RegisterRuntimeType(desc);
    }

    // The wrapper is dereferenced unchecked, so m_Mesh must not be null. A wrapper without an
    // engine object yields a null Mesh.
    Mesh* Native() const { return static_cast<Mesh*>(static_cast<QuarnEngine::Object*>(m_Mesh)->m_CachedPtr); }
    // The method is found by name and parameter count, so the count must match the managed
    // signature. Arrays and other objects are passed as their own pointers, while an int is passed
    // by its address, as with &subMesh.
    ManagedCallResult Call(const char* method, int32_t parameters, std::initializer_list<void*> arguments = {})
    {
        return CallManaged(ManagedMethod(MeshScriptClass("Mesh"), method, parameters), m_Mesh, arguments);
    }
    template <class T>
    static KavexArrayOf<T>* ArrayOf(std::initializer_list<T> values)
    {
        // The element class comes from the same T as the cast, which is what makes the unchecked
        // cast and the typed writes below match the allocated array.
        auto* array = static_cast<KavexArrayOf<T>*>(KavexArrayNew(gKavexClassSlot<T>, values.size()));
        uintptr_t i = 0;
        for (const T& value : values)
            (*array)[i++] = value;
        return array;
    }
    // Element i is (i, 2i, 0), so Positions(4) ends with (3, 6, 0). The values differ by index,
    // which lets a read-back show that order was kept. A count of 0 gives an empty array, not
    // null.
    static KavexArrayOf<QuarnEngine::Vector3>* Positions(int count)
    {
        auto* array = static_cast<KavexArrayOf<QuarnEngine::Vector3>*>(KavexArrayNew(gKavexClassSlot<QuarnEngine::Vector3>, count));
        for (int i = 0; i < count; ++i)
            (*array)[i] = QuarnEngine::Vector3{float(i), float(i * 2), 0.0f};
        return array;
    }
    template <class T>
    static uintptr_t LengthOf(const ManagedCallResult& result)
    {
        // A null result becomes the largest uintptr_t, so an expected length of 0 passes for a
        // real empty array and fails for null.
        return result.value ? static_cast<KavexArrayOf<T>*>(static_cast<KavexArray*>(result.value))->Length() : ~uintptr_t(0);
    }

    ScriptingObjectPtr m_Mesh = nullptr;
};

TEST_F(MeshApiTest, ChannelSettersKeepTheMeshOnBadSizesAndReadBackWhatWasSet)
{
    ASSERT_EQ(Call("set_vertices", 1, {Positions(4)}).exception, "");
    // Two triangles share the four vertices and the highest index is 3. This is why an array of
    // three positions is refused later: index 3 would have no vertex.
    ASSERT_EQ(Call("set_triangles", 1, {ArrayOf<int32_t>({0, 1, 2, 0, 2, 3})}).exception, "");
    EXPECT_EQ(Native()->GetSubMeshCount(), 1);

    struct Case
    {
        const char* member;
        KavexArray* values;
        std::string message; // "" for no log
        bool namesMesh;      // the channel-length errors carry no object
    };
    // Each case breaks one rule against the mesh of 4 vertices and 6 indices: 3 positions leave
    // index 3 dangling, 3 normals and 1 coordinate do not match 4 vertices, and 4 indices are not
    // a multiple of 3. As no case changes the mesh, each one meets the same starting state.
    const Case cases[] = {
        {"set_vertices", Positions(3),
         "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.", true},
        {"set_normals", Positions(3), "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
         false},
        {"set_triangles", ArrayOf<int32_t>({0, 1, 2, 3}),
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", true},
        {"set_uv", ArrayOf<QuarnEngine::Vector2>({{0, 0}}),
         "Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", false},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        // Bad sizes are reported through the log only; the script call itself returns without an
        // exception.
        EXPECT_EQ(Call(c.member, 1, {c.values}).exception, "") << c.member;
        ASSERT_EQ(capture.CountContaining(c.message.c_str()), 1u) << c.member;
        // An entry logged without an object is expected to carry the instance ID -1.
        EXPECT_EQ(capture.Entry(0).instanceID, c.namesMesh ? Native()->GetInstanceID() : -1) << c.member;
    }
    // Checked after the whole loop: the counts are still those of the two valid calls at the top,
    // and the refused normals did not leave a channel behind.
    EXPECT_EQ(Native()->GetVertexCount(), 4u);
    EXPECT_EQ(Native()->GetSubMesh(0).indexCount, 6u);
    EXPECT_FALSE(Native()->HasChannel(kShaderChannelNormal));

    const ManagedCallResult vertices = Call("get_vertices", 0);
    ASSERT_EQ(LengthOf<QuarnEngine::Vector3>(vertices), 4u);
    const auto* read = static_cast<KavexArrayOf<QuarnEngine::Vector3>*>(static_cast<KavexArray*>(vertices.value));
    // Vertex 3 was written as (3, 6, 0), so its y is 6.
    EXPECT_EQ(const_cast<KavexArrayOf<QuarnEngine::Vector3>*>(read)->Data()[3].y, 6.0f);

    // An empty array removes a channel; a missing channel reads as an empty array.
    ASSERT_EQ(Call("set_normals", 1, {Positions(4)}).exception, "");
    EXPECT_TRUE(Native()->HasChannel(kShaderChannelNormal));
    ASSERT_EQ(Call("set_normals", 1, {Positions(0)}).exception, "");
    EXPECT_FALSE(Native()->HasChannel(kShaderChannelNormal));
    EXPECT_EQ(LengthOf<QuarnEngine::Vector2>(Call("get_uv3", 0)), 0u);

    // Three sub-meshes become one when the triangles are set.
    Native()->SetSubMeshCount(3);
    ASSERT_EQ(Call("set_triangles", 1, {ArrayOf<int32_t>({0, 1, 2})}).exception, "");
    EXPECT_EQ(Native()->GetSubMeshCount(), 1);
    int32_t subMesh = 0;
    // The single remaining sub-mesh is index 0 and must hold the whole new triangle, giving three
    // indices.
    const ManagedCallResult indices = Call("GetIndices", 1, {&subMesh});
    EXPECT_EQ(LengthOf<int32_t>(indices), 3u);
}

TEST_F(MeshApiTest, ListsAndSetsOfCoordinatesGoStraightToTheEngine)
{
    ASSERT_EQ(Call("set_vertices", 1, {Positions(2)}).exception, "");
    auto* list = static_cast<System::Collections::Generic::List<QuarnEngine::Vector2>*>(
        KavexObjectNew(gKavexClassSlot<System::Collections::Generic::List<QuarnEngine::Vector2>>));
    list->Add(QuarnEngine::Vector2{0.25f, 0.5f});
    list->Add(QuarnEngine::Vector2{1.0f, 0.75f});

    // Set 8 is out of range: it is expected to log once, raise nothing and write nothing.
    int32_t set = 8;
    {
        ScopedLogCapture capture;
        EXPECT_EQ(Call("SetUVs", 2, {&set, list}).exception, "");
        EXPECT_EQ(capture.Count(), 1u);
    }
    // The texture coordinate channels are consecutive and end just before the blend weights, so
    // this range would catch a write that landed in a wrong set.
    for (int32_t channel = kShaderChannelTexCoord0; channel < kShaderChannelBlendWeights; ++channel)
        EXPECT_FALSE(Native()->HasChannel(channel)) << channel;
    // Sets count from 0 while the script properties count from 1: set 1 is the channel after
    // kShaderChannelTexCoord0 and reads back as uv2. The dimension of 2 follows from the list's
    // Vector2 elements.
    set = 1;
    EXPECT_EQ(Call("SetUVs", 2, {&set, list}).exception, "");
    ASSERT_TRUE(Native()->HasChannel(kShaderChannelTexCoord0 + 1));
    EXPECT_EQ(Native()->GetChannelDimension(kShaderChannelTexCoord0 + 1), 2);
    const ManagedCallResult uv2 = Call("get_uv2", 0);
    ASSERT_EQ(LengthOf<QuarnEngine::Vector2>(uv2), 2u);
    EXPECT_EQ(static_cast<KavexArrayOf<QuarnEngine::Vector2>*>(static_cast<KavexArray*>(uv2.value))->Data()[1].y, 0.75f);
}

TEST_F(MeshApiTest, UnreadableMeshesLogAndReadEmpty)
{
    // The vertices have to be set before access is switched off, since set_vertices is itself
    // refused afterwards.
    ASSERT_EQ(Call("set_vertices", 1, {Positions(3)}).exception, "");
    Native()->SetIsReadable(false);
    const std::string prefix = "Not allowed to access ";
    const std::string suffix = " on mesh 'Planet' (isReadable is false; Read/Write must be enabled in import settings)";
    struct Case
    {
        const char* member;
        int32_t parameters;
        const char* channel;
    };
    // The logged channel name is not always the property name: get_colors32 reports "colors".
    // Getters and setters share one text for the same channel.
    const Case cases[] = {{"get_vertices", 0, "vertices"}, {"get_normals", 0, "normals"}, {"get_uv2", 0, "uv2"},
                          {"get_colors32", 0, "colors"}, {"set_vertices", 1, "vertices"}, {"set_tangents", 1, "tangents"}};
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        // Both setters get the same position array, and the one entry expected is the access text,
        // not a complaint about the array.
        const ManagedCallResult result =
            c.parameters == 0 ? Call(c.member, 0) : Call(c.member, 1, {Positions(3)});
        EXPECT_EQ(result.exception, "") << c.member;
        ASSERT_EQ(capture.Count(), 1u) << c.member;
        EXPECT_EQ(capture.Entry(0).message, prefix + c.channel + suffix) << c.member;
        if (c.parameters == 0)
        {
            // The uv2 and colour results go through the Vector3 form too; only the length is read,
            // so the element type does not matter. A length of 0 also rules out null.
            EXPECT_EQ(LengthOf<QuarnEngine::Vector3>(result), 0u) << c.member;
        }
    }
    // The flag blocks script access only; the engine object still has its vertices and can be
    // asked for their count.
    EXPECT_EQ(Native()->GetVertexCount(), 3u);
    // The managed checks answer for indices and recalculations.
    ScopedLogCapture capture;
    int32_t subMesh = 0;
    EXPECT_EQ(LengthOf<int32_t>(Call("GetIndices", 1, {&subMesh})), 0u);
    EXPECT_EQ(Call("RecalculateBounds", 0).exception, "");
    // This capture spans both calls above, one entry for GetIndices and one for RecalculateBounds.
    EXPECT_EQ(capture.Count(), 2u);
}

TEST_F(MeshApiTest, FilterHandsItsMeshToTheRendererAndNullWrappersRaise)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    MeshFilter* filter = NewRegisteredObject<MeshFilter>();
    MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
    // The filter, the renderer and the probe sit on one game object, which is how the filter's
    // change reaches both the renderer and the counting callback.
    gameObject->AddComponentInternal(filter);
    gameObject->AddComponentInternal(renderer);
    gameObject->AddComponentInternal(NewRegisteredObject<MeshFilterProbe>());
    // Zeroed after the components are added, so only the setter calls below are counted.
    gMeshFilterChangedCount = 0;
    KavexObject* filterWrapper = Scripting::ScriptingWrapperFor(filter);
    KavexClass* filterClass = MeshScriptClass("MeshFilter");
    // Each setter assigns the mesh and then null. Clearing it also means that set_mesh starts from
    // an empty filter, so its assignment is a real change and not a repeat of what set_sharedMesh
    // left.
    for (const char* setter : {"set_sharedMesh", "set_mesh"})
    {
        ASSERT_EQ(CallManaged(FindKavexMethod(filterClass, setter), filterWrapper, {m_Mesh}).exception, "") << setter;
        EXPECT_EQ(filter->GetSharedMesh().GetInstanceID(), Native()->GetInstanceID()) << setter;
        // The renderer is never given a mesh directly in this test, so a matching ID can only have
        // come through the filter.
        EXPECT_EQ(renderer->GetSharedMesh().GetInstanceID(), Native()->GetInstanceID()) << setter;
        ASSERT_EQ(CallManaged(FindKavexMethod(filterClass, setter), filterWrapper, {nullptr}).exception, "") << setter;
        EXPECT_TRUE(renderer->GetSharedMesh().IsNull()) << setter;
    }
    // Two setters with two calls each give 4 messages; clearing the mesh is announced just like
    // setting it.
    EXPECT_EQ(gMeshFilterChangedCount, 4);
    // Allocating the managed object alone attaches no engine object to it, so calls through it
    // raise. The same getter on the fixture's mesh raises nothing, even though that mesh has no
    // vertices here.
    KavexObject* orphan = KavexObjectNew(filterClass);
    EXPECT_EQ(CallManaged(FindKavexMethod(filterClass, "set_sharedMesh"), orphan, {m_Mesh}).exception, "NullReferenceException");
    EXPECT_EQ(Call("get_vertices", 0).exception, "");
    KavexObject* orphanMesh = KavexObjectNew(MeshScriptClass("Mesh"));
    EXPECT_EQ(CallManaged(ManagedMethod(MeshScriptClass("Mesh"), "get_vertices", 0), orphanMesh).exception, "NullReferenceException");
}
TEST_F(MeshApiTest, ChannelArraysWidenToFloatsByDimensionAndSkinChannelsCannotBeSet)
{
    EXPECT_NE(Native()->GetMeshID(), 0u) << "creation awakes the mesh";
    ASSERT_EQ(Call("set_vertices", 1, {Positions(2)}).exception, "");
    const float uv[4] = {0.25f, 0.5f, 0.75f, 1};
    Native()->SetChannel(kShaderChannelTexCoord1, kChannelFormatFloat32, 2, uv);
    // Bytes are divided by 255 when read as floats: 51 becomes 0.2 and 102 becomes 0.4, so the two
    // vertices read (1, 0, 0.2, 1) and (0, 0.4, 0, 0).
    const uint8_t colors[8] = {255, 0, 51, 255, 0, 102, 0, 0};
    Native()->SetChannel(kShaderChannelColor, kChannelFormatUNorm8, 4, colors);
    // Calls the binding directly, without a managed method in between, and returns whether an
    // array came back together with its contents flattened to floats. The flag keeps a null array
    // apart from an empty one.
    auto read = [&](int32_t channel, int32_t format, int32_t dimension) {
        ScriptingArrayPtr array = MeshScriptBindings::GetAllocArrayFromChannelImpl(m_Mesh, channel, format, dimension);
        std::vector<float> values;
        if (array)
        {
            const float* first = Scripting::GetScriptingArrayStart<float>(array);
            // The array size counts elements, not floats: two vertices at dimension 4 give 2 * 4 =
            // 8 floats. A colour element read as floats is taken as four whatever dimension was
            // asked for.
            values.assign(first, first + Scripting::GetScriptingArraySize(array) * size_t(format == 0 && channel == kShaderChannelColor ? 4 : dimension));
        }
        return std::make_pair(array != nullptr, values);
    };
    struct Case
    {
        const char* name;
        int32_t channel;
        int32_t format;
        int32_t dimension;
        bool array;
        std::vector<float> values;
    };
    // Components the channel does not store are filled with 0, so the pair (0.25, 0.5) widens to
    // (0.25, 0.5, 0, 0). Dimensions 1 and 5 are refused with a null array even though the channel
    // exists.
    const Case cases[] = {
        {"uv2 as 4 floats", kShaderChannelTexCoord1, 0, 4, true, {0.25f, 0.5f, 0, 0, 0.75f, 1, 0, 0}},
        {"positions as 4 floats", kShaderChannelPosition, 0, 4, true, {0, 0, 0, 0, 1, 2, 0, 0}},
        {"byte colours as floats", kShaderChannelColor, 0, 4, true, {1, 0, 0.2f, 1, 0, 0.4f, 0, 0}},
        {"dimension 1", kShaderChannelTexCoord1, 0, 1, false, {}},
        {"dimension 5", kShaderChannelTexCoord1, 0, 5, false, {}},
    };
    for (const Case& c : cases)
    {
        const auto [array, values] = read(c.channel, c.format, c.dimension);
        EXPECT_EQ(array, c.array) << c.name;
        ASSERT_EQ(values.size(), c.values.size()) << c.name;
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.values[i], 1e-6f) << c.name << " " << i;
    }
    // Half positions read a fourth component of 1.
    ChannelFormatTable half = kDefaultChannelFormats;
    // Only the position entry departs from the default formats. The resize below keeps the two
    // vertices and the present channels, so it changes how positions are stored and not which data
    // there is.
    half.channels[kShaderChannelPosition] = {kChannelFormatFloat16, 3};
    Native()->ResizeVertices(2, Native()->GetAvailableChannels(), half, 1u << kShaderChannelPosition);
    // Exact comparison works because 0, 1 and 2 have exact half-float forms. The float positions
    // above gave 0 in the fourth place; these give 1.
    EXPECT_EQ(read(kShaderChannelPosition, 0, 4).second, (std::vector<float>{0, 0, 0, 1, 1, 2, 0, 1}));

    EXPECT_FALSE(MeshScriptBindings::HasChannel(m_Mesh, -1));
    EXPECT_TRUE(MeshScriptBindings::HasChannel(m_Mesh, kShaderChannelTexCoord1));
    // Despite its name, this array is read from the first coordinate channel, which this test
    // never sets, so it holds fewer than the two elements the writes below claim.
    ScriptingArrayPtr uv3 = MeshScriptBindings::GetAllocArrayFromChannelImpl(m_Mesh, kShaderChannelTexCoord0, 0, 3);
    struct Write
    {
        const char* name;
        int32_t channel;
        int32_t dimension;
        const char* message; // null when nothing is logged
    };
    // A dimension of 1 is dropped silently, while the two skin channels are refused with a
    // message.
    const Write writes[] = {{"dimension 1 uv", kShaderChannelTexCoord2, 1, nullptr},
                            {"blend weights", kShaderChannelBlendWeights, 4, "Mesh component setting not implemented"},
                            {"blend indices", kShaderChannelBlendIndices, 4, "Mesh component setting not implemented"}};
    for (const Write& w : writes)
    {
        ScopedLogCapture capture;
        // The array is too short for the count of 2, yet no size error is logged, so these
        // refusals come before the length check.
        MeshScriptBindings::SetArrayForChannelImpl(m_Mesh, w.channel, 0, w.dimension, uv3, 2);
        EXPECT_FALSE(Native()->HasChannel(w.channel)) << w.name;
        ASSERT_EQ(capture.Count(), w.message ? 1u : 0u) << w.name;
        if (w.message)
        {
            EXPECT_EQ(capture.Entry(0).message, w.message) << w.name;
        }
    }
    // A count past the array is refused before anything is read.
    ScopedLogCapture capture;
    // Channel and dimension are acceptable this time, so the call gets as far as the length check.
    // The text names the script property: kShaderChannelTexCoord2 is uv3.
    MeshScriptBindings::SetArrayForChannelImpl(m_Mesh, kShaderChannelTexCoord2, 0, 4, uv3, 2);
    EXPECT_EQ(capture.CountContaining("Mesh.uv3 is out of bounds."), 1u);
    EXPECT_FALSE(Native()->HasChannel(kShaderChannelTexCoord2));
}
} // namespace MeshScriptTests
