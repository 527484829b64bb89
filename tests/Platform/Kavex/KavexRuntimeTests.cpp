// The runtime itself: layouts, registration, invoke, exceptions, GC handles, threads.
#include <gtest/gtest.h>
#include <exception>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include "Platform/Kavex/KavexApi.h"
#include "tests/Platform/Kavex/KavexTestClasses.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace KavexTests
{
namespace
{
// The runtime's API is driven over a small family of test classes: layouts and flags are read
// back, methods invoked, exceptions raised, and handles and threads followed through collections.
// The fixture makes sure the shared domain runs before each test. Two tests register further
// classes in an image of their own and unregister them at the end, since the registry outlives a
// test. Where an object has to be garbage, it is made on another thread and leaves just a handle
// number behind, because a pointer left on this stack would keep it alive. LateClassAsker keeps
// one thread going through several registrations, so that what it remembered can become outdated.
KavexClass* TestClass(const char* name)
{
    return KavexClassFromName(KavexFindImage(kImage), "KavexTests", name);
}

// Takes the length from the string object instead of looking for a terminator. The string must not
// be null.
std::u16string Chars(KavexString* string)
{
    return std::u16string(KavexStringGetChars(string), size_t(KavexStringGetLength(string)));
}

class KavexRuntime : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureKavexTestDomain(), nullptr); }
};

