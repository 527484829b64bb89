// The bridge above the checked layer: signatures, argument values, arrays and
// ID lookups, the object and class wrappers, proxies and boxing; on the
// default bodies, and on the fake table's small Java side.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "managed/AndroidJNIModule/AndroidJNIInternal.h"
#include "managed/AndroidJNIModule/AndroidJNIWrappers.h"
#include "managed/corlib/CorlibEncoding.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Support/InternalCallRows.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/AndroidJNIModule/FakeJNI.h"

namespace
{
using namespace QuarnEngine;
using AndroidJNIInternal::Protected;

// The script-side test classes get an image name of their own, apart from the module's image.
constexpr char kTestImage[] = "AndroidJNITestClasses.dll";

// A wrapper class of a script's own.
struct DerivedObject : AndroidJNIObject
{
};

// A script's proxy of a Java listener interface.
struct TestListener : AndroidJNIProxy
{
    // Takes exactly two Int32 values, which the lookup test uses: a call with an Int64 must not
    // find it.
    int32_t Add(int32_t a, int32_t b) { return a + b; }
    // The answer tells whether the argument arrived as an object or as null.
    KavexString* Describe(AndroidJNIObject* object) { return KavexStringNew(object ? "object" : "null"); }
    // Raises from inside a proxy method, to show how the exception is wrapped on its way out.
    void Fail() { CorlibRaise("InvalidOperationException", "listener failed"); }
};
} // namespace

KX_CLASS(kTestImage, "AndroidJNITests", "DerivedObject", DerivedObject, QuarnEngine::AndroidJNIObject)
KX_END()

KX_CLASS(kTestImage, "AndroidJNITests", "TestListener", TestListener, QuarnEngine::AndroidJNIProxy)
    kx.Method<&Self::Add>("Add");
    // Registered as private, so that finding it proves that proxy calls reach non-public methods.
    kx.Method<&Self::Describe>("Describe", kKavexFieldPrivate);
    kx.Method<&Self::Fail>("Fail");
KX_END()

namespace
{
// The byte warnings go through Debug.LogWarning.
void RegisterDebugLogCalls(void*)
{
    const char* const prefixes[] = {"QuarnEngine.DebugLogHandler::"};
    RegisterInternalCallRowsWithPrefixes(prefixes);
}
// Constructed during static initialization, so no test has to arrange for the log calls before the
// first Byte warning.
StaticInitCleanupEntry gDebugLogCalls(&RegisterDebugLogCalls, nullptr, 10);

// T decides the managed type, so callers spell it out: Box<uint8_t>(7) is a Byte and
// Box<int8_t>(-5) an SByte, which the bridge treats differently.
template <class T>
KavexObject* Box(T value)
{
    return KavexValueBox(gKavexClassSlot<T>, &value);
}

KavexString* S(const char* text)
{
    return KavexStringNew(text);
}

std::string Utf8Of(const KavexString* text)
{
    return text ? CorlibStringToUTF8(text) : "<null>";
}

// Builds a managed array whose element class follows from T. A list made only of nullptr needs T
// written out, as there is nothing to deduce it from.
template <class T>
KavexArrayOf<T>* ArrayOf(std::initializer_list<T> values)
{
    KavexClass* element = AndroidJNITypeClass<T>();
    auto* array = static_cast<KavexArrayOf<T>*>(KavexArrayNew(element, values.size()));
    uintptr_t i = 0;
    for (T value : values)
    {
        // References are stored through the write barrier so the garbage collector learns of them;
        // plain values need none.
        if constexpr (std::is_pointer_v<T>)
            KavexGCWriteBarrier(&(*array)[i++], value);
        else
            (*array)[i++] = value;
    }
    return array;
}

AndroidJNIArguments* Args(std::initializer_list<KavexObject*> values)
{
    return AndroidJNIInternal::NewArguments(values);
}

// Gives the System.Type object. Passed to SignatureOf it asks for the signature of that type, not
// of an instance.
KavexObject* TypeOf(KavexClass* klass)
{
    return KavexClassGetSystemType(klass);
}

std::string ClassName(const KavexObject* object)
{
    return object ? KavexClassGetName(KavexObjectGetClass(object)) : "<none>";
}

std::string Message(const KavexObject* exception)
{
    return exception ? Utf8Of(static_cast<const KavexException*>(exception)->m_Message) : "<none>";
}

// Only allocates. No constructor runs, so the caller must call ctor, ctorAround or ctorWithClass
// before using whatever those set up.
template <class T>
T* NewOf()
{
    return static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
}

// Resets the shared fake around each test and keeps it on the default zero-answering bodies unless
// the test calls Java().
class AndroidJNIWrappersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        // The first reset comes before the static constructor, so that its lookups do not run
        // against state left by an earlier test; the second one drops the calls it recorded.
        TheFakeJNI() = FakeJNI();
        // The reflection helper's IDs are looked up once; do it before a test counts calls.
        KavexClassRunStaticConstructor(gKavexClassSlot<AndroidJNIReflection>);
        TheFakeJNI() = FakeJNI();
    }
    void TearDown() override { TheFakeJNI() = FakeJNI(); }

    // Starts the fake Java side.
    static FakeJNI& Java()
    {
        // Stays on until the next reset. Calling this again within a test changes nothing and
        // returns the same state.
        TheFakeJNI().java = true;
        return TheFakeJNI();
    }
};

