// The JSON utility through the script calls of QuarnEngine.JsonUtility.
#include "Modules/JSONSerialize/Public/JSONUtility.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Modules/ModuleList.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/JSONSerializeModule/JSONSerializeModuleTypes.h"
#include "tests/Modules/JSONSerialize/ScriptJSONTestFixture.h"

namespace ScriptJSONTests
{
// A script that calls the utility, so that exceptions are raised into script code.
struct JUtilityCaller : KavexObject
{
    static KavexString* ToJson(KavexObject* obj, bool pretty) { return QuarnEngine::JsonUtility::ToJsonInternal(obj, pretty); }
    // One wrapper serves both modes: with a target the read goes into that object, without one a
    // new instance of the type is made.
    static KavexObject* FromJson(KavexString* json, KavexObject* target, KavexTypeObject* type)
    {
        return QuarnEngine::JsonUtility::FromJsonInternal(json, target, type);
    }
};

// A script's own scriptable object with one field.
struct JSettingsAsset : QuarnEngine::ScriptableObject
{
    // The field's name is also its JSON key, as in {"m_Level":3}.
    int32_t m_Level;
};

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JSettingsAsset", JSettingsAsset, QuarnEngine::ScriptableObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_Level", &Self::m_Level);
KX_END()

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JUtilityCaller", JUtilityCaller, KavexObject)
    kx.Flags(kKavexClassPublic);
    // InvokeUtilityCaller finds these methods by text and argument count, so the names here must
    // match the ones JSONUtilityTest passes.
    kx.StaticMethod<&Self::ToJson>("ToJson");
    kx.StaticMethod<&Self::FromJson>("FromJson");
KX_END()

namespace
{
// What a script call gave: its result, or the class, message and parameter of its exception.
struct ScriptCallOutcome
{
    // Stays null whenever an exception was raised.
    ScriptingObjectPtr result = nullptr;
    // Empty when the call raised nothing; tests compare with "" to prove that.
    std::string exceptionClass;
    std::string message;
};

// Copies by pointer and size, so a NUL inside the text would not cut it short.
std::string ManagedText(KavexString* text)
{
    const core::string value = Scripting::ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(text));
    return std::string(value.c_str(), value.size());
}

// Turns a raised exception into plain data, so a test can check the failure with ordinary
// expectations. Both fixtures route their script calls through here.
ScriptCallOutcome InvokeUtilityCaller(ScriptingClassPtr caller, const char* method, void** arguments, int32_t count)
{
    ScriptCallOutcome outcome;
    ScriptingExceptionPtr exception = nullptr;
    // The instance is null because the methods called here are static. The argument count selects
    // between overloads of one name.
    outcome.result = Scripting::InvokeMethod(Scripting::GetMethodWithArgCount(caller, method, count), nullptr, arguments, count,
                                             &exception, 0);
    if (!exception)
        return outcome;
    // Any returned value is dropped after an exception, so a test never sees both a result and an
    // exception class.
    outcome.result = nullptr;
    outcome.exceptionClass = Scripting::GetClassName(Scripting::GetObjectClass(exception));
    outcome.message = ManagedText(reinterpret_cast<KavexException*>(exception)->m_Message);
    return outcome;
}
} // namespace

class JSONUtilityTest : public ScriptJSONTest
{
protected:
    ScriptCallOutcome ToJson(ScriptingObjectPtr object, bool pretty)
    {
        // An object argument is passed as the pointer itself, a plain value such as the bool by
        // its address. The parameter lives until the call returns, so that address stays valid.
        void* arguments[] = {object, &pretty};
        return InvokeUtilityCaller(Class("JUtilityCaller"), "ToJson", arguments, 2);
    }
    // For calls that should succeed: the exception class and message are dropped here, so a test
    // of a refusal uses ToJson instead.
    std::string ToJsonText(ScriptingObjectPtr object, bool pretty = false)
    {
        return ManagedText(reinterpret_cast<KavexString*>(ToJson(object, pretty).result));
    }
    ScriptCallOutcome FromJson(KavexString* json, ScriptingObjectPtr target, ScriptingClassPtr type)
    {
        // The script parameter is a type object, not a class pointer, hence the conversion. A null
        // class is passed on as a null type.
        void* arguments[] = {json, target, type ? Scripting::ClassToSystemType(type) : nullptr};
        return InvokeUtilityCaller(Class("JUtilityCaller"), "FromJson", arguments, 3);
    }
};

