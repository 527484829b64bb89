// Kind 9 of the composite rows, the wrappers, nested objects and references.
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Scripting/ManagedReference/ManagedReferencesRegistry.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Modules/JSONSerialize/ScriptJSONTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace ScriptJSONTests
{
TEST_F(ScriptJSONTest, LayerMaskArraysTakeTheFormOfTheirFirstElement)
{
    struct MaskCase
    {
        const char* text;
        uint32_t first;
        uint32_t second;
    };
    // The first element decides for both, as in native arrays. In the last case the second element
    // has no bits and reads as 0, which is not widened.
    const MaskCase cases[] = {
        {"[{\"m_Bits\":32,\"serializedVersion\":\"2\"},{\"m_Bits\":32}]", 32u, 32u},
        {"[{\"m_Bits\":32},{\"m_Bits\":32,\"serializedVersion\":\"2\"}]", 0xFFFF0020u, 0xFFFF0020u},
        {"[{\"m_Bits\":1},{}]", 1u, 0u},
    };
    for (const MaskCase& c : cases)
    {
        // Each case gets a new object, so no array of the case before can be reused.
        JEverything* object = New<JEverything>("JEverything");
        FromJSON(object, std::string("{\"m_Masks\":") + c.text + "}");
        ASSERT_NE(object->m_Masks, nullptr);
        ASSERT_EQ(object->m_Masks->Length(), 2u) << c.text;
        EXPECT_EQ((*object->m_Masks)[0].m_Mask, c.first) << c.text;
        EXPECT_EQ((*object->m_Masks)[1].m_Mask, c.second) << c.text;
    }
}

TEST_F(ScriptJSONTest, CompositeArraysReadElementsAndRefuseOtherValues)
{
    JEverything* object = New<JEverything>("JEverything");
    // The 7 still counts as an element and reads as a zero rectangle, so the length is two.
    FromJSON(object, "{\"m_Rects\":[{\"x\":1},7]}");
    ASSERT_EQ(object->m_Rects->Length(), 2u);
    EXPECT_EQ((*object->m_Rects)[0].m_X, 1.0f);
    EXPECT_EQ((*object->m_Rects)[1].m_X, 0.0f);

    // Starting from three elements shows that a refused value leaves an empty array: neither the
    // old one nor null. The capture starts only now, so it counts just the message of the second
    // read.
    object->m_Rects = NewCoreArray<QuarnEngine::Rect>("Rect", 3);
    ScopedLogCapture log;
    FromJSON(object, "{\"m_Rects\":5}");
    EXPECT_EQ(log.CountContaining("Unexpected node type."), 1u);
    ASSERT_NE(object->m_Rects, nullptr);
    EXPECT_EQ(object->m_Rects->Length(), 0u);
}

TEST_F(ScriptJSONTest, WrappersAreReusedAndMissingMembersTakeFreshValues)
{
    JEverything* object = New<JEverything>("JEverything");
    object->m_Curve = NewCore<QuarnEngine::AnimationCurve>("AnimationCurve");
    QuarnEngine::AnimationCurve* curve = object->m_Curve;
    AnimationCurve* native = NativeOf<AnimationCurve>(curve);
    for (float t : {0.0f, 1.0f, 2.0f})
        native->AddKey(Keyframe(t, t));
    // This differs from the 0 in the text, so the 0 expected below can only come from a write. The
    // native pointer is used again after the read, which works because the wrapper is reused.
    native->SetPreInfinity(1);
    FromJSON(object, "{\"m_Curve\":{\"m_PreInfinity\":0}}");
    EXPECT_EQ(object->m_Curve, curve);
    // The text lacks m_Curve, and the three keys are gone: within a wrapper that is read, missing
    // members take a fresh curve's values, here also 2 for the post infinity and 4 for the
    // rotation order.
    EXPECT_EQ(native->GetKeyCount(), 0);
    EXPECT_EQ(native->GetPreInfinity(), 0);
    EXPECT_EQ(native->GetPostInfinity(), 2);
    EXPECT_EQ(native->GetRotationOrder(), 4);

    object->m_Curve = nullptr;
    FromJSON(object, "{}");
    EXPECT_EQ(object->m_Curve, nullptr) << "absent: no wrapper is made";
    // An empty object is enough to get a wrapper made, unlike the absent member above.
    FromJSON(object, "{\"m_Curve\":{}}");
    ASSERT_NE(object->m_Curve, nullptr);
    EXPECT_EQ(NativeOf<AnimationCurve>(object->m_Curve)->GetKeyCount(), 0);

    // The count of 0 goes through the same repair as in a native read: two keys, the second a copy
    // of the first, at times 0 and 65535.
    FromJSON(object, "{\"m_Gradient\":{\"serializedVersion\":\"2\",\"m_NumColorKeys\":0}}");
    const Gradient* gradient = NativeOf<Gradient>(object->m_Gradient);
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->m_NumColorKeys, 2);
    EXPECT_EQ(gradient->GetKey(1).r, gradient->GetKey(0).r);
    EXPECT_EQ(gradient->GetColorTime(0), 0);
    EXPECT_EQ(gradient->GetColorTime(1), 65535);

    FromJSON(object, "{\"m_Style\":{\"m_Name\":\"a\"}}");
    const GUIStyle* style = NativeOf<GUIStyle>(object->m_Style);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(std::string(style->m_Name.c_str()), "a");
    // The text gives only the name, so these are the values of a fresh style, not zeroed memory.
    EXPECT_TRUE(style->m_RichText);
    EXPECT_TRUE(style->m_StretchWidth);
    EXPECT_FALSE(style->m_StretchHeight);
    EXPECT_EQ(style->m_ClipOffset.x, 0.0f);
    EXPECT_EQ(style->m_ClipOffset.y, 0.0f);
    // The whole log is compared: the style's callback ran once, after the name had been read, and
    // the reads before it logged nothing.
    EXPECT_EQ(gScriptJSONCallbackLog, std::vector<std::string>{"style a"});
}