// Covers the three ways to get a signature: from a single value or type, from an argument array
// with a void result, and from an argument array with the result type given as T.
TEST_F(AndroidJNIWrappersTest, SignaturesOfValuesTypesAndArgumentArrays)
{
    KavexClass* stringArray = KavexClassGetArrayClass(gKavexClassSlot<KavexString>, 1);
    const std::pair<KavexObject*, const char*> cases[] = {
        {nullptr, "Ljava/lang/Object;"},
        {Box<int32_t>(1), "I"},
        {Box<bool>(true), "Z"},
        {Box<uint8_t>(1), "B"},
        {Box<int8_t>(1), "B"},
        {Box<int16_t>(1), "S"},
        {Box<int64_t>(1), "J"},
        {Box<float>(1), "F"},
        {Box<double>(1), "D"},
        {Box<char16_t>(u'x'), "C"},
        // A primitive the bridge does not pass.
        {Box<void*>(nullptr), "?"},
        {S("text"), "Ljava/lang/String;"},
        {TypeOf(gKavexClassSlot<AndroidJNIRunnable>), "Ljava/lang/Runnable;"},
        {TypeOf(gKavexClassSlot<AndroidJNIClass>), "Ljava/lang/Class;"},
        {TypeOf(gKavexClassSlot<AndroidJNIObject>), "Ljava/lang/Object;"},
        {ArrayOf<int32_t>({1, 2}), "[I"},
        {TypeOf(stringArray), "[Ljava/lang/String;"},
        {TypeOf(KavexClassGetArrayClass(KavexClassGetArrayClass(gKavexClassSlot<double>, 1), 1)), "[[D"},
    };
    // A type object and an instance of that type lead to the same text, for example
    // ArrayOf<int32_t> and an Int32[] type both to "[I". Nested arrays add one bracket per level,
    // so Double[][] gives "[[D".
    for (const auto& [value, signature] : cases)
        EXPECT_EQ(Utf8Of(_AndroidJNIHelper::SignatureOf(value)), signature) << signature;

    // Each argument adds its own signature between the parentheses: I, then the string class, then
    // Object for the null. V stands at the end because no result type was given.
    EXPECT_EQ(Utf8Of(_AndroidJNIHelper::SignatureOfArguments(Args({Box<int32_t>(1), S("a"), nullptr}))),
              "(ILjava/lang/String;Ljava/lang/Object;)V");
    // The result type is found from T, since no result value exists yet at this point.
    EXPECT_EQ(Utf8Of(_AndroidJNIHelper::SignatureOf<int32_t>(Args({}))), "()I");
    EXPECT_EQ(Utf8Of(_AndroidJNIHelper::SignatureOf<KavexArrayOf<int32_t>*>(Args({Box<bool>(false)}))), "(Z)[I");

    // Byte is passed as a signed byte, with a warning each time.
    ScopedLogCapture log;
    _AndroidJNIHelper::SignatureOf(Box<uint8_t>(1));
    _AndroidJNIHelper::SignatureOfArguments(Args({Box<uint8_t>(2)}));
    // One warning for the single value and one for the argument array. The capture starts after
    // the table loop, so the Byte signed there is not counted.
    EXPECT_EQ(log.CountContaining("obsolete"), 2u);
}

// Separates values without any Java counterpart, which raise an error naming the type, from
// wrappers whose Java class cannot be determined because their handles are zero.
TEST_F(AndroidJNIWrappersTest, SignaturesOfUnsupportedValuesRaise)
{
    KavexObject* plain = KavexObjectNew(gKavexClassSlot<KavexObject>);
    // Protected runs the code and returns the managed exception it raised, or null, so the test
    // can look at it instead of being unwound by it.
    KavexObject* raised = Protected([&] { _AndroidJNIHelper::SignatureOf(plain); });
    EXPECT_EQ(ClassName(raised), "Exception");
    EXPECT_NE(Message(raised).find("System.Object"), std::string::npos) << Message(raised);
    EXPECT_NE(Message(raised).find("instance"), std::string::npos) << Message(raised);

    // Only the exact wrapper type has a signature of its own.
    raised = Protected([&] { _AndroidJNIHelper::SignatureOf(NewOf<DerivedObject>()); });
    // Stricter than passing the object as an argument: MakeArgumentValues accepts a derived
    // wrapper and uses its handle.
    EXPECT_NE(Message(raised).find("AndroidJNITests.DerivedObject"), std::string::npos) << Message(raised);

    // On the default bodies an object's class is null, and a proxy's interface class handle 0.
    AndroidJNIObject* object = AndroidJNIObject::New(S("java.lang.Object"), Args({}));
    EXPECT_EQ(ClassName(Protected([&] { _AndroidJNIHelper::SignatureOf(object); })), "NullReferenceException");
    auto* listener = NewOf<TestListener>();
    listener->ctor(S("com.example.Listener"));
    // The listener was constructed from an interface name only; the zero handle shows up when the
    // signature needs the class as an object.
    EXPECT_EQ(Message(Protected([&] { _AndroidJNIHelper::SignatureOf(listener); })),
              "AndroidJNIObject cannot wrap a zero object handle");
}