TEST_F(JSONUtilityTest, ToJsonWritesCompactOrIndentedText)
{
    EXPECT_EQ(ToJsonText(Managed(New<JEmpty>("JEmpty"))), "{}");
    JOneInt* one = New<JOneInt>("JOneInt");
    one->a = 1;
    // The indented layout uses four spaces and ends at the closing brace, without a final newline.
    EXPECT_EQ(ToJsonText(Managed(one), true), "{\n    \"a\": 1\n}");
    const ScriptCallOutcome refused = ToJson(nullptr, false);
    EXPECT_EQ(refused.exceptionClass, "ArgumentNullException");
    // Only the parameter's name is looked for, which leaves the rest of the wording free to
    // change.
    EXPECT_NE(refused.message.find("obj"), std::string::npos) << refused.message;
}

TEST_F(JSONUtilityTest, RefusedTextsRaiseArgumentExceptionsAndLeaveTheTargetUntouched)
{
    // The expected messages are built from the reader's own error text, so this test checks the
    // prefix and the forwarding without fixing the parser's wording.
    JSONRead emptyDocument("", 0);
    const std::string emptyMessage = std::string("JSON parse error: ") + emptyDocument.GetParseErrorText();
    JSONRead invalidValue("{\"a\": }", 0);
    const std::string invalidMessage = std::string("JSON parse error: ") + invalidValue.GetParseErrorText();
    struct RefusedCase
    {
        const char* text; // null: a null string
        std::string message;
    };
    // "[]" and "5" are valid JSON whose root is not an object, so they get a message of their own.
    // The other texts fail to parse, and a null string gives the same message as an empty one.
    const RefusedCase cases[] = {
        {"[]", "JSON must represent an object type."}, {"5", "JSON must represent an object type."},
        {nullptr, emptyMessage},                       {"", emptyMessage},
        {"{\"a\": }", invalidMessage},
    };
    for (const RefusedCase& c : cases)
    {
        // Each case gets a new target holding 6, so a write made by one case cannot hide in the
        // next.
        JOneInt* target = New<JOneInt>("JOneInt");
        target->a = 6;
        const ScriptCallOutcome overwrite = FromJson(c.text ? Text(c.text) : nullptr, Managed(target), nullptr);
        EXPECT_EQ(overwrite.exceptionClass, "ArgumentException") << (c.text ? c.text : "null");
        EXPECT_EQ(overwrite.message, c.message) << (c.text ? c.text : "null");
        EXPECT_EQ(target->a, 6);
        // The same text without a target must fail with the same message and hand back no
        // half-made instance.
        const ScriptCallOutcome fresh = FromJson(c.text ? Text(c.text) : nullptr, nullptr, Class("JOneInt"));
        EXPECT_EQ(fresh.message, c.message);
        EXPECT_EQ(fresh.result, nullptr);
    }
}

TEST_F(JSONUtilityTest, FromJsonFillsNewInstancesOrOverwritesOnlyTheGivenMembers)
{
    // An object without members changes nothing, so the new instance shows what its constructor
    // set: x is 3 and y is 4.
    const ScriptCallOutcome fresh = FromJson(Text("{}"), nullptr, Class("JCtorValues"));
    ASSERT_NE(fresh.result, nullptr);
    EXPECT_EQ(reinterpret_cast<JCtorValues*>(fresh.result)->x, 3) << "the constructor's values";
    EXPECT_EQ(reinterpret_cast<JCtorValues*>(fresh.result)->y, 4);

    JCtorValues* target = New<JCtorValues>("JCtorValues");
    // 8 differs from the constructor's 4, so the check below also shows that the target was not
    // constructed again.
    target->y = 8;
    // The type passed here does not match the target on purpose: with a target present the type
    // plays no part, and the target itself is returned.
    const ScriptCallOutcome overwritten = FromJson(Text("{\"x\":5}"), Managed(target), Class("JOneInt"));
    EXPECT_EQ(overwritten.result, Managed(target));
    EXPECT_EQ(target->x, 5);
    EXPECT_EQ(target->y, 8);
}