TEST_F(KavexRuntime, LayoutsCountTheHeader)
{
    EXPECT_EQ(sizeof(KavexObject), 16u);
    KavexClass* square = TestClass("Square");
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(KavexClassGetInstanceSize(square), int32_t(sizeof(Square)));
    // The first field comes right after the 16-byte header, so offsets count from the start of the
    // object.
    EXPECT_EQ(KavexFieldGetOffset(KavexClassGetFieldFromName(TestClass("Shape"), "m_Sides")), 16);
    // Value-type fields are counted as in the boxed value.
    KavexClass* point = TestClass("Point");
    // In the plain struct m_Y lies at 4; behind the header that is 16 + 4 = 20. The boxed size is
    // 16 + 8 = 24, while an array element is the bare 8 bytes.
    EXPECT_EQ(KavexFieldGetOffset(KavexClassGetFieldFromName(point, "m_Y")), 20);
    EXPECT_EQ(KavexClassGetInstanceSize(point), 24);
    EXPECT_EQ(KavexClassGetArrayElementSize(point), 8);

    const Point value{3, 4};
    KavexObject* box = KavexValueBox(point, &value);
    ASSERT_NE(box, nullptr);
    // Unboxing gives an address inside the box, just past its header, and not a copy.
    EXPECT_EQ(reinterpret_cast<char*>(KavexObjectUnbox(box)) - reinterpret_cast<char*>(box), 16);
    EXPECT_EQ(static_cast<Point*>(KavexObjectUnbox(box))->m_Y, 4);

    KavexArray* array = KavexArrayNew(point, 3);
    ASSERT_NE(array, nullptr);
    // Elements begin at 32: the object header takes 16 bytes, and the array's own data another 16.
    EXPECT_EQ(static_cast<char*>(array->GetData()) - reinterpret_cast<char*>(array), 32);
    EXPECT_EQ(KavexArrayGetLength(array), 3u);
    // A length of zero still gives a real array object, not null.
    KavexArray* empty = KavexArrayNew(point, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(KavexArrayGetLength(empty), 0u);

    // The input is UTF-8 and the string holds UTF-16: the bytes C3 A9 become one unit, so six
    // bytes give a length of 5.
    KavexString* text = KavexStringNew("h\xC3\xA9llo");
    EXPECT_EQ(KavexStringGetLength(text), 5);
    EXPECT_EQ(Chars(text), u"h\u00e9llo");
}

TEST_F(KavexRuntime, RegistrationFindsTopLevelClassesInOrder)
{
    // A nested class is not found by namespace and name; it is reached through its declaring
    // class, as below.
    EXPECT_EQ(TestClass("Inner"), nullptr);
    EXPECT_EQ(TestClass("Missing"), nullptr);
    KavexClass* outer = TestClass("Outer");
    // Starts as null, is moved on by each call, and the walk is over when a call returns null.
    void* iterator = nullptr;
    KavexClass* inner = KavexClassGetNestedTypes(outer, &iterator);
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(KavexClassGetName(inner), "Inner");
    EXPECT_EQ(KavexClassGetDeclaringClass(inner), outer);
    EXPECT_EQ(KavexClassGetNestedTypes(outer, &iterator), nullptr);

    // Fields come in the order they were registered. The walk begins with Square's own m_Length,
    // not with a field of its base.
    const char* expected[] = {"m_Length", "m_Values", "m_Corner"};
    iterator = nullptr;
    for (const char* name : expected)
    {
        KavexField* field = KavexClassGetFields(TestClass("Square"), &iterator);
        ASSERT_NE(field, nullptr);
        EXPECT_STREQ(KavexFieldGetName(field), name);
    }
    EXPECT_STREQ(KavexClassGetName(KavexClassFromName(KavexGetCorlib(), "System.Collections.Generic", "List`1")), "List`1");
}

// Kinds and flags are worked out from the C++ declarations the class blocks are given, so a
// changed field type shows up here as a changed number.
TEST_F(KavexRuntime, TypeKindsAndFlagsAreDeduced)
{
    KavexClass* shape = TestClass("Shape");
    KavexClass* square = TestClass("Square");
    struct Case
    {
        KavexClass* klass;
        const char* field;
        int32_t kind;
    } cases[] = {
        {shape, "m_Sides", 0x08}, {shape, "m_Name", 0x0E}, {shape, "m_Scale", 0x0C}, {square, "m_Length", 0x0D},
        {square, "m_Values", 0x1D}, {square, "m_Corner", 0x11}, {TestClass("Pair"), "m_First", 0x1C},
        {TestClass("Small32"), "m_A", 0x0A},
    };
    for (const Case& c : cases)
    {
        KavexField* field = KavexClassGetFieldFromName(c.klass, c.field);
        ASSERT_NE(field, nullptr) << c.field;
        EXPECT_EQ(KavexTypeGetKind(KavexFieldGetType(field)), c.kind) << c.field;
    }
    EXPECT_EQ(KavexTypeGetKind(KavexClassGetType(square)), 0x12);
    // The class behind the return type of Echo, which is String.
    KavexClass* listOfInt = KavexTypeGetClass(KavexMethodGetReturnType(FindKavexMethod(square, "Echo")));
    EXPECT_STREQ(KavexClassGetName(listOfInt), "String");

    EXPECT_EQ(KavexFieldGetFlags(KavexClassGetFieldFromName(shape, "m_Sides")), 0x6u);
    EXPECT_EQ(KavexFieldGetFlags(KavexClassGetFieldFromName(shape, "m_Id")), 0x6u | 0x20u);
    EXPECT_EQ(KavexFieldGetFlags(KavexClassGetFieldFromName(shape, "m_Scale")), 0x1u | 0x80u);
    KavexField* count = KavexClassGetFieldFromName(shape, "s_Count");
    EXPECT_EQ(KavexFieldGetFlags(count) & 0x10u, 0x10u);
    // A static field has no offset into an object; its address is that of the C++ variable itself.
    EXPECT_EQ(KavexFieldGetStaticAddress(count), &Shape::s_Count);
    EXPECT_EQ(KavexClassGetFlags(shape) & 0x2000u, 0x2000u);

    // Both parameters are by-reference, and the type alone does not tell them apart. The attribute
    // bit tested below is set for the first and clear for the second.
    KavexMethod* fill = FindKavexMethod(square, "Fill");
    const KavexType* out = KavexMethodGetParam(fill, 0);
    const KavexType* ref = KavexMethodGetParam(fill, 1);
    EXPECT_TRUE(KavexTypeIsByRef(out));
    EXPECT_EQ(KavexTypeGetParamAttributes(out) & 0x2u, 0x2u);
    EXPECT_TRUE(KavexTypeIsByRef(ref));
    EXPECT_EQ(KavexTypeGetParamAttributes(ref) & 0x2u, 0u);
    EXPECT_TRUE(KavexClassIsEnum(TestClass("Color")));
    EXPECT_EQ(KavexTypeGetKind(KavexClassGetEnumBaseType(TestClass("Color"))), 0x06);
}

TEST_F(KavexRuntime, InvokeUnpacksArgumentsAndBoxesResults)
{
    KavexClass* square = TestClass("Square");
    Square* object = static_cast<Square*>(KavexObjectNew(square));
    ASSERT_NE(object, nullptr);
    int32_t a = 1;
    int64_t b = 2;
    float c = 3.5f;
    // One address for each value, in the order of the parameters. The sum 1 + 2 + 3.5 = 6.5 comes
    // back as 6, boxed as an Int32.
    void* arguments[] = {&a, &b, &c};
    KavexObject* exception = nullptr;
    KavexObject* result = KavexRuntimeInvoke(FindKavexMethod(square, "Add"), object, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(result)), "Int32");
    EXPECT_EQ(*static_cast<int32_t*>(KavexObjectUnbox(result)), 6);

    KavexString* text = KavexStringNew("echo");
    // A reference goes in as the object pointer itself, and the same pointer comes back without a
    // box.
    void* textArgument[] = {text};
    EXPECT_EQ(KavexRuntimeInvoke(FindKavexMethod(square, "Echo"), object, textArgument, &exception), text);

    int32_t outValue = 0;
    int32_t refValue = 5;
    // By-reference parameters take the addresses of the caller's variables: the call writes 7 into
    // the first and raises the second from 5 to 6. A method without a result returns null.
    void* outArguments[] = {&outValue, &refValue};
    EXPECT_EQ(KavexRuntimeInvoke(FindKavexMethod(square, "Fill"), object, outArguments, &exception), nullptr);
    EXPECT_EQ(outValue, 7);
    EXPECT_EQ(refValue, 6);

    int32_t x = 5;
    void* pointArgument[] = {&x};
    // A returned struct comes back in a box, like a number does.
    KavexObject* point = KavexRuntimeInvoke(FindKavexMethod(square, "MakePoint"), object, pointArgument, &exception);
    EXPECT_EQ(static_cast<Point*>(KavexObjectUnbox(point))->m_Y, 10);

    int32_t value = 21;
    void* staticArgument[] = {&value};
    // A static method takes no target, so null is passed here without an exception.
    KavexObject* twice = KavexRuntimeInvoke(FindKavexMethod(square, "Twice"), nullptr, staticArgument, &exception);
    EXPECT_EQ(*static_cast<int32_t*>(KavexObjectUnbox(twice)), 42);

    // Converting invoke: boxed arguments.
    KavexObject* boxed = KavexValueBox(KavexTypeGetClass(&KavexTypeOf<int32_t>::kType), &value);
    // This form takes objects, not addresses of values, and needs the argument count as well. The
    // boxed 21 is unpacked for the int parameter and doubled to 42.
    void* boxedArguments[] = {boxed};
    twice = KavexRuntimeInvokeConverting(FindKavexMethod(square, "Twice"), nullptr, boxedArguments, 1, &exception);
    EXPECT_EQ(*static_cast<int32_t*>(KavexObjectUnbox(twice)), 42);

    // A value type's method runs on the boxed payload.
    const Point p{2, 3};
    KavexObject* pointBox = KavexValueBox(TestClass("Point"), &p);
    // The box is passed as the target, and the method sees the Point inside it: 2 + 3 = 5.
    KavexObject* sum = KavexRuntimeInvoke(FindKavexMethod(TestClass("Point"), "Sum"), pointBox, nullptr, &exception);
    EXPECT_EQ(*static_cast<int32_t*>(KavexObjectUnbox(sum)), 5);
}