// Passes one argument of each supported kind and checks the slot member it lands in. Afterwards
// only the references created for the call may be deleted.
TEST_F(AndroidJNIWrappersTest, ArgumentValuesFillTheirSlotsAndOnlyMadeReferencesAreReleased)
{
    FakeJNI& java = Java();
    AndroidJNIObject* wrapper = AndroidJNIObject::NewAround(java.NewString("wrapped"));
    auto* derived = NewOf<DerivedObject>();
    derived->ctorAround(java.NewString("derived"));
    AndroidJNIClass* klass = AndroidJNIClass::New(S("java.lang.String"));
    // The position in this list is the slot index used below: 0 is null, 1 to 7 are primitives, 8
    // and 9 need new Java objects, and 10 to 12 already have handles.
    AndroidJNIArguments* arguments = Args({nullptr, Box<int32_t>(-7), Box<bool>(true), Box<uint8_t>(200), Box<int64_t>(1LL << 40),
                                           Box<double>(2.5), Box<char16_t>(u'q'), Box<void*>(reinterpret_cast<void*>(9)),
                                           S("text"), ArrayOf<int32_t>({1, 2}), wrapper, derived, klass});
    AndroidJNIValues* values = _AndroidJNIHelper::MakeArgumentValues(arguments);
    ASSERT_EQ(values->Length(), arguments->Length());
    EXPECT_EQ((*values)[0].l, nullptr);
    EXPECT_EQ((*values)[1].i, -7);
    EXPECT_TRUE((*values)[2].z);
    // The Byte 200 keeps its bits and is read as signed: 200 - 256 = -56.
    EXPECT_EQ((*values)[3].b, int8_t(-56));
    EXPECT_EQ((*values)[4].j, 1LL << 40);
    EXPECT_EQ((*values)[5].d, 2.5);
    EXPECT_EQ((*values)[6].c, u'q');
    EXPECT_EQ((*values)[7].j, 0) << "an unsupported primitive leaves its slot zero";
    EXPECT_EQ(java.Object((*values)[8].l).name, "text");
    EXPECT_EQ(java.Object((*values)[9].l).className, "[I");
    EXPECT_EQ((*values)[10].l, wrapper->RawObjectHandle());
    EXPECT_EQ((*values)[11].l, derived->RawObjectHandle()) << "a derived wrapper passes its object handle";
    // A class wrapper stands for a java.lang.Class argument, so its class handle goes into the
    // slot.
    EXPECT_EQ((*values)[12].l, klass->RawClassHandle());

    // Forgets the deletes made while building the values, so the list below holds only what the
    // release did.
    java.deletedLocalRefs.clear();
    // Needs the arguments as well as the values, because a slot alone does not show whether its
    // handle was made for the call or borrowed from a wrapper.
    _AndroidJNIHelper::ReleaseArgumentValues(arguments, values);
    // Slots 10 to 12 must stay alive: their handles belong to the wrappers, which go on using them
    // after the call.
    EXPECT_EQ(java.deletedLocalRefs, (std::vector<void*>{(*values)[8].l, (*values)[9].l}));
}

// When a later argument cannot be converted, the caller never receives the value array and so
// could not release anything. The conversion has to do it before the exception leaves.
TEST_F(AndroidJNIWrappersTest, AValueThatRaisesReleasesTheReferencesMadeBeforeIt)
{
    FakeJNI& java = Java();
    KavexObject* raised = Protected([&] {
        // The string and the array create two references, the Int32 none, and the plain object in
        // the last slot raises.
        _AndroidJNIHelper::MakeArgumentValues(Args({S("first"), ArrayOf<int32_t>({3}), Box<int32_t>(1),
                                                    KavexObjectNew(gKavexClassSlot<KavexObject>)}));
    });
    EXPECT_EQ(ClassName(raised), "Exception");
    EXPECT_NE(Message(raised).find("System.Object"), std::string::npos) << Message(raised);
    // Fatal, because the next lines index both entries. They are released in the order they were
    // made.
    ASSERT_EQ(java.deletedLocalRefs.size(), 2u);
    EXPECT_EQ(java.Object(java.deletedLocalRefs[0]).name, "first");
    EXPECT_EQ(java.Object(java.deletedLocalRefs[1]).className, "[I");
}