TEST_F(JSONUtilityTest, StructsArriveAndLeaveBoxed)
{
    const ScriptCallOutcome read = FromJson(Text("{\"a\":1,\"c\":3}"), nullptr, Class("JTriple"));
    ASSERT_NE(read.result, nullptr) << read.message;
    // A struct's fields lie inside the box, so they are read through UnboxObject and not by
    // casting the object pointer as the class tests do.
    const JTriple* triple = static_cast<const JTriple*>(Scripting::UnboxObject(read.result));
    EXPECT_EQ(triple->a, 1);
    EXPECT_EQ(triple->c, 3);
    // The boxed result goes straight back into the writer; b, which the text left out, prints as
    // 0.
    EXPECT_EQ(ToJsonText(read.result), "{\"a\":1,\"b\":0,\"c\":3}");
    // The native function answers null with an empty string, while the script call for the same
    // input raises ArgumentNullException.
    EXPECT_EQ(JsonUtility::ToJson(nullptr, false).size(), 0u);
}

TEST_F(JSONUtilityTest, NewInstancesNeedAConcreteScriptClass)
{
    const ScriptCallOutcome noType = FromJson(Text("{}"), nullptr, nullptr);
    EXPECT_EQ(noType.exceptionClass, "ArgumentNullException");
    EXPECT_NE(noType.message.find("type"), std::string::npos) << noType.message;
    // An abstract script class and an engine class are both refused, and the message has to name
    // the class so that a script author can tell which one it was.
    for (ScriptingClassPtr klass : {Class("JAbstractNode"), Scripting::GetClassFromImage("QuarnEngine.CoreModule.dll", "QuarnEngine", "GameObject")})
    {
        const ScriptCallOutcome refused = FromJson(Text("{}"), nullptr, klass);
        EXPECT_EQ(refused.exceptionClass, "ArgumentException");
        EXPECT_NE(refused.message.find(Scripting::GetClassName(klass)), std::string::npos) << refused.message;
    }
}

TEST_F(JSONUtilityTest, AStyleCallbacksExceptionReachesTheCallingScript)
{
    // With this switch on, reading the style raises the exception expected below.
    gScriptJSONStyleThrows = true;
    JEverything* target = New<JEverything>("JEverything");
    target->m_Int = 1;
    const ScriptCallOutcome outcome = FromJson(Text("{\"m_Style\":{\"m_Name\":\"b\"},\"m_Ints\":[9]}"), Managed(target), nullptr);
    EXPECT_EQ(outcome.exceptionClass, "InvalidOperationException");
    EXPECT_EQ(outcome.message, "style failed");
    // A new JEverything has no array here; reading [9] would have created one, so null shows that
    // the member was not filled.
    EXPECT_EQ(target->m_Ints, nullptr) << "the rest of the read is abandoned";
}