TEST_F(KavexRuntime, InvokeIsQualifiedAndVirtualLookupFindsOverrides)
{
    KavexClass* shape = TestClass("Shape");
    KavexClass* square = TestClass("Square");
    KavexObject* object = KavexObjectNew(square);
    KavexObject* exception = nullptr;
    // Invoke runs exactly the method it is given. The object is a Square, yet Shape's own Speak
    // answers with 1.
    KavexMethod* baseSpeak = FindKavexMethod(shape, "Speak");
    KavexObject* result = KavexRuntimeInvoke(baseSpeak, object, nullptr, &exception);
    EXPECT_EQ(*static_cast<int32_t*>(KavexObjectUnbox(result)), 1);

    // To reach an override, the caller first resolves the method against the object and then
    // invokes what it gets back.
    KavexMethod* override = KavexObjectGetVirtualMethod(object, baseSpeak);
    EXPECT_EQ(override, FindKavexMethod(square, "Speak"));
    // Not virtual: stays the base method.
    KavexMethod* describe = FindKavexMethod(shape, "Describe");
    EXPECT_EQ(KavexObjectGetVirtualMethod(object, describe), describe);
    // Interface implementation.
    KavexClass* disposable = KavexClassFromName(KavexGetCorlib(), "System", "IDisposable");
    // An interface method resolves to the method with which the object's class implements it.
    EXPECT_EQ(KavexObjectGetVirtualMethod(object, FindKavexMethod(disposable, "Dispose")), FindKavexMethod(square, "Dispose"));
    // Boxed value type: Object.ToString resolves to itself, Point has no override.
    KavexClass* objectClass = KavexClassFromName(KavexGetCorlib(), "System", "Object");
    const Point p{1, 1};
    KavexObject* box = KavexValueBox(TestClass("Point"), &p);
    EXPECT_EQ(KavexObjectGetVirtualMethod(box, FindKavexMethod(objectClass, "ToString")), FindKavexMethod(objectClass, "ToString"));
    // Calling an interface method without a body raises.
    KavexRuntimeInvoke(FindKavexMethod(disposable, "Dispose"), object, nullptr, &exception);
    // The interface's own Dispose was invoked without resolving it first, so there is no body to
    // run, although the object's class has one.
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "MissingMethodException");
}