// The element class of the Java array is worked out from the wrappers' own classes, ignoring
// nulls; wrappers of different classes fall back to java.lang.Object.
TEST_F(AndroidJNIWrappersTest, AJavaArrayOfWrappersTakesTheirCommonClassOrTheRootClass)
{
    FakeJNI& java = Java();
    AndroidJNIObject* first = AndroidJNIObject::NewAround(java.NewString("a"));
    AndroidJNIObject* second = AndroidJNIObject::NewAround(java.NewString("b"));
    AndroidJNIObject* number = AndroidJNIObject::New(S("java.lang.Integer"), Args({Box<int32_t>(4)}));
    // The null in the middle does not count as another class, so the result is still
    // java.lang.String.
    _AndroidJNIHelper::ToJavaArray(ArrayOf<AndroidJNIObject*>({first, nullptr, second}));
    EXPECT_EQ(java.objectArrayClass, java.ClassObject("java.lang.String"));
    // String and Integer differ, so a String array could not hold both; Object can.
    _AndroidJNIHelper::ToJavaArray(ArrayOf<AndroidJNIObject*>({first, number}));
    EXPECT_EQ(java.objectArrayClass, java.ClassObject("java.lang.Object"));
    // With nothing but nulls there is no class to take, so the class handle is zero, yet the array
    // keeps its length of two.
    void* array = _AndroidJNIHelper::ToJavaArray(ArrayOf<AndroidJNIObject*>({nullptr, nullptr}));
    EXPECT_EQ(java.objectArrayClass, nullptr);
    EXPECT_EQ(java.Object(array).elements, (std::vector<void*>{nullptr, nullptr}));

    // Arrays of other wrapper types are not converted.
    KavexObject* raised = Protected([&] { _AndroidJNIHelper::ToJavaArray(ArrayOf<AndroidJNIClass*>({nullptr})); });
    // The only element is null, so the refusal depends on the array's element type, not on its
    // contents.
    EXPECT_NE(Message(raised).find("QuarnEngine.AndroidJNIClass"), std::string::npos) << Message(raised);
}

// Pins down a difference callers can notice: without a Java side, primitive arrays come back null,
// while string and wrapper arrays come back as empty arrays.
TEST_F(AndroidJNIWrappersTest, OnTheDefaultBodiesArraysAndLookupsAnswerEmptyWithoutRaising)
{
    EXPECT_EQ(_AndroidJNIHelper::FromJavaArray<KavexArrayOf<int32_t>*>(nullptr), nullptr);
    EXPECT_EQ(_AndroidJNIHelper::FromJavaArray<KavexArrayOf<double>*>(nullptr), nullptr);
    auto* strings = _AndroidJNIHelper::FromJavaArray<KavexArrayOf<KavexString*>*>(nullptr);
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->Length(), 0u);
    auto* objects = _AndroidJNIHelper::FromJavaArray<KavexArrayOf<AndroidJNIObject*>*>(nullptr);
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->Length(), 0u);

    // All lookups run under one guard, so the first that raises ends the group and its message is
    // printed below.
    KavexObject* raised = Protected([&] {
        EXPECT_EQ(AndroidJNIHelper::FindConstructorID(nullptr, S("()V")), nullptr);
        EXPECT_EQ(AndroidJNIHelper::FindConstructorIDOf(nullptr, Args({S("a")})), nullptr);
        EXPECT_EQ(AndroidJNIHelper::FindMethodID(nullptr, S("run"), S("()V"), false), nullptr);
        EXPECT_EQ(AndroidJNIHelper::FindMethodID<int32_t>(nullptr, S("length"), Args({}), true), nullptr);
        EXPECT_EQ(AndroidJNIHelper::FindFieldID(nullptr, S("count"), S("I"), true), nullptr);
        EXPECT_EQ(AndroidJNIHelper::FindFieldID<KavexString*>(nullptr, S("name"), false), nullptr);
    });
    EXPECT_EQ(raised, nullptr) << Message(raised);
}

// Lookups try the Java reflection helper first. If it raises, the plain JNI lookup is tried, and
// the helper's exception is kept in case that fails as well.
TEST_F(AndroidJNIWrappersTest, AReflectionLookupThatRaisesFallsBackToThePlainLookup)
{
    FakeJNI& java = Java();
    void* klass = java.ClassObject("java.lang.String");
    // The helper raises; the plain lookup answers.
    KavexObject* raised = Protected([&] {
        EXPECT_EQ(_AndroidJNIHelper::FindMethodID(klass, S("length"), S("()I"), false), java.MemberID("length"));
        // JNI knows constructors by the method name <init>, so that is the name the plain lookup
        // asks for.
        EXPECT_EQ(_AndroidJNIHelper::FindConstructorID(klass, S("()V")), java.MemberID("<init>"));
        EXPECT_EQ(_AndroidJNIHelper::FindFieldID(klass, S("CASE"), S("I"), true), java.MemberID("CASE"));
    });
    ASSERT_EQ(raised, nullptr) << Message(raised);

    // When that finds nothing too, the helper's exception reaches the caller.
    java.plainLookupFails = true;
    // The kinds 0, 1 and 2 stand for method, constructor and field, each with its own fallback.
    for (int kind = 0; kind < 3; ++kind)
    {
        KavexObject* raised = Protected([&] {
            if (kind == 0)
                _AndroidJNIHelper::FindMethodID(klass, S("length"), S("()I"), false);
            else if (kind == 1)
                _AndroidJNIHelper::FindConstructorID(klass, S("()V"));
            else
                _AndroidJNIHelper::FindFieldID(klass, S("CASE"), S("I"), true);
        });
        // The caller sees the first error, from the helper, as the plain lookup reports failure
        // only by a null ID.
        EXPECT_EQ(Message(raised), "no reflection helper") << kind;
    }
    // The direct form skips the helper and answers null without raising, so it needs no Protected
    // here.
    EXPECT_EQ(_AndroidJNIHelper::FindMethodIDDirect(klass, S("length"), S("()I"), false), nullptr);
}