TEST_F(JSONUtilityTest, EveryFamilySurvivesARoundTrip)
{
    // The fields get distinct values, many of them at the edge of their type, so a lost, swapped
    // or narrowed member changes the text or one of the checks at the end.
    JEverything* object = New<JEverything>("JEverything");
    object->m_Int = -7;
    object->m_Bool = KavexBoolean::From(true);
    object->m_Single = 1.5f;
    // Combines a two-byte UTF-8 character with quotes, so encoding and escaping are tested in the
    // same string.
    object->m_String = Text("t\xC3\xA9xt \"q\"");
    object->m_Vector3 = {1, 2, 3};
    object->m_Vector3Int = {4, 5, 6};
    object->m_Quaternion = {0, 0, 0, 1};
    object->m_Bounds.m_Center = {1, 2, 3};
    object->m_Bounds.m_Extent = {4, 5, 6};
    object->m_Byte = 200;
    object->m_Int16 = -300;
    // The value is -1099511627776, which does not fit in 32 bits. The cast has to come before the
    // shift, because shifting a 32-bit int by 40 is undefined.
    object->m_Int64 = -(int64_t(1) << 40);
    object->m_Char = u'Z';
    object->m_Rect = {1, 2, 3, 4};
    object->m_Matrix.m01 = 5;
    object->m_Color32 = {1, 2, 3, 4};
    object->m_Mask.m_Mask = 0xFFFFFFFFu;
    object->m_Harmonics.m_Coefficients[26] = 2;
    object->m_SByte = -5;
    // 65000 is above the signed 16-bit limit of 32767, and 4000000000 below is above the signed
    // 32-bit limit of 2147483647; a signed read would turn either one negative.
    object->m_UInt16 = 65000;
    object->m_UInt32 = 4000000000u;
    object->m_UInt64 = ~uint64_t(0);
    object->m_Double = 0.125;
    object->m_Curve = NewCore<QuarnEngine::AnimationCurve>("AnimationCurve");
    // Keys belong to the native curve behind the script object, so the key is added there; the
    // last check counts it on the copy's native curve.
    NativeOf<AnimationCurve>(object->m_Curve)->AddKey(Keyframe(1, 2));
    object->m_Gradient = NewCore<QuarnEngine::Gradient>("Gradient");
    NativeOf<Gradient>(object->m_Gradient)->GetKey(0).r = 0.5f;
    object->m_Ints = NewCorlibArray<int32_t>("Int32", 2);
    (*object->m_Ints)[1] = 11;
    object->m_Strings = NewCorlibArray<KavexString*>("String", 2);
    (*object->m_Strings)[0] = Text("s");
    object->m_Buffers.m_Buffer.m_Rest[2] = 44;
    object->m_Buffers.m_After = 45;
    object->m_Triple = {7, 8, 9};
    object->m_Nested = New<JNested>("JNested");
    object->m_Nested->v = 12;
    object->m_Triples = NewArray<JTriple>(Class("JTriple"), 1);
    (*object->m_Triples)[0] = JTriple{1, 1, 2};
    object->m_RefA = New<JNode>("JNode");
    object->m_RefA->m_Value = 13;
    // The node points to itself and m_RefB shares it, so writing must end despite the cycle and
    // must record identity, not just values. The cast is needed because m_Next is declared with
    // another class.
    object->m_RefA->m_Next = reinterpret_cast<JShape*>(object->m_RefA);
    object->m_RefB = object->m_RefA;

    const std::string text = ToJsonText(Managed(object));
    const ScriptCallOutcome read = FromJson(Text(text.c_str()), nullptr, Class("JEverything"));
    ASSERT_NE(read.result, nullptr) << read.message;
    JEverything* copy = reinterpret_cast<JEverything*>(read.result);
    // Writing the copy again covers every written field at once. It would also hold if a field
    // were missing from both texts, which is why single values are checked as well.
    EXPECT_EQ(ToJsonText(read.result), text);
    EXPECT_EQ(ToStd(copy->m_String), "t\xC3\xA9xt \"q\"");
    EXPECT_EQ(copy->m_UInt64, ~uint64_t(0));
    EXPECT_EQ(copy->m_Matrix.m01, 5.0f);
    EXPECT_EQ(copy->m_Mask.m_Mask, 0xFFFFFFFFu);
    EXPECT_EQ(copy->m_Buffers.m_After, 45);
    EXPECT_EQ((*copy->m_Ints)[1], 11);
    EXPECT_EQ(copy->m_Nested->v, 12);
    ASSERT_NE(copy->m_RefA, nullptr);
    // Compares pointers: both fields must lead to one restored node, not to two equal ones.
    EXPECT_EQ(copy->m_RefA, copy->m_RefB);
    EXPECT_EQ(Managed(copy->m_RefA->m_Next), Managed(copy->m_RefA)) << "a cycle through the references";
    EXPECT_EQ(NativeOf<AnimationCurve>(copy->m_Curve)->GetKeyCount(), 1);
}
// The managed checks in front of the engine: scripts call these members.
class JsonUtilityChecksTest : public JSONUtilityTest
{
protected:
    // Returns the utility class itself, so these tests call its public members, where the tests
    // above go through JUtilityCaller to the internal ones.
    static ScriptingClassPtr Utility()
    {
        return KavexClassFromName(KavexFindImage(QuarnEngine::kJSONSerializeModuleImage), "QuarnEngine", "JsonUtility");
    }
    static ScriptingClassPtr CoreClass(const char* name)
    {
        return Scripting::GetClassFromImage("QuarnEngine.CoreModule.dll", "QuarnEngine", name);
    }
    ScriptCallOutcome Call(const char* method, void** arguments, int32_t count)
    {
        return InvokeUtilityCaller(Utility(), method, arguments, count);
    }
    ScriptCallOutcome ToJsonOf(ScriptingObjectPtr object)
    {
        // A single argument selects the ToJson overload without the pretty flag, whose text is
        // compact.
        void* arguments[] = {object};
        return Call("ToJson", arguments, 1);
    }
    ScriptCallOutcome FromJsonOf(KavexString* json, ScriptingClassPtr type)
    {
        void* arguments[] = {json, type ? Scripting::ClassToSystemType(type) : nullptr};
        return Call("FromJson", arguments, 2);
    }
    ScriptCallOutcome Overwrite(KavexString* json, ScriptingObjectPtr target)
    {
        void* arguments[] = {json, target};
        return Call("FromJsonOverwrite", arguments, 2);
    }
};