// Registered as the body of an override. The test compares which method a lookup finds and does
// not call it.
KavexObject* LateSpeak(const KavexMethod*, void*, void**)
{
    return nullptr;
}

// The slot, if given, receives the registered class. The parent is named through the address of a
// slot, so a class can be registered before its parent exists. Instances get the size of a Shape,
// which leaves room for the fields that a parent of that type brings.
KavexClass* RegisterLateClass(const char* name, KavexClass** slot, KavexClass* const* parentSlot)
{
    KavexClassDefinition definition{};
    definition.m_ImageName = "KavexLateTests.dll";
    definition.m_Namespace = "KavexTests";
    definition.m_Name = name;
    definition.m_Slot = slot;
    definition.m_ParentSlot = parentSlot;
    definition.m_InstanceSize = static_cast<int32_t>(sizeof(Shape));
    return KavexRegisterClass(definition);
}

// What one thread answers about the late classes, each question asked twice
// so that the second answer comes from what the thread remembered.
struct LateAnswers
{
    bool lateIsDisposable;
    bool orphanIsShape;
    // The method that Shape's Speak resolves to on the late object, compared by identity.
    KavexMethod* speakBody;
    // The answers that no registration changes.
    bool unchangedHold;
};

// Each question is asked twice, so that the second answer comes from what
// the thread remembered; an answer that differs between the two is a fault.
LateAnswers AskAboutLateClasses(KavexClass* late, KavexClass* orphan, KavexObject* lateObject)
{
    KavexClass* shape = TestClass("Shape");
    KavexClass* disposable = KavexClassFromName(KavexGetCorlib(), "System", "IDisposable");
    KavexMethod* speak = FindKavexMethod(shape, "Speak");
    LateAnswers rounds[2];
    for (LateAnswers& answers : rounds)
    {
        // The last argument asks for interfaces to be counted. The questions that pass false look
        // at the chain of parents alone.
        answers.lateIsDisposable = KavexClassIsSubclassOf(late, disposable, true);
        answers.orphanIsShape = KavexClassIsSubclassOf(orphan, shape, false);
        answers.speakBody = KavexObjectGetVirtualMethod(lateObject, speak);
        // These hold at every step: Late derives from Shape, Shape does not derive from Late, and
        // an added interface does not make Late a subclass while interfaces are left out.
        answers.unchangedHold = KavexClassIsSubclassOf(late, shape, false) && !KavexClassIsSubclassOf(late, disposable, false) &&
                                !KavexClassIsSubclassOf(shape, late, false);
    }
    const bool same = rounds[0].lateIsDisposable == rounds[1].lateIsDisposable &&
                      rounds[0].orphanIsShape == rounds[1].orphanIsShape && rounds[0].speakBody == rounds[1].speakBody;
    // Folds the comparison into the one flag the test expects to be true at every step, so a
    // remembered answer that differs from the first is reported there.
    rounds[1].unchangedHold = rounds[1].unchangedHold && rounds[0].unchangedHold && same;
    return rounds[1];
}

// A thread that keeps what it remembered between the questions it is asked.
class LateClassAsker
{
public:
    LateClassAsker(KavexClass* late, KavexClass* orphan, KavexObject* object) : m_Thread([=, this] { Run(late, orphan, object); }) {}
    // A std::thread destroyed while still joinable ends the program, so the thread is told to stop
    // and is waited for.
    ~LateClassAsker()
    {
        Post(kStop);
        m_Thread.join();
    }
    // Hands the question over and waits until the thread has set the request back to idle. The
    // answers are then copied under the lock. Meant for one caller at a time, because there is a
    // single request and a single set of answers.
    LateAnswers Ask()
    {
        Post(kAsk);
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_Request == kIdle; });
        return m_Answers;
    }

