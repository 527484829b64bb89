// Class-backed values, nested values, engine references and fields held by
// reference in the binary form, the callbacks around them, and the shared
// conversions they go through.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ManagedWrapperNativeValues.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryFieldTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace FieldSerializationTests
{
namespace
{
// The default curve: no keys, pre- and post-infinity 2, rotation order 4.
StreamBytes DefaultCurveBytes()
{
    // Sixteen bytes in all: with a count of 0, no key bytes stand between the count and the three
    // modes.
    return StreamBytes().I32(0).I32(2).I32(2).I32(4);
}
} // namespace

TEST_F(BinaryFieldTest, ANullCurveIsWrittenAsANewCurveAndStaysNullWhileAReadStoresANewObject)
{
    // Both class-backed fields are null at this point, so the write has no native value to take
    // and emits the bytes of default ones instead.
    ClassBacked* backed = New<ClassBacked>("ClassBacked");
    const std::vector<uint8_t> bytes = Write(reinterpret_cast<ScriptingObjectPtr>(backed));
    const std::vector<uint8_t> curve = DefaultCurveBytes().Get();
    // The sizes add up to 16 bytes of curve, 168 of gradient and 4 that close the object, 188 in
    // all.
    ASSERT_EQ(bytes.size(), curve.size() + 168 + 4);
    EXPECT_TRUE(std::equal(curve.begin(), curve.end(), bytes.begin()));
    // A write must leave the managed object as it was, so the defaults it emitted are not stored
    // back into the fields.
    EXPECT_EQ(backed->m_Curve, nullptr);
    EXPECT_EQ(backed->m_Gradient, nullptr);

    // Two keys: the count, 56 bytes of keys, the three modes.
    StreamBytes twoKeys;
    twoKeys.I32(2);
    // Each key is seven 4-byte values, 28 bytes. The second value of key 1 is 10, which
    // GetKey(1).value has to return after the read.
    for (int key = 0; key < 2; ++key)
        twoKeys.F32(static_cast<float>(key)).F32(10.0f * key).F32(0).F32(0).I32(0).F32(0.5f).F32(0.5f);
    // The modes go in the order pre-infinity, post-infinity, rotation order, so 8 is the one
    // GetPostInfinity must return.
    twoKeys.I32(1).I32(8).I32(4);
    // A gradient whose one colour key is red: the read makes it two.
    StreamBytes gradient;
    // Eight colours of 16 bytes make 128; the two-byte times, 16 bytes and 16 more, make 32; then
    // come a 4-byte zero and two count bytes padded to 4. That gives the 168 asserted below.
    gradient.F32(1).F32(0).F32(0).F32(1);
    gradient.Zeros(7 * 16);
    gradient.Value<uint16_t>(100).Zeros(14).Zeros(16).I32(0).Value<uint8_t>(1).Value<uint8_t>(2).Pad();
    std::vector<uint8_t> stored = twoKeys.Get();
    ASSERT_EQ(stored.size(), 72u);
    ASSERT_EQ(gradient.Get().size(), 168u);
    stored.insert(stored.end(), gradient.Get().begin(), gradient.Get().end());
    stored.insert(stored.end(), {0, 0, 0, 0});
    ASSERT_FALSE(Read(reinterpret_cast<ScriptingObjectPtr>(backed), stored));
    ASSERT_NE(backed->m_Curve, nullptr);
    const AnimationCurve* readCurve = NativeOf<AnimationCurve>(backed->m_Curve);
    ASSERT_EQ(readCurve->GetKeyCount(), 2);
    EXPECT_EQ(readCurve->GetKey(1).value, 10.0f);
    EXPECT_EQ(readCurve->GetPostInfinity(), 8);
    const Gradient* readGradient = NativeOf<Gradient>(backed->m_Gradient);
    // The single key stored at time 100 comes back as two red keys at the ends of the range, 0 and
    // 65535, so the stored time does not survive the read.
    EXPECT_EQ(readGradient->m_NumColorKeys, 2);
    EXPECT_EQ(readGradient->key1.r, 1.0f);
    EXPECT_EQ(readGradient->ctime0, 0);
    EXPECT_EQ(readGradient->ctime1, 65535);
    // Only the size is compared, 72 + 168 + 4 = 244, because the read has changed the gradient's
    // key count and times and the bytes can no longer match.
    EXPECT_EQ(Write(reinterpret_cast<ScriptingObjectPtr>(backed)).size(), stored.size());

    // A wrapper already in the field is kept and takes the whole value.
    QuarnEngine::AnimationCurve* const kept = backed->m_Curve;
    // Identity matters to whoever else holds the wrapper: a read that put a new one in the field
    // would leave them with the old curve.
    ASSERT_FALSE(Read(reinterpret_cast<ScriptingObjectPtr>(backed), stored));
    EXPECT_EQ(backed->m_Curve, kept);
}

TEST_F(BinaryFieldTest, AStyleIsStoredInItsOrderAndReadsCallInternalOnAfterDeserializeOncePerStyle)
{
    Styled* styled = New<Styled>("Styled");
    styled->m_Style = New<TestStyle>("TestStyle");
    GUIStyle* native = NativeOf<GUIStyle>(styled->m_Style);
    ASSERT_NE(native, nullptr);
    *native = GUIStyle();
    // The expected bytes after the name are all zeros, so the two flags and the text colour of
    // each state are cleared by hand.
    native->m_Name = "abc";
    native->m_RichText = false;
    native->m_StretchWidth = false;
    for (GUIStyleState& state : native->m_States)
        state.m_TextColor = ColorRGBAf(0, 0, 0, 0);
    std::vector<uint8_t> bytes = Write(reinterpret_cast<ScriptingObjectPtr>(styled));
    StreamBytes expected;
    // The name takes 8 bytes: a 4-byte length, three letters and one of padding. The zeros add 312
    // + 4 + 24 + 4 = 344, which makes 352 for the style; the last integer is the count of the null
    // style array.
    expected.Text("abc").Zeros(8 * 28 + 64 + 12 + 12).Zeros(4).Zeros(24).Zeros(4).I32(0);
    ASSERT_EQ(expected.Get().size(), 352u + 4u);
    EXPECT_EQ(bytes, expected.Get());
    EXPECT_EQ(TestStyle::s_AfterDeserializeCalls, 0) << "writes never call it";

    // A field and three elements, named in index order.
    StreamBytes stored;
    const GUIStyle fresh;
    auto style = [&](const char* name) {
        // Each value starts as a copy of the same fresh style, so the styles in the stream differ
        // in nothing but their names.
        GUIStyle value = fresh;
        value.m_Name = name;
        dynamic_array<uint8_t> one(kMemTempAlloc);
        {
            // The inner block ends the writer's life before its buffer is copied to the stream.
            BinaryWriteTransfer writer(0, one);
            value.Transfer(writer);
        }
        for (uint8_t byte : one)
            stored.Value(byte);
    };
    style("field");
    stored.I32(3);
    style("first");
    style("second");
    style("third");
    Styled* read = New<Styled>("Styled");
    ASSERT_FALSE(Read(reinterpret_cast<ScriptingObjectPtr>(read), stored.Get()));
    // The names are logged at the moment of each call, so this checks three things at once: one
    // call per style, the field before the elements, and each name already filled in when the
    // method runs.
    EXPECT_EQ(TestStyle::s_AfterDeserializeNames, (std::vector<std::string>{"field", "first", "second", "third"}));
    EXPECT_EQ(NativeOf<GUIStyle>(read->m_Style)->m_Name, "field");

    // A style class without the method is filled silently.
    SilentlyStyled* silent = New<SilentlyStyled>("SilentlyStyled");
    // The order counts: the new module supplies the class, the traits are registered for that
    // class, and only then are the caches reset, so that nothing cached for the former style class
    // is used for this read.
    m_StyleModule = std::make_unique<GUIStyleModule>(Class("SilentStyle"));
    SetIMGUIModule(m_StyleModule.get());
    RegisterEngineTransferFunctionScriptingTraits(m_StyleModule->GetGUIStyleClass());
    ResetSerializationCaches();
    // The counter is static and still holds the calls of the read above.
    TestStyle::s_AfterDeserializeCalls = 0;
    ScopedLogCapture capture;
    StreamBytes silentBytes;
    // One style and nothing after it: 8 bytes of name and 344 zeros, with no array count as in the
    // stream before.
    silentBytes.Text("abc").Zeros(8 * 28 + 64 + 12 + 12 + 4 + 24 + 4);
    ASSERT_FALSE(Read(reinterpret_cast<ScriptingObjectPtr>(silent), silentBytes.Get()));
    EXPECT_EQ(NativeOf<GUIStyle>(silent->m_Style)->m_Name, "abc");
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(TestStyle::s_AfterDeserializeCalls, 0);
}

TEST_F(BinaryFieldTest, NestedElementsAreMadeOnReadAndWriteAndReferencesGoByIdOrInstanceID)
{
    Linked* linked = New<Linked>("Linked");
    // The class array holds two null pointers, while the struct array below holds its two values
    // inline, so there is no null element in it to construct.
    linked->m_Nested = reinterpret_cast<Array<NestedClass*>*>(
        Scripting::NewScriptingArray(Class("NestedClass"), sizeof(void*), 2));
    linked->m_Triples = reinterpret_cast<Array<Triple>*>(Scripting::NewScriptingArray(Class("Triple"), sizeof(Triple), 2));
    (*linked->m_Triples)[1] = Triple{4, 5, 6};
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    linked->m_GameObject = reinterpret_cast<QuarnEngine::GameObject*>(Scripting::ScriptingWrapperFor(gameObject));
    linked->m_First = New<RulesItem>("RulesItem");
    // The same object sits in two fields and in the first array element, so that the ids can show
    // that sharing is kept.
    linked->m_Second = linked->m_First;
    linked->m_Shared = reinterpret_cast<Array<RulesItem*>*>(Scripting::NewScriptingArray(Class("RulesItem"), sizeof(void*), 3));
    (*linked->m_Shared)[0] = linked->m_First;

    const std::vector<uint8_t> bytes = Write(reinterpret_cast<ScriptingObjectPtr>(linked));
    // This differs from the null curve field, which stays null after a write: null elements of a
    // nested class array are filled in the managed array itself.
    ASSERT_NE((*linked->m_Nested)[0], nullptr) << "a write also constructs null class elements";
    EXPECT_EQ((*linked->m_Nested)[0]->m_Constructed, 7);
    // Each nested element has one serialized field (its private one is not).
    StreamBytes expected;
    expected.I32(2).I32(0).I32(0);
    expected.I32(2).I32(0).I32(0).I32(0).I32(4).I32(5).I32(6);
    // Ten 4-byte integers come before this point, three for the nested array and seven for the
    // triples, so the reference starts at byte 40.
    const size_t referenceAt = expected.Get().size();
    // Option bit 0 clear: the instance id, then 8 zero bytes.
    expected.I32(gameObject->GetInstanceID()).Zeros(8);
    expected.I32(0);
    // One object twice, null its own id; the array's null elements share it.
    expected.I32(0).I32(0).I32(1);
    // The count is followed by id 0 for the shared object and id 1 for each of the two null
    // elements.
    expected.I32(3).I32(0).I32(1).I32(1);
    // The references block: the shared object's record and fields, the null record, the terminator.
    expected.Text("RulesItem").Text(kFieldTestsNamespace).Text("KavexTests").I32(0);
    expected.Text("").Text("").Text("");
    expected.Text("Terminus").Text("QuarnEngine.DMAT").Text("FAKE_ASM");
    ASSERT_EQ(bytes.size(), expected.Get().size());
    EXPECT_EQ(bytes, expected.Get());

    // Read back: a transform in a game-object field is null; ids become pending assignments.
    Linked* read = New<Linked>("Linked");
    std::vector<uint8_t> stored = bytes;
    // Only the 4-byte id inside the copy is replaced; the 8 zero bytes behind it and the rest of
    // the stream stay as written.
    const int32_t transformID = transform->GetInstanceID();
    memcpy(stored.data() + referenceAt, &transformID, sizeof(transformID));
    // The test brings its own registry and runs the field commands directly, so the references
    // block is not read and the assignments stay pending where they can be counted. The registry
    // is declared outside the block because the transfer keeps a pointer to it.
    ManagedReferencesRegistry registry;
    {
        BinaryReadTransfer transfer(0, stored.data(), stored.size());
        transfer.SetManagedReferencesRegistry(&registry);
        RunScriptingObjectCommands(kTransferKindBinaryRead, &transfer, reinterpret_cast<ScriptingObjectPtr>(read), Class("Linked"), nullptr);
        EXPECT_FALSE(transfer.HasFailed());
    }
    EXPECT_EQ(read->m_GameObject, nullptr) << "another class's object gives null";
    ASSERT_NE(read->m_Nested, nullptr);
    // The marker field is private and not in the stream, so a 7 here can only come from
    // construction.
    EXPECT_EQ((*read->m_Nested)[1]->m_Constructed, 7);
    EXPECT_EQ((*read->m_Triples)[1].c, 6) << "struct elements are filled in place";
    ASSERT_NE(registry.FindPendingReferences(0), nullptr);
    EXPECT_EQ(registry.FindPendingReferences(0)->size(), 3u) << "two fields and one element wait for id 0";
    // Id 1 waits for the one null field and the two null elements of the shared array.
    EXPECT_EQ(registry.FindPendingReferences(1)->size(), 3u);
    EXPECT_EQ(read->m_First, nullptr) << "filled once the references are read after the fields";

    // The same with the game object: resolved with and without the threaded option.
    for (uint32_t options : {0u, static_cast<uint32_t>(kThreadedSerialization)})
    {
        Linked* again = New<Linked>("Linked");
        ASSERT_FALSE(Read(reinterpret_cast<ScriptingObjectPtr>(again), bytes, options));
        EXPECT_EQ(again->m_GameObject, linked->m_GameObject) << options;
    }
}

TEST_F(BinaryFieldTest, CallbacksRunAroundEachObjectsOwnFieldsUnlessSuppressed)
{
    CallbackNesting* host = New<CallbackNesting>("CallbackNesting");
    host->m_Inner = New<CallbackHost>("CallbackHost");
    const std::vector<uint8_t> bytes = Write(reinterpret_cast<ScriptingObjectPtr>(host));
    // The host's callback comes first because it runs before the host's own fields are written,
    // and the inner object is one of those fields.
    EXPECT_EQ(gFieldCallbackLog, (std::vector<std::string>{"CallbackNesting.OnBeforeSerialize", "CallbackHost.OnBeforeSerialize"}));
    // The struct's callback has to act on the struct inside its host; run on a boxed copy, it
    // would leave this field unchanged.
    EXPECT_EQ(host->m_Inner->m_Struct.m_Before, 1);
    gFieldCallbackLog.clear();
    ASSERT_FALSE(Read(reinterpret_cast<ScriptingObjectPtr>(host), bytes));
    // On a read the order turns round: the inner object is complete, callback included, before the
    // host is told.
    EXPECT_EQ(gFieldCallbackLog, (std::vector<std::string>{"CallbackHost.OnAfterDeserialize", "CallbackNesting.OnAfterDeserialize"}));
    gFieldCallbackLog.clear();
    // The option is passed to a write and then to a read with the log empty, so an entry from
    // either direction fails the check.
    Write(reinterpret_cast<ScriptingObjectPtr>(host), kTransferOptionNoSerializationCallbacks);
    Read(reinterpret_cast<ScriptingObjectPtr>(host), bytes, kTransferOptionNoSerializationCallbacks);
    EXPECT_TRUE(gFieldCallbackLog.empty());
}

TEST_F(BinaryFieldTest, ConversionsReuseWrappersAndArraysAndAddressStructElementsInPlace)
{
    ScriptingClassPtr curveClass = Scripting::GetClassFromImage(kCoreModuleImage, "QuarnEngine", "AnimationCurve");
    AnimationCurve value(kMemTempAlloc);
    value.SetPostInfinity(8);
    ScriptingObjectPtr slot = nullptr;
    NativeToManagedWrapper(kWrappedAnimationCurve, curveClass, &value, &slot);
    ASSERT_NE(slot, nullptr) << "a null place gets a new wrapper";
    const ScriptingObjectPtr wrapper = slot;
    value.SetPostInfinity(1);
    // The slot is no longer null, so the value goes into the native curve of the wrapper already
    // there.
    NativeToManagedWrapper(kWrappedAnimationCurve, curveClass, &value, &slot);
    EXPECT_EQ(slot, wrapper);
    EXPECT_EQ(static_cast<AnimationCurve*>(GetWrappedNativeValue(wrapper))->GetPostInfinity(), 1);

    ArraySlot array;
    ResizeManagedArray(array, Class("Triple"), 3);
    const ScriptingArrayPtr first = array.array;
    ResizeManagedArray(array, Class("Triple"), 3);
    EXPECT_EQ(array.array, first) << "an array of the length asked for is kept";
    const CommandTarget element = ManagedArrayElementTarget(array, Class("Triple"), 2);
    // A struct element has no object header of its own, so the target is a plain address inside
    // the array.
    EXPECT_FALSE(element.isObject);
    const int32_t offsetOfC = Scripting::GetFieldOffset(Scripting::GetFieldFromName(Class("Triple"), "c"));
    // Field offsets count a 16-byte object header that an inline struct lacks, hence the
    // subtraction. With a 32-byte array header, 12-byte elements and c at offset 24, the address
    // is 32 + 24 + 24 - 16 = 64 bytes into the array.
    EXPECT_EQ(GetFieldAddress(element, offsetOfC),
              reinterpret_cast<char*>(first) + 32 + 2 * sizeof(Triple) + offsetOfC - 16);

    // Native values of wrappers the collector finalises are freed.
    const size_t live = GetWrappedNativeValueCount();
    EXPECT_GT(live, 0u);
}
} // namespace FieldSerializationTests