// Creating an object from a class name accepts zero handles, unlike wrapping an existing handle,
// which raises for zero. Scripts can therefore run their constructors where no Java exists.
TEST_F(AndroidJNIWrappersTest, NewObjectsOnTheDefaultBodiesHaveZeroHandlesAndRaiseNothing)
{
    // The whole list is built before the loop, including the class wrapper at its end. The last
    // class looked up after the loop is therefore java.util.ArrayList.
    AndroidJNIArguments* const cases[] = {
        nullptr,
        Args({}),
        Args({nullptr}),
        Args({Box<int32_t>(1), Box<double>(2)}),
        Args({S("text")}),
        Args({ArrayOf<int32_t>({1})}),
        Args({AndroidJNIClass::New(S("java.lang.Object"))}),
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        AndroidJNIObject* object = nullptr;
        // The object is assigned inside the guard but declared outside, so its handles can be
        // checked once nothing was raised.
        KavexObject* raised = Protected([&] { object = AndroidJNIObject::New(S("java.util.ArrayList"), cases[i]); });
        ASSERT_EQ(raised, nullptr) << i << ": " << Message(raised);
        EXPECT_EQ(object->RawObjectHandle(), nullptr) << i;
        EXPECT_EQ(object->RawClassHandle(), nullptr) << i;
    }
    // Class names reach JNI slashed.
    EXPECT_EQ(TheFakeJNI().foundClasses.back(), "java/util/ArrayList");
    // The class wrapper converts the dots to slashes as the object wrapper does; JNI finds classes
    // only by the slashed form.
    AndroidJNIClass::New(S("java.lang.Math"));
    EXPECT_EQ(TheFakeJNI().foundClasses.back(), "java/lang/Math");
}

// Calls on a wrapper with zero handles still run down to the default bodies, and each result type
// has its own empty answer.
TEST_F(AndroidJNIWrappersTest, CallsOnTheDefaultBodiesAnswerZeroEmptyOrNull)
{
    AndroidJNIObject* object = AndroidJNIObject::New(S("java.lang.String"), Args({S("x")}));
    TheFakeJNI().calls.clear();
    EXPECT_EQ(object->CallMethod<int32_t>(S("length"), Args({})), 0);
    EXPECT_EQ(Utf8Of(object->CallMethod<KavexString*>(S("trim"), Args({}))), "");
    // A zero result handle becomes a null wrapper. It must not be wrapped, since NewAround raises
    // for zero.
    EXPECT_EQ(object->CallMethod<AndroidJNIObject*>(S("getClass"), Args({})), nullptr);
    EXPECT_EQ(object->CallStaticMethod<double>(S("random"), Args({})), 0.0);
    EXPECT_EQ(object->GetStaticField<KavexArrayOf<int32_t>*>(S("VALUES")), nullptr);
    // Marks where the recorded calls end, so that the loop looks only at those made for the
    // unsigned call.
    const size_t before = TheFakeJNI().calls.size();
    // An unsigned result makes no Java call.
    EXPECT_EQ(object->CallMethod<uint32_t>(S("hashCode"), Args({})), 0u);
    // Lookups may still happen for the unsigned call, so the loop does not ask for an empty list,
    // only that none of the integer, long and object calls ran.
    for (size_t i = before; i < TheFakeJNI().calls.size(); ++i)
        for (const void* body : {reinterpret_cast<const void*>(&AndroidJNIDefaultBodies::CallIntMethod),
                                 reinterpret_cast<const void*>(&AndroidJNIDefaultBodies::CallLongMethod),
                                 reinterpret_cast<const void*>(&AndroidJNIDefaultBodies::CallObjectMethod)})
            EXPECT_NE(TheFakeJNI().calls[i], body) << i;

    // No argument array is one null argument.
    TheFakeJNI().javaStrings.clear();
    object->CallMethod(S("notify"), nullptr);
    // The signature text sent to Java gives it away: one Object parameter, where an empty argument
    // array would give "()V".
    EXPECT_NE(std::find(TheFakeJNI().javaStrings.begin(), TheFakeJNI().javaStrings.end(), "(Ljava/lang/Object;)V"),
              TheFakeJNI().javaStrings.end());

    // A result type has to be a supported one; a script's own wrapper class is refused by name,
    // not filled in as a plain object wrapper.
    KavexObject* raised = Protected([&] { object->CallMethod<DerivedObject*>(S("self"), Args({})); });
    EXPECT_NE(Message(raised).find("AndroidJNITests.DerivedObject"), std::string::npos) << Message(raised);
}