private:
    enum Request
    {
        kIdle,
        kAsk,
        kStop
    };
    void Post(Request request)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Request = request;
        m_Changed.notify_all();
    }
    // Holds the lock while it answers and gives it up while it waits. The condition is tested
    // before each wait, so a request posted before the thread got here is not lost.
    void Run(KavexClass* late, KavexClass* orphan, KavexObject* object)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Changed.wait(lock, [this] { return m_Request != kIdle; });
            if (m_Request == kStop)
                return;
            m_Answers = AskAboutLateClasses(late, orphan, object);
            // Set after the answers are stored, since idle is the sign by which Ask knows that
            // they are complete.
            m_Request = kIdle;
            m_Changed.notify_all();
        }
    }
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    Request m_Request = kIdle;
    LateAnswers m_Answers{};
    // Declared last because members are initialised in this order: the thread starts at once and
    // uses the mutex, the condition and the request, which must exist by then.
    std::thread m_Thread;
};

// The slot that Orphan names as its parent. It stays null until the last step registers LateBase
// into it.
KavexClass* gLateBaseSlot = nullptr;

// Class tests and virtual lookups are remembered per thread; what is
// registered afterwards, on whichever thread, must still be seen: an
// interface, an override, and the parent of a class registered before it.
TEST_F(KavexRuntime, ClassTestsAndVirtualLookupsSeeWhatIsRegisteredLater)
{
    KavexClass* shape = TestClass("Shape");
    KavexClass* const disposable = KavexClassFromName(KavexGetCorlib(), "System", "IDisposable");
    KavexClass* late = RegisterLateClass("Late", nullptr, &gKavexClassSlot<Shape>);
    KavexClass* orphan = RegisterLateClass("Orphan", nullptr, &gLateBaseSlot);
    ASSERT_NE(late, nullptr);
    ASSERT_NE(orphan, nullptr);
    // Created before the override exists, so the lookups on this object have an earlier answer to
    // outgrow.
    KavexObject* object = KavexObjectNew(late);
    KavexMethod* speak = FindKavexMethod(shape, "Speak");
    KavexMethod* lateSpeak = nullptr;
    KavexClass* lateBase = nullptr;

    // The steps build on each other: each row expects the effects of the rows above as well as its
    // own.
    const struct
    {
        const char* step;
        std::function<void()> registration;
        bool lateIsDisposable;
        bool orphanIsShape;
        // Points to the variable instead of holding its value, since lateSpeak is still null when
        // the table is built and is set by its own step.
        KavexMethod* const* speakBody;
    } steps[] = {
        {"nothing registered yet", [] {}, false, false, &speak},
        {"an interface added", [&] { KavexClassAddInterface(late, &disposable); }, true, false, &speak},
        {"an override registered",
         [&] {
             lateSpeak = KavexRegisterMethod(late, "Speak", &LateSpeak, &KavexTypeOf<int32_t>::kType, nullptr, 0,
                                             kKavexMethodPublic | kKavexMethodVirtual);
         },
         true, false, &lateSpeak},
        {"the orphan's parent registered", [&] { lateBase = RegisterLateClass("LateBase", &gLateBaseSlot, &gKavexClassSlot<Shape>); },
         true, true, &lateSpeak},
    };
    {
        // Lives through all the steps, so its thread still remembers the answers of the step
        // before. The enclosing block ends it before the classes are unregistered.
        LateClassAsker worker(late, orphan, object);
        for (const auto& step : steps)
        {
            SCOPED_TRACE(step.step);
            // Runs on the test's thread while the worker is idle, so for the worker each change
            // comes from elsewhere.
            step.registration();
            // The elements of a braced list are evaluated from left to right, so this thread
            // answers first and then the worker.
            const LateAnswers answers[2] = {AskAboutLateClasses(late, orphan, object), worker.Ask()};
            for (const LateAnswers& answer : answers)
            {
                EXPECT_TRUE(answer.unchangedHold);
                EXPECT_EQ(answer.lateIsDisposable, step.lateIsDisposable);
                EXPECT_EQ(answer.orphanIsShape, step.orphanIsShape);
                EXPECT_EQ(answer.speakBody, *step.speakBody);
            }
        }
    }
    // Orphan goes before LateBase, its parent. The registry outlives the test, so all three are
    // taken out.
    KavexUnregisterClass(orphan);
    KavexUnregisterClass(lateBase);
    KavexUnregisterClass(late);
}