TEST_F(JsonUtilityChecksTest, ToJsonSkipsNullAndRefusesEngineObjectsWithoutScriptFields)
{
    // The engine refuses null, so an answer without exception never reached it.
    const ScriptCallOutcome none = ToJsonOf(nullptr);
    EXPECT_EQ(none.exceptionClass, "");
    // The answer to null is an empty string object, not a null reference.
    ASSERT_NE(none.result, nullptr);
    EXPECT_EQ(ManagedText(reinterpret_cast<KavexString*>(none.result)), "");

    EXPECT_EQ(ManagedText(reinterpret_cast<KavexString*>(ToJsonOf(Managed(New<JEmpty>("JEmpty"))).result)), "{}");
    auto* settings = reinterpret_cast<JSettingsAsset*>(Scripting::NewObject(Class("JSettingsAsset")));
    settings->m_Level = 3;
    const ScriptCallOutcome scriptable = ToJsonOf(Managed(settings));
    EXPECT_EQ(scriptable.exceptionClass, "");
    EXPECT_EQ(ManagedText(reinterpret_cast<KavexString*>(scriptable.result)), "{\"m_Level\":3}");
    EXPECT_EQ(Overwrite(Text("{\"m_Level\":5}"), Managed(settings)).exceptionClass, "");
    EXPECT_EQ(settings->m_Level, 5);
    // For engine classes both directions are refused, so neither writing nor overwriting can touch
    // a bare engine object.
    for (const char* engineClass : {"GameObject", "TextAsset"})
    {
        ScriptingObjectPtr wrapper = Scripting::NewObject(CoreClass(engineClass));
        EXPECT_EQ(ToJsonOf(wrapper).exceptionClass, "ArgumentException") << engineClass;
        EXPECT_EQ(Overwrite(Text("{\"a\":1}"), wrapper).exceptionClass, "ArgumentException") << engineClass;
    }
}

TEST_F(JsonUtilityChecksTest, EmptyTextReadsNothingWhateverElseIsMissing)
{
    // Type and target are null in these calls too, so the absence of an exception shows that the
    // text is tested first. The internal call behaves differently: there a null or empty text
    // raises ArgumentException.
    for (KavexString* empty : {static_cast<KavexString*>(nullptr), Text("")})
    {
        const ScriptCallOutcome read = FromJsonOf(empty, nullptr);
        EXPECT_EQ(read.exceptionClass, "");
        EXPECT_EQ(read.result, nullptr);
        EXPECT_EQ(Overwrite(empty, nullptr).exceptionClass, "");
    }
    // "{}" counts as text, so now the missing type, and below it the missing target, is reported.
    const ScriptCallOutcome noType = FromJsonOf(Text("{}"), nullptr);
    EXPECT_EQ(noType.exceptionClass, "ArgumentNullException");
    EXPECT_EQ(Overwrite(Text("{}"), nullptr).exceptionClass, "ArgumentNullException");
    // ScriptableObject itself is refused as a type to create, although an object of a script class
    // derived from it is accepted as a target in the test above.
    for (ScriptingClassPtr klass : {Class("JAbstractNode"), CoreClass("ScriptableObject")})
    {
        const ScriptCallOutcome refused = FromJsonOf(Text("{}"), klass);
        EXPECT_EQ(refused.exceptionClass, "ArgumentException");
        EXPECT_NE(refused.message.find(Scripting::GetClassName(klass)), std::string::npos) << refused.message;
    }

    const ScriptCallOutcome fresh = FromJsonOf(Text("{\"a\":4}"), Class("JOneInt"));
    ASSERT_NE(fresh.result, nullptr) << fresh.message;
    EXPECT_EQ(reinterpret_cast<JOneInt*>(fresh.result)->a, 4);
    JOneInt* target = New<JOneInt>("JOneInt");
    EXPECT_EQ(Overwrite(Text("{\"a\":9}"), Managed(target)).exceptionClass, "");
    EXPECT_EQ(target->a, 9);
    // The generic form takes the type from its template argument, so no type object is passed.
    EXPECT_EQ(QuarnEngine::JsonUtility::FromJson<JOneInt>(Text("{\"a\":2}"))->a, 2);
}
} // namespace ScriptJSONTests