TEST_F(ScriptJSONTest, ObjectReferencesResolveLoadedObjectsOfTheFieldsClass)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    ScriptingObjectPtr wrapper = Scripting::ScriptingWrapperFor(gameObject);
    const std::string id = std::to_string(gameObject->GetInstanceID());
    struct ReferenceCase
    {
        std::string text;
        bool held;
    };
    // The field holds the wrapper before each case. An id of 0 or an object without an id clears
    // it, while an absent member leaves it as it was.
    const ReferenceCase cases[] = {
        {"{\"m_GameObject\":{\"m_FileID\":" + id + "}}", true},
        {"{\"m_GameObject\":{\"m_FileID\":0}}", false},
        {"{\"m_GameObject\":{}}", false},
        {"{}", true},
    };
    JEverything* object = New<JEverything>("JEverything");
    for (const ReferenceCase& c : cases)
    {
        object->m_GameObject = reinterpret_cast<QuarnEngine::GameObject*>(wrapper);
        FromJSON(object, c.text, 0x4000);
        EXPECT_EQ(Managed(object->m_GameObject), c.held ? wrapper : nullptr) << c.text;
    }
    // Values that are no reference still take their place in the array, so the length is three and
    // the 3 becomes a null element.
    FromJSON(object, "{\"m_GameObjects\":[{\"m_FileID\":" + id + "},3,null]}", 0x4000);
    ASSERT_EQ(object->m_GameObjects->Length(), 3u);
    EXPECT_EQ(Managed((*object->m_GameObjects)[0]), wrapper);
    EXPECT_EQ((*object->m_GameObjects)[1], nullptr);
    // A null reference is written as an object with both ids at zero, not as null or left out.
    object->m_GameObject = nullptr;
    EXPECT_NE(ToJSON(object).find("\"m_GameObject\":{\"m_FileID\":0,\"m_PathID\":0}"), std::string::npos);
}

TEST_F(ScriptJSONTest, NestedFieldsAndArraysAreMadeOrFilledInPlace)
{
    JEverything* object = New<JEverything>("JEverything");
    FromJSON(object, "{}");
    ASSERT_NE(object->m_Nested, nullptr) << "an absent serializable field gets a new instance";
    EXPECT_EQ(object->m_Nested->m_Constructed, 7);

    object->m_NestedArray = NewArray<JNested*>(Class("JNested"), 3);
    JArray<JNested*>* three = object->m_NestedArray;
    for (uint32_t i = 0; i < 3; ++i)
        (*three)[i] = New<JNested>("JNested");
    JNested* first = (*three)[0];
    // The text has as many elements as the array, so the array and its objects are filled in
    // place. The test needs the pointers taken above to see this.
    FromJSON(object, "{\"m_NestedArray\":[{\"v\":1},{\"v\":2},{}]}");
    EXPECT_EQ(object->m_NestedArray, three);
    EXPECT_EQ((*three)[0], first);
    EXPECT_EQ((*three)[1]->v, 2);
    // Two elements do not fit an array of three, so a new array is made and even its first object
    // is new.
    FromJSON(object, "{\"m_NestedArray\":[{\"v\":5},{}]}");
    ASSERT_NE(object->m_NestedArray, three);
    ASSERT_EQ(object->m_NestedArray->Length(), 2u);
    EXPECT_NE((*object->m_NestedArray)[0], first) << "new elements";
    EXPECT_EQ((*object->m_NestedArray)[0]->v, 5);
    // Unlike the rectangle array, which becomes empty, an array of nested objects survives a value
    // of the wrong kind.
    FromJSON(object, "{\"m_NestedArray\":7}");
    EXPECT_EQ(object->m_NestedArray->Length(), 2u) << "kept";
}

TEST_F(ScriptJSONTest, ManagedReferenceElementsRecordOnlyElementsWithAnId)
{
    JRefHost* host = New<JRefHost>("JRefHost");
    ManagedReferencesRegistry registry;
    // Only the first element has an id. The others are a number, a reference that is a number and
    // a reference without an id; m_A and m_B fail in the same two ways.
    JSONRead reader("{\"m_Many\":[{\"reference\":{\"id\":0}},5,{\"reference\":3},{\"reference\":{}}],\"m_A\":7,\"m_B\":{}}", 0);
    // The registry must be set before the commands run, since the ids are recorded in it. Running
    // the commands directly lets the test look at the registry while its references are still
    // pending.
    reader.SetManagedReferencesRegistry(&registry);
    RunScriptingObjectCommands(kTransferKindJSONRead, &reader, Managed(host), Class("JRefHost"), nullptr);
    ASSERT_NE(host->m_Many, nullptr);
    // Elements that record nothing still count towards the length.
    EXPECT_EQ(host->m_Many->Length(), 4u);
    EXPECT_EQ(registry.GetObjectCount(), 1);
    ASSERT_NE(registry.FindPendingReferences(0), nullptr);
    EXPECT_EQ(registry.FindPendingReferences(0)->size(), 1u) << "only element 0; the fields without an id record nothing";
}
} // namespace ScriptJSONTests