TEST_F(KavexRuntime, ALookupByNameFindsTheFirstTopLevelClassOfThatNameAsClassesComeAndGo)
{
    // Three classes named Twin and 37 others make 40 slots; the others start at index 3.
    KavexClass* slots[40] = {};
    // Registered before the two top-level ones, so a lookup that just took the first match by name
    // would return this one.
    KavexClass* nested = RegisterLateClass("Twin", &slots[0], nullptr);
    KavexClassSetDeclaringClass(nested, &gKavexClassSlot<Shape>);
    KavexClass* first = RegisterLateClass("Twin", &slots[1], nullptr);
    KavexClass* second = RegisterLateClass("Twin", &slots[2], nullptr);
    // Enough others that the image's table grows twice.
    char names[37][8];
    for (int i = 0; i < 37; ++i)
    {
        // "Other36" has seven characters, so with its terminator it fills the eight bytes exactly.
        snprintf(names[i], sizeof(names[i]), "Other%d", i);
        RegisterLateClass(names[i], &slots[3 + i], nullptr);
    }
    KavexImage* image = KavexFindImage("KavexLateTests.dll");
    EXPECT_EQ(KavexClassFromName(image, "KavexTests", "Twin"), first) << "the nested one is skipped";
    // The last of the others, in slot 3 + 36 = 39, is still found after the table has grown.
    EXPECT_EQ(KavexClassFromName(image, "KavexTests", "Other36"), slots[39]);
    // One letter short, so no match: the whole namespace has to agree. A null namespace is not a
    // wildcard either.
    EXPECT_EQ(KavexClassFromName(image, "KavexTest", "Twin"), nullptr);
    EXPECT_EQ(KavexClassFromName(image, nullptr, "Twin"), nullptr);
    KavexUnregisterClass(first);
    // With the first one gone, the next top-level class of that name takes its place.
    EXPECT_EQ(KavexClassFromName(image, "KavexTests", "Twin"), second);
    KavexUnregisterClass(second);
    // The nested Twin is still registered here, yet it does not stand in for the missing top-level
    // ones.
    EXPECT_EQ(KavexClassFromName(image, "KavexTests", "Twin"), nullptr);
    EXPECT_EQ(KavexClassFromName(image, "KavexTests", "Other0"), slots[3]);
    KavexUnregisterClass(nested);
    for (int i = 0; i < 37; ++i)
        KavexUnregisterClass(slots[3 + i]);
}

TEST_F(KavexRuntime, ExceptionsLandInTheNearestInvoke)
{
    KavexClass* square = TestClass("Square");
    KavexObject* object = KavexObjectNew(square);
    KavexObject* exception = nullptr;
    EXPECT_EQ(KavexRuntimeInvoke(FindKavexMethod(square, "Throw"), object, nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "InvalidOperationException");
    KavexException* managed = static_cast<KavexException*>(exception);
    EXPECT_EQ(Chars(managed->m_Message), u"square failed");
    // One frame, written as namespace, class and method, each frame ending in a line break.
    EXPECT_EQ(Chars(managed->m_StackTrace), u"KavexTests.Square:Throw ()\n");

    // A plain C++ exception also stops at the invoke. It arrives as a managed Exception that
    // carries the native text as its message.
    KavexRuntimeInvoke(FindKavexMethod(square, "ThrowNative"), object, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "Exception");
    EXPECT_EQ(Chars(static_cast<KavexException*>(exception)->m_Message), u"native failure");

    // The inner invoke takes the inner throw; the outer call returns normally.
    const int32_t handles = KavexGCHandleGetLiveCount();
    KavexObject* nested = KavexRuntimeInvoke(FindKavexMethod(square, "CallNested"), object, nullptr, &exception);
    // The variable still held the exception of the call before, so this also shows that an invoke
    // which succeeds sets it to null.
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(KavexObjectUnbox(nested)), 99);
    EXPECT_EQ(KavexGCHandleGetLiveCount(), handles); // the throw's handle was freed

    // A null target of an instance method.
    KavexRuntimeInvoke(FindKavexMethod(square, "Nothing"), nullptr, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "NullReferenceException");
}

// A throw that native code catches and drops, whole or after copying it,
// gives its handle back with the exception object.
TEST_F(KavexRuntime, AThrowThatNativeCodeDropsFreesItsHandle)
{
    // Counts are compared with this starting value, because other handles may be live already.
    const int32_t handles = KavexGCHandleGetLiveCount();
    KavexObject* raised = KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "InvalidOperationException", "dropped");
    try
    {
        KavexRaiseException(raised);
    }
    catch (...)
    {
        EXPECT_EQ(KavexGCHandleGetLiveCount(), handles + 1) << "held while in flight";
    }
    // Leaving the catch block destroyed the C++ exception, and its handle went with it.
    EXPECT_EQ(KavexGCHandleGetLiveCount(), handles);

    std::exception_ptr kept;
    try
    {
        // The same object is raised again and gets a new handle for this throw.
        KavexRaiseException(raised);
    }
    catch (...)
    {
        // Keeps the C++ exception alive beyond the catch block, so its handle is not given back
        // there.
        kept = std::current_exception();
    }
    // Drops the last reference to the exception, and with it the handle.
    kept = nullptr;
    EXPECT_EQ(KavexGCHandleGetLiveCount(), handles);
}