// A wrapper owns one global reference to its object and one to its class. Dispose deletes both,
// and a second Dispose or the finalizer must find nothing left to delete.
TEST_F(AndroidJNIWrappersTest, DisposingReleasesBothReferencesOnceAndLeavesNothingForTheFinalizer)
{
    FakeJNI& java = Java();
    void* text = java.NewString("kept");
    AndroidJNIObject* object = AndroidJNIObject::NewAround(text);
    // The expected order is object first, then class. The fake reports a global reference under
    // the handle of the object it refers to, so the original handles can be compared.
    const std::vector<void*> released = {text, java.ClassObject("java.lang.String")};
    object->Dispose();
    EXPECT_EQ(java.deletedGlobalRefs, released);
    object->Dispose();
    // Called by hand in place of the garbage collector, so that the result does not depend on when
    // a collection happens.
    object->Finalize();
    EXPECT_EQ(java.deletedGlobalRefs, released);
    // A disposed wrapper has no handles to call with.
    EXPECT_EQ(ClassName(Protected([&] { object->RawObjectHandle(); })), "NullReferenceException");
}

// A field of array type needs a Java array built from the managed one before it can be stored.
TEST_F(AndroidJNIWrappersTest, SetFieldOfAnArrayStoresItsJavaArrayAndANullArrayRaises)
{
    FakeJNI& java = Java();
    AndroidJNIObject* object = AndroidJNIObject::New(S("com.example.Holder"), Args({}));
    object->SetField<KavexArrayOf<int32_t>*>(S("values"), ArrayOf<int32_t>({5, 6}));
    ASSERT_EQ(java.storedObjectFields.size(), 1u);
    EXPECT_EQ(java.Object(java.storedObjectFields[0]).className, "[I");
    // The fake keeps array elements as objects of their own, so the second number is reached
    // through two handles: field to array, then array to element.
    EXPECT_EQ(java.Object(java.Object(java.storedObjectFields[0]).elements[1]).value.i, 6);
    // Null has no array to convert, so the caller gets a NullReferenceException here instead of a
    // Java null in the field.
    KavexObject* raised = Protected([&] { object->SetField<KavexArrayOf<int32_t>*>(S("values"), nullptr); });
    EXPECT_EQ(ClassName(raised), "NullReferenceException");
}

TEST_F(AndroidJNIWrappersTest, WrappingAZeroHandleRaisesTheFixedMessageOfItsWrapper)
{
    const std::string object = Message(Protected([] { AndroidJNIObject::NewAround(nullptr); }));
    const std::string klass = Message(Protected([] { AndroidJNIClass::NewAround(nullptr); }));
    EXPECT_EQ(object, "AndroidJNIObject cannot wrap a zero object handle");
    EXPECT_EQ(klass, "AndroidJNIClass cannot wrap a zero class handle");
}

// Each request for the Java proxy needs a GC handle to keep the managed listener reachable from
// Java. When no Java proxy comes back, nobody else can free that handle, so the call has to.
TEST_F(AndroidJNIWrappersTest, RawProxyHandleOnTheDefaultBodiesAnswersZeroAndFreesEachGCHandle)
{
    auto* listener = NewOf<TestListener>();
    listener->ctor(S("com.example.Listener"));
    // A baseline instead of zero, because other live handles may exist in the shared domain.
    const int32_t live = KavexGCHandleGetLiveCount();
    // Repeated so that a handle lost on each call shows up as a difference of 100, not as a single
    // stray one.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(listener->RawProxyHandle(), nullptr);
    EXPECT_EQ(KavexGCHandleGetLiveCount(), live);
}

// Sends each supported value to Java and back, and checks the Java class in between as well as the
// managed type and value at the end.
TEST_F(AndroidJNIWrappersTest, BoxingAndUnboxingRoundTripOnTheFakeJavaSide)
{
    FakeJNI& java = Java();
    AndroidJNIClass* klass = AndroidJNIClass::New(S("java.util.Random"));
    struct Case
    {
        KavexObject* value;
        // The name as Java's getName writes it, so an array of strings is "[Ljava.lang.String;"
        // with dots, not the slashed signature form.
        const char* javaClass;
        // Differs from the input type in one case: a Byte returns as SByte, since java.lang.Byte
        // is signed and does not record where it came from.
        std::string managedClass;
    };
    const Case cases[] = {
        {Box<int32_t>(-3), "java.lang.Integer", "Int32"},  {Box<bool>(true), "java.lang.Boolean", "Boolean"},
        {Box<int16_t>(300), "java.lang.Short", "Int16"},  {Box<int64_t>(1LL << 50), "java.lang.Long", "Int64"},
        {Box<float>(1.5f), "java.lang.Float", "Single"},  {Box<double>(-0.25), "java.lang.Double", "Double"},
        {Box<char16_t>(u'z'), "java.lang.Character", "Char"}, {Box<int8_t>(-5), "java.lang.Byte", "SByte"},
        {Box<uint8_t>(7), "java.lang.Byte", "SByte"},     {S("hello"), "java.lang.String", "String"},
        {klass, "java.lang.Class", "AndroidJNIClass"},    {ArrayOf<int32_t>({4, 5}), "[I", "Int32[]"},
        {ArrayOf<KavexString*>({S("a"), S("b")}), "[Ljava.lang.String;", "String[]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.managedClass + " from " + c.javaClass);
        AndroidJNIObject* boxed = nullptr;
        KavexObject* back = nullptr;
        KavexObject* raised = Protected([&] {
            // Both directions run under one guard, so a failure in either is reported with its
            // message and the case's trace.
            boxed = _AndroidJNIHelper::BoxToJava(c.value);
            back = _AndroidJNIHelper::UnboxFromJava(boxed);
        });
        ASSERT_EQ(raised, nullptr) << Message(raised);
        EXPECT_EQ(java.Object(boxed->RawObjectHandle()).className, c.javaClass);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(ClassName(back), c.managedClass);
        KavexClass* type = KavexObjectGetClass(back);
        // References cannot be compared by their bytes, so wrappers, strings and arrays each get
        // their own comparison; the last branch handles the boxed numbers.
        if (c.managedClass == "AndroidJNIClass")
            EXPECT_EQ(static_cast<AndroidJNIClass*>(back)->RawClassHandle(), klass->RawClassHandle());
        else if (c.managedClass == "String")
            EXPECT_EQ(Utf8Of(static_cast<KavexString*>(back)), "hello");
        else if (c.managedClass == "Int32[]")
            EXPECT_EQ((std::vector<int32_t>{(*static_cast<KavexArrayOf<int32_t>*>(back))[0], (*static_cast<KavexArrayOf<int32_t>*>(back))[1]}),
                      (std::vector<int32_t>{4, 5}));
        else if (c.managedClass == "String[]")
            EXPECT_EQ(Utf8Of((*static_cast<KavexArrayOf<KavexString*>*>(back))[1]), "b");
        else
        {
            const size_t size = static_cast<size_t>(KavexClassGetValueSize(type));
            const bool fromByte = KavexObjectGetClass(c.value) == gKavexClassSlot<uint8_t>;
            // A comparison of raw bytes is exact for the floating-point cases too, as the values
            // are only moved and never computed with. The Byte 7 matches the SByte 7 in its single
            // byte.
            EXPECT_EQ(memcmp(KavexObjectUnbox(back), KavexObjectUnbox(c.value), fromByte ? 1 : size), 0);
        }
    }
    // A wrapper boxes as itself; unsupported values raise.
    AndroidJNIObject* wrapper = AndroidJNIObject::NewAround(java.NewString("w"));
    // The same object comes back, not a second wrapper with references of its own.
    EXPECT_EQ(_AndroidJNIHelper::BoxToJava(wrapper), wrapper);
    EXPECT_EQ(_AndroidJNIHelper::BoxToJava(nullptr), nullptr);
    // Java has no unsigned 32-bit box, so the value is refused by type name instead of being
    // turned into a signed one.
    KavexObject* raised = Protected([&] { _AndroidJNIHelper::BoxToJava(Box<uint32_t>(1)); });
    EXPECT_NE(Message(raised).find("System.UInt32"), std::string::npos) << Message(raised);
}

// A null wrapper is a valid null value, but a wrapper whose handle is zero has no Java class to
// choose the managed type from, so it raises.
TEST_F(AndroidJNIWrappersTest, UnboxingOnTheDefaultBodiesRaisesTheNullReference)
{
    AndroidJNIObject* object = AndroidJNIObject::New(S("java.lang.Object"), Args({}));
    EXPECT_EQ(_AndroidJNIHelper::UnboxFromJava(nullptr), nullptr);
    EXPECT_EQ(ClassName(Protected([&] { _AndroidJNIHelper::UnboxFromJava(object); })), "NullReferenceException");
}

class AndroidJNIProxyTest : public AndroidJNIWrappersTest
{
protected:
    TestListener* NewListener()
    {
        auto* listener = NewOf<TestListener>();
        // Java() has to run first: with the fake side on, the interface class has a real handle,
        // while a zero one would make NewAround raise.
        listener->ctorWithClass(AndroidJNIClass::NewAround(Java().ClassObject("com.example.Listener")));
        return listener;
    }
};

// Calls Invoke directly, as managed code would. A method that cannot be found is reported to Java
// and gives null, whereas an exception from the method itself goes up to the caller.
TEST_F(AndroidJNIProxyTest, InvokeFindsTheMethodByNameAndExactParameterTypes)
{
    FakeJNI& java = Java();
    TestListener* listener = NewListener();
    // Two boxed Int32 values select Add(Int32, Int32); its result 5 is boxed into a
    // java.lang.Integer before it is returned.
    auto* sum = static_cast<AndroidJNIObject*>(listener->Invoke(S("Add"), Args({Box<int32_t>(2), Box<int32_t>(3)})));
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(java.Object(sum->RawObjectHandle()).className, "java.lang.Integer");
    EXPECT_EQ(java.Object(sum->RawObjectHandle()).value.i, 5);
    // A null argument counts as an AndroidJNIObject; non-public methods are found too.
    auto* described = static_cast<AndroidJNIObject*>(listener->Invoke(S("Describe"), Args({nullptr})));
    ASSERT_NE(described, nullptr);
    // Describe ran with a null object and its text came back as a Java string, so both the
    // argument and the result were converted.
    EXPECT_EQ(java.Object(described->RawObjectHandle()).name, "null");
    EXPECT_TRUE(java.reports.empty());

    // A missing method is reported as not found and answers null.
    EXPECT_EQ(listener->Invoke(S("Add"), Args({Box<int32_t>(2), Box<int64_t>(3)})), nullptr);
    // The second argument was an Int64. It is not narrowed to fit Add, so no method matches.
    ASSERT_EQ(java.reports.size(), 1u);
    EXPECT_TRUE(java.reports[0].methodNotFound);
    const FakeJavaObject& javaProxy = java.Object(java.reports[0].javaProxy);
    EXPECT_EQ(javaProxy.className, "com.example.Listener");
    // The fake Java proxy keeps a GC handle in its long value, which leads back to the managed
    // listener. The handle is a 32-bit number, hence the cast.
    EXPECT_EQ(KavexGCHandleGetTarget(uint32_t(javaProxy.value.j)), listener);
    auto* missing = static_cast<KavexException*>(KavexGCHandleGetTarget(uint32_t(java.reports[0].exceptionHandle)));
    // The message spells out the signature that was searched for, so the wrong Int64 can be seen
    // next to the method's name.
    EXPECT_EQ(Message(missing), "No such proxy method: AndroidJNITests.TestListener.Add(System.Int32, System.Int64)");

    // A method that raises: the managed exception carries it as its inner exception.
    KavexObject* raised = Protected([&] { listener->Invoke(S("Fail"), Args({})); });
    EXPECT_EQ(ClassName(raised), "TargetInvocationException");
    EXPECT_EQ(Message(raised), "AndroidJNITests.TestListener.Fail()");
    // Checked before the cast below reads the inner exception from it.
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(Message(static_cast<KavexException*>(raised)->m_InnerException), "listener failed");
}

// Covers the entry used when Java calls a proxy. It unwraps the Java arguments, goes through
// Invoke, and turns a raised exception into a report, because a managed exception must not unwind
// into Java.
TEST_F(AndroidJNIProxyTest, InvokeProxyMethodConvertsTheJavaCallAndReportsWhatRaised)
{
    FakeJNI& java = Java();
    TestListener* listener = NewListener();
    void* two = java.Add({"java.lang.Integer", "", {.i = 2}, {}});
    void* three = java.Add({"java.lang.Integer", "", {.i = 3}, {}});
    // Java delivers the arguments as one Object array of boxed values; the two Integers have to be
    // unboxed to Int32 before Add can match.
    void* arguments = java.Add({"[Ljava.lang.Object;", "", {}, {two, three}});
    void* answer = _AndroidJNIHelper::InvokeProxyMethod(listener, java.NewString("Add"), arguments);
    EXPECT_EQ(java.Object(answer).value.i, 5);
    // The argument wrappers unboxed to numbers and the result wrapper are disposed.
    for (void* handle : {two, three, answer})
        EXPECT_NE(std::find(java.deletedGlobalRefs.begin(), java.deletedGlobalRefs.end(), handle), java.deletedGlobalRefs.end());
    EXPECT_TRUE(java.reports.empty());

    // A call without arguments arrives with a null array, which counts as an empty list. The
    // exception does not reach this test; null is the answer.
    EXPECT_EQ(_AndroidJNIHelper::InvokeProxyMethod(listener, java.NewString("Fail"), nullptr), nullptr);
    ASSERT_EQ(java.reports.size(), 1u);
    // Tells a method that ran and raised from one that does not exist.
    EXPECT_FALSE(java.reports[0].methodNotFound);
    auto* reported = static_cast<KavexException*>(KavexGCHandleGetTarget(uint32_t(java.reports[0].exceptionHandle)));
    EXPECT_EQ(ClassName(reported), "TargetInvocationException");
    // The report carries the wrapping exception, and the listener's own error is found one level
    // down.
    EXPECT_EQ(Message(reported->m_InnerException), "listener failed");
}

// A plain delegate has no Java interface of its own, so it is held by a proxy object that
// implements java.lang.Runnable for it.
TEST_F(AndroidJNIProxyTest, ARunnableBecomesARunnableProxyObject)
{
    FakeJNI& java = Java();
    auto* runnable = NewOf<AndroidJNIRunnable>();
    void* javaRunnable = _AndroidJNIHelper::MakeJavaRunnable(runnable);
    EXPECT_EQ(java.Object(javaRunnable).className, "java.lang.Runnable");
    // The same route as for a listener: the GC handle stored in the Java object leads to the
    // managed proxy, and its mRunnable to the delegate.
    auto* proxy = static_cast<AndroidJNIRunnableProxy*>(KavexGCHandleGetTarget(uint32_t(java.Object(javaRunnable).value.j)));
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(ClassName(proxy), "AndroidJNIRunnableProxy");
    EXPECT_EQ(proxy->mRunnable, runnable);
    // The signature must name the same interface that the proxy implements, or Java would find no
    // method taking it.
    EXPECT_EQ(Utf8Of(_AndroidJNIHelper::SignatureOf(TypeOf(gKavexClassSlot<AndroidJNIRunnable>))), "Ljava/lang/Runnable;");
}
} // namespace