// The object is made on another thread, so no pointer to it is left here. A handle is a plain
// number and does not keep a weak target alive.
uint32_t MakeWeakHandleToGarbage()
{
    uint32_t handle = 0;
    MakeKavexGarbageOnOwnThread([&] { handle = KavexGCHandleNewWeak(KavexObjectNew(TestClass("Small32")), false); });
    return handle;
}

// Made in the same way, so the strong handle alone keeps the object. The value 1234 lets the
// caller see that its contents survived too.
uint32_t MakeStrongHandleToGarbage()
{
    uint32_t handle = 0;
    MakeKavexGarbageOnOwnThread([&] {
        KavexObject* object = KavexObjectNew(TestClass("Small32"));
        static_cast<Small32*>(object)->m_A = 1234;
        handle = KavexGCHandleNew(object, true);
    });
    return handle;
}

// Held by the program's own data only: no stack or register refers to it.
KavexObject* gHeldByTheProgram = nullptr;

TEST_F(KavexRuntime, AnObjectHeldOnlyByTheProgramsDataSurvivesCollectionsUntilLetGo)
{
    uint32_t weak = 0;
    MakeKavexGarbageOnOwnThread([&] {
        // Stored in a global while still on the other thread. From then on that variable is the
        // one thing meant to hold the object.
        gHeldByTheProgram = KavexObjectNew(TestClass("Small32"));
        weak = KavexGCHandleNewWeak(gHeldByTheProgram, false);
    });
    // Leftover pointer values on this stack would count as references, so they are cleared before
    // the collection.
    ScrubKavexTestStack();
    KavexGCCollect(0);
    // Read on another thread, so that no stack here keeps the object.
    bool alive = false;
    MakeKavexGarbageOnOwnThread([&] { alive = KavexGCHandleGetTarget(weak) != nullptr; });
    EXPECT_TRUE(alive);
    // Removes the last reference. The next collection must take the object, after which the weak
    // handle answers null.
    gHeldByTheProgram = nullptr;
    ScrubKavexTestStack();
    KavexGCCollect(0);
    EXPECT_EQ(KavexGCHandleGetTarget(weak), nullptr);
    // The handle outlives its target and has to be freed all the same.
    KavexGCHandleFree(weak);
}

TEST_F(KavexRuntime, HandlesKeepObserveAndRejectStaleNumbers)
{
    // Two objects nobody points to: after the collection the weak handle must be empty and the
    // strong one must still reach its object.
    const uint32_t weak = MakeWeakHandleToGarbage();
    const uint32_t strong = MakeStrongHandleToGarbage();
    EXPECT_NE(weak, 0u);
    EXPECT_NE(strong, 0u);
    ScrubKavexTestStack();
    KavexGCCollect(0);
    EXPECT_EQ(KavexGCHandleGetTarget(weak), nullptr);
    KavexObject* kept = KavexGCHandleGetTarget(strong);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(static_cast<Small32*>(kept)->m_A, 1234);

    KavexObject* live = KavexObjectNew(TestClass("Small32"));
    // Weak as well, but this object is in use by the test, so its handle must survive the same
    // kind of collection.
    const uint32_t weakLive = KavexGCHandleNewWeak(live, false);
    KavexGCCollect(0);
    EXPECT_EQ(KavexGCHandleGetTarget(weakLive), live); // still on the stack

    // Two frees of one number must lower the count by one: the second finds the handle gone and
    // leaves the others alone.
    const int32_t before = KavexGCHandleGetLiveCount();
    KavexGCHandleFree(strong);
    KavexGCHandleFree(strong); // freed twice: ignored
    EXPECT_EQ(KavexGCHandleGetLiveCount(), before - 1);
    EXPECT_EQ(KavexGCHandleGetTarget(strong), nullptr);
    // Reusing slots never revives an old number.
    for (int i = 0; i < 4; ++i)
    {
        // The freed slot may be used again, but under a new number. Otherwise the old number,
        // still held by somebody, would suddenly reach another object.
        const uint32_t fresh = KavexGCHandleNew(live, true);
        EXPECT_NE(fresh, strong);
        EXPECT_EQ(KavexGCHandleGetTarget(strong), nullptr);
        KavexGCHandleFree(fresh);
    }
    KavexGCHandleFree(weak);
    KavexGCHandleFree(weakLive);
    // Null gets no handle. The number 0 stands for none, which is why the real handles above are
    // checked to differ from it.
    EXPECT_EQ(KavexGCHandleNew(nullptr, true), 0u);
}

TEST_F(KavexRuntime, AttachedThreadsLeaveTheCollectorWhenTheyEnd)
{
    EXPECT_NE(KavexThreadCurrent(), nullptr); // the main thread attached at start
    uint32_t handle = 0;
    std::thread worker([&handle] {
        // A new thread is unknown to the runtime until it attaches itself.
        EXPECT_EQ(KavexThreadCurrent(), nullptr);
        KavexThread* thread = KavexThreadAttach(KavexDomainGet());
        ASSERT_NE(thread, nullptr);
        // Attaching again returns the same thread object and does not make a second one.
        EXPECT_EQ(KavexThreadAttach(KavexDomainGet()), thread);
        KavexObject* object = KavexObjectNew(TestClass("Pair"));
        // The string is reachable through the pair's field alone, so the collection has to follow
        // that field to keep it.
        static_cast<Pair*>(object)->m_First = KavexStringNew("from worker");
        KavexGCCollect(0);
        // Made before the thread ends, since from then on its stack no longer holds the pair.
        handle = KavexGCHandleNew(object, true);
    });
    worker.join();
    // A dead registered thread would hang this collection.
    KavexGCCollect(0);
    // The handle keeps the pair and the pair keeps its string, though the thread that made both is
    // gone.
    Pair* pair = static_cast<Pair*>(KavexGCHandleGetTarget(handle));
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(Chars(static_cast<KavexString*>(pair->m_First)), u"from worker");
    KavexGCHandleFree(handle);
}

TEST_F(KavexRuntime, DomainSettingsAndAssemblies)
{
    // Starting again while a domain runs returns that domain, and the new name is ignored, as the
    // next line shows.
    EXPECT_EQ(KavexDomainInit("again"), KavexDomainGet());
    EXPECT_STREQ(KavexDomainGetName(KavexDomainGet()), "KAVEX Root Domain");
    EXPECT_EQ(KavexDomainAssemblyOpen(KavexDomainGet(), "Missing.dll"), nullptr);
    // The folder part does not matter: the file name picks the image that is already registered.
    EXPECT_EQ(KavexDomainAssemblyOpen(KavexDomainGet(), "Managed/mscorlib.dll"), KavexGetCorlib());
    bool foundTests = false;
    for (int32_t i = 0; i < KavexDomainGetImageCount(KavexDomainGet()); ++i)
        foundTests |= strcmp(KavexImageGetName(KavexDomainGetImage(KavexDomainGet(), i)), kImage) == 0;
    EXPECT_TRUE(foundTests);

    // Carries the address of a local variable, so the callbacks are reset below before that
    // variable goes away.
    const KavexCallbacks callbacks{nullptr, nullptr, &foundTests};
    KavexSetCallbacks(callbacks);
    EXPECT_EQ(KavexGetCallbacks().m_UserData, &foundTests);
    KavexSetCallbacks(KavexCallbacks{});

    const char* arguments[] = {"player", "-batch"};
    KavexSetCommandLineArguments(2, arguments, nullptr);
    EXPECT_EQ(KavexGetCommandLineArgumentCount(), 2);
    EXPECT_STREQ(KavexGetCommandLineArgument(1), "-batch");
    // Valid indices are 0 and 1; the count itself is the first one that gives null.
    EXPECT_EQ(KavexGetCommandLineArgument(2), nullptr);
}

TEST_F(KavexRuntime, TypeNamesAndSystemTypes)
{
    // The text is allocated for the caller, who releases it with KavexFree.
    char* name = KavexTypeGetName(KavexFieldGetType(KavexClassGetFieldFromName(TestClass("Square"), "m_Values")));
    EXPECT_STREQ(name, "System.Int32[]");
    KavexFree(name);
    KavexObject* type = KavexClassGetSystemType(TestClass("Square"));
    ASSERT_NE(type, nullptr);
    // A class has one type object, so asking again gives the same pointer and type objects can be
    // compared by address.
    EXPECT_EQ(KavexClassGetSystemType(TestClass("Square")), type);
    EXPECT_EQ(KavexClassFromSystemType(type), TestClass("Square"));
    // An object that is not a type object gives null; the class of the object itself, here Pair,
    // is not returned.
    EXPECT_EQ(KavexClassFromSystemType(KavexObjectNew(TestClass("Pair"))), nullptr);
}
} // namespace
} // namespace KavexTests
