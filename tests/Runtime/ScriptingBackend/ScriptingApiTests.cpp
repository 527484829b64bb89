// The scripting layer: method search, class queries, strings, arrays, invoke,
// exceptions and the collector's entry points.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LogCapture.h"

namespace SearchTests
{
// The fixed numbers returned by the methods here and in Derived identify them: calling what a
// search found shows which method it was, for example 3 for the static Run and 5 for the instance
// Run without arguments.
struct Base : KavexObject
{
    int32_t Only() { return 1; }
    int32_t Run() { return 2; }
};
// The C++ names differ because the class block below registers several of these methods under one
// managed name, Run or Pick.
struct Derived : Base
{
    static int32_t RunStatic() { return 3; }
    int32_t RunWithArg(int32_t value) { return value; }
    int32_t RunInstance() { return 5; }
    int32_t PickOpen() { return 6; }
    int32_t PickClosed() { return 7; }
    // Raises an ArgumentException made from the core library. The log test compares both the type
    // name and this text.
    void Raise() { Scripting::RaiseManagedException(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "ArgumentException", "bad argument")); }
};
// Adds nothing to Derived; its block marks it as a generic definition, which gives
// SkipGenericClasses a class to step over.
struct Generic : Derived {};


KX_CLASS("ScriptingTests.dll", "Search", "Base", Base, KavexObject)
    kx.Method<&Self::Only>("Only");
    kx.Method<&Self::Run>("Run");
KX_END()

KX_CLASS("ScriptingTests.dll", "Search", "Derived", Derived, Base)
    kx.StaticMethod<&Self::RunStatic>("Run");
    // Second of three methods named Run. The order of registration counts: an unrestricted search
    // takes the first, the static one, and GetClassMethods is expected to list them in this order.
    kx.Method<&Self::RunWithArg>("Run");
    kx.Method<&Self::RunInstance>("Run");
    // The open definition comes before the inflated one, so a search that failed to skip it would
    // give 6 instead of 7.
    kx.Method<&Self::PickOpen>("Pick", kKavexMethodPublic | kKavexMethodGenericDefinition);
    kx.Method<&Self::PickClosed>("Pick", kKavexMethodPublic | kKavexMethodInflated);
    KX_METHOD(Raise)
    kx.Implements<System::IDisposable>();
KX_END()

KX_CLASS("ScriptingTests.dll", "Search", "Generic`1", Generic, Derived)
    kx.GenericDefinition();
KX_END()

namespace
{
// Takes the managed name from the class blocks, not the C++ name; the two differ for the generic
// class.
ScriptingClassPtr SearchClass(const char* name)
{
    return Scripting::GetClassFromImage("ScriptingTests.dll", "Search", name);
}

// Calls a method without arguments on a new object, static methods included, so it does not suit
// the Run that takes a value. A call that raises returns null and gives -1 here, which no case
// expects.
int32_t CallInt(ScriptingMethodPtr method)
{
    ScriptingObjectPtr object = Scripting::NewObject(Scripting::GetMethodClass(method));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = Scripting::InvokeMethod(method, object, nullptr, 0, &exception, 0);
    return result ? *static_cast<int32_t*>(Scripting::UnboxObject(result)) : -1;
}

class ScriptingApi : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureKavexTestDomain(), nullptr); }
};

TEST_F(ScriptingApi, MethodSearchFollowsTheFlags)
{
    // Serves as the type that does not fit: the one-argument Run takes an int32_t, not a string.
    ScriptingTypePtr stringType = Scripting::GetClassType(Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System", "String"));
    struct Case
    {
        const char* klass;
        const char* name;
        // -1 leaves the number of arguments open; 0 or more must match exactly.
        int32_t count;
        int32_t flags;
        const ScriptingTypePtr* types;
        int32_t expected; // result of calling the found method; 0 = none found
    } cases[] = {
        {"Derived", "Run", -1, 0, nullptr, 3},             // first of that name, static or not
        {"Derived", "Only", -1, 0, nullptr, 1},            // nearest base that has one
        {"Derived", "Only", -1, 8, nullptr, 0},            // flag 8 stays in the class
        {"Derived", "Run", -1, 1 | 4, nullptr, 5},         // passes the static and the one-argument method
        {"Derived", "Run", -1, 2, nullptr, 3},             // static only
        {"Derived", "Run", 0, 1, nullptr, 5},              // count 0, instance
        {"Derived", "Run", 1, 0, &stringType, 0},          // argument types differ; the base has no 1-argument Run
        {"Derived", "Pick", -1, 0, nullptr, 7},            // the open generic definition is skipped
        {"Derived", "Missing", -1, 0, nullptr, 0},
        {"Base", "Run", 0, 0, nullptr, 2},
    };
    for (const Case& c : cases)
    {
        // With null types the arguments are not compared, only counted if a count is given.
        ScriptingMethodPtr method = Scripting::GetMethodWithSearchFlags(SearchClass(c.klass), c.name, c.count, c.flags, c.types);
        // All rows fail on the same source lines, so the trace names the row.
        SCOPED_TRACE(std::string(c.klass) + "." + c.name + " flags " + std::to_string(c.flags));
        // 0 can stand for none because no method called through this table returns 0.
        if (c.expected == 0)
        {
            EXPECT_EQ(method, nullptr);
            continue;
        }
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(CallInt(method), c.expected);
    }
    // CallInt passes no arguments, so the one-argument Run is invoked by hand. The array holds the
    // address of each value, not the value itself, and 9 has to come back.
    int32_t value = 9;
    void* arguments[] = {&value};
    ScriptingMethodPtr withArgument = Scripting::GetMethodWithArgCount(SearchClass("Derived"), "Run", 1);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = Scripting::InvokeMethod(withArgument, Scripting::NewObject(SearchClass("Derived")), arguments, 1, &exception, 0);
    EXPECT_EQ(*static_cast<int32_t*>(Scripting::UnboxObject(result)), 9);

    EXPECT_EQ(Scripting::GetMethod(nullptr, "Run"), nullptr);
    // The inherited method found from Derived is the same pointer as the one found on Base. With
    // flag 8 the search ends at Derived, which has no Only.
    EXPECT_EQ(Scripting::FindMethodInHierarchy(SearchClass("Derived"), "Only", 0), Scripting::GetMethod(SearchClass("Base"), "Only"));
    EXPECT_EQ(Scripting::FindMethodInHierarchy(SearchClass("Derived"), "Only", 8), nullptr);
    // The last argument is where the climb ends, and that class is not searched: Only is declared
    // in Base, so Base as the limit finds nothing, while null sets no limit.
    EXPECT_EQ(Scripting::FindMethodBelow("Only", SearchClass("Derived"), SearchClass("Base")), nullptr);
    EXPECT_NE(Scripting::FindMethodBelow("Only", SearchClass("Derived"), nullptr), nullptr);
    EXPECT_EQ(Scripting::GetMethodFromImage("ScriptingTests.dll", "Search", "Base", "Run"), Scripting::GetMethod(SearchClass("Base"), "Run"));
}

TEST_F(ScriptingApi, ClassQueries)
{
    ScriptingClassPtr base = SearchClass("Base");
    ScriptingClassPtr derived = SearchClass("Derived");
    ScriptingClassPtr disposable = Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System", "IDisposable");
    EXPECT_TRUE(Scripting::ClassIsSubclassOf(derived, base));
    EXPECT_TRUE(Scripting::ClassIsSubclassOf(derived, derived));
    // The interface separates the two queries: ClassIsSubclassOf accepts it, while ClassHasParent
    // follows base classes only. Both count a class as its own match.
    EXPECT_TRUE(Scripting::ClassIsSubclassOf(derived, disposable));
    EXPECT_FALSE(Scripting::ClassIsSubclassOf(base, derived));
    EXPECT_TRUE(Scripting::ClassHasParent(derived, base));
    EXPECT_TRUE(Scripting::ClassHasParent(derived, derived));
    EXPECT_FALSE(Scripting::ClassHasParent(derived, disposable));
    EXPECT_TRUE(Scripting::ClassIsInterface(disposable));
    // Base adds no fields, so 16 is the size of a bare KavexObject. In an array it takes 8 bytes,
    // as the elements are references.
    EXPECT_EQ(Scripting::GetClassInstanceSize(base), 16);
    EXPECT_EQ(Scripting::GetClassArrayElementSize(base), 8);
    EXPECT_STREQ(Scripting::GetClassAssemblyName(base), "ScriptingTests");
    EXPECT_EQ(Scripting::GetClassImage(base), Scripting::OpenAssembly("ScriptingTests.dll"));

    ScriptingClassPtr generic = SearchClass("Generic`1");
    EXPECT_TRUE(Scripting::ClassIsGeneric(generic));
    // The walk climbs from Generic past generic classes to Derived. A class given as second
    // argument ends it there, even if that class is generic.
    EXPECT_EQ(Scripting::SkipGenericClasses(generic, nullptr), derived);
    EXPECT_EQ(Scripting::SkipGenericClasses(generic, generic), generic);
    EXPECT_EQ(Scripting::SkipGenericClasses(derived, nullptr), derived);

    EXPECT_EQ(Scripting::ClassToSystemType(nullptr), nullptr);
    EXPECT_EQ(Scripting::ClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(Scripting::ClassFromSystemType(Scripting::ClassToSystemType(derived)), derived);

    // Static, so the address stays valid while the class holds it. Only the address matters, not
    // the 0.
    static const int kEngineType = 0;
    Scripting::SetClassUserData(derived, &kEngineType);
    EXPECT_EQ(Scripting::GetClassUserData(derived), &kEngineType);
    // Taken off again so that no later query on Derived finds this test's pointer.
    Scripting::SetClassUserData(derived, nullptr);

    dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
    Scripting::GetClassMethods(derived, methods);
    // Three Run, two Pick and Raise make six; the methods of Base are not included. Index 0 is the
    // static Run, index 1 the one with an argument.
    ASSERT_EQ(methods.size(), 6u);
    EXPECT_STREQ(Scripting::GetMethodName(methods[5]), "Raise");
    EXPECT_FALSE(Scripting::MethodIsInstance(methods[0]));
    EXPECT_TRUE(Scripting::MethodIsInstance(methods[1]));

    ScriptingImagePtr image = Scripting::OpenAssembly("ScriptingTests.dll");
    EXPECT_EQ(Scripting::GetImageClassCount(image), 3);
    EXPECT_EQ(Scripting::OpenAssembly("Absent.dll"), nullptr);
}

TEST_F(ScriptingApi, StringsConvertOnTheStackUpTo499Units)
{
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(nullptr), core::string());
    // The pair 0xD83D 0xDE00 is one character of four bytes. The lone halves 0xD800 and 0xDC00
    // each become the three-byte replacement character, so six units give 1 + 4 + 3 + 1 + 3 = 12
    // bytes.
    const char16_t mixed[] = {u'a', 0xD83D, 0xDE00, 0xD800, u'b', 0xDC00};
    core::string converted = Scripting::ScriptingStringToCoreString(Scripting::NewStringUTF16(mixed, 6));
    // The literal is split before the b because b is a hex digit and would otherwise be read as
    // part of the escape in front of it.
    EXPECT_EQ(std::string(converted.c_str(), converted.size()), "a\xF0\x9F\x98\x80\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    EXPECT_EQ(Scripting::GetStringLength(Scripting::NewString("abc")), 3);

    StackAllocator* stack = TLSAllocator<StackAllocator>::GetThreadAllocator();
    if (!stack)
        GTEST_SKIP() << "no scratch stack on this thread";
    // Raise the stack to its peak so that any scratch allocation shows as a new peak.
    const size_t padding = size_t(stack->GetPeakUsedBytes() - stack->GetUsedBytes()) + 64;
    // The padding is the gap up to the peak plus 64 bytes: with 1000 bytes used and a peak of 5000
    // it is 4064, which makes the pad itself the new peak.
    void* pad = AllocateMemory(padding, 16, kMemTempAlloc, 0, "tests/Runtime/ScriptingBackend", __LINE__);
    // Both figures are read with the pad in place, as they are the base for the comparisons below.
    const uint64_t peak = stack->GetPeakUsedBytes();
    const int32_t allocations = stack->GetNumberOfAllocations();
    std::u16string text(499, u'x');
    core::string short499 = Scripting::ScriptingStringToCoreString(Scripting::NewStringUTF16(text.data(), 499));
    EXPECT_EQ(short499.size(), 499u);
    // An unchanged peak shows that 499 units were converted without the scratch stack.
    EXPECT_EQ(stack->GetPeakUsedBytes(), peak);
    text.push_back(u'y');
    core::string long500 = Scripting::ScriptingStringToCoreString(Scripting::NewStringUTF16(text.data(), 500));
    EXPECT_EQ(long500.size(), 500u);
    // One unit more and the stack is used, for at least four bytes a unit: 500 * 4 = 2000. The
    // allocation count, back at its old value, shows that the buffer was given back.
    EXPECT_GE(stack->GetPeakUsedBytes(), peak + 2000);
    EXPECT_EQ(stack->GetNumberOfAllocations(), allocations);
    // Freed last: without the pad, use would drop below the peak and a small allocation could go
    // unnoticed.
    FreeMemory(pad, kMemTempAlloc);
}

TEST_F(ScriptingApi, ArraysIgnoreTheElementSizeArgument)
{
    ScriptingClassPtr intClass = Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System", "Int32");
    // The 999 has no effect: the element size comes from the class, so four elements of four bytes
    // are made, as the checks below show.
    ScriptingArrayPtr array = Scripting::NewScriptingArray(intClass, 999, 4);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(Scripting::GetScriptingArrayLength(array), 4u);
    EXPECT_EQ(Scripting::GetArrayElementSize(Scripting::GetObjectClass(reinterpret_cast<ScriptingObjectPtr>(array))), 4);
    *static_cast<int32_t*>(Scripting::GetScriptingArrayElementPtr(array, 3, 4)) = 77;
    // The element address and the typed start must agree: index 3 is 12 bytes into the data either
    // way.
    EXPECT_EQ(Scripting::GetScriptingArrayStart<int32_t>(array)[3], 77);
    // Length 0 gives a real, empty array. A null array also counts as 0, so callers need no check
    // of their own for it.
    EXPECT_EQ(Scripting::GetScriptingArrayLength(Scripting::NewScriptingArray(intClass, 4, 0)), 0u);
    EXPECT_EQ(Scripting::GetScriptingArrayLength(nullptr), 0u);
    EXPECT_EQ(Scripting::GetScriptingArraySize(nullptr), 0u);

    ScriptingClassPtr objectClass = Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System", "Object");
    ScriptingArrayPtr objects = Scripting::NewScriptingArray(objectClass, 8, 2);
    ScriptingObjectPtr text = reinterpret_cast<ScriptingObjectPtr>(Scripting::NewString("x"));
    Scripting::SetScriptingArrayObjectElement(objects, 1, text);
    EXPECT_EQ(Scripting::GetScriptingArrayStart<ScriptingObjectPtr>(objects)[1], text);
}

TEST_F(ScriptingApi, RaisedExceptionsReachTheInvokeAndTheLog)
{
    ScriptingClassPtr derived = SearchClass("Derived");
    ScriptingObjectPtr object = Scripting::NewObject(derived);
    ScriptingExceptionPtr exception = nullptr;
    // An exception that leaves the method ends at the invoke: the result is null and the exception
    // comes out through the pointer.
    EXPECT_EQ(Scripting::InvokeMethod(Scripting::GetMethod(derived, "Raise"), object, nullptr, 0, &exception, 0), nullptr);
    ASSERT_NE(exception, nullptr);

    ScopedLogCapture capture;
    // The return value is false although the entry is written, so it does not tell whether logging
    // worked.
    EXPECT_FALSE(Scripting::LogException(exception, 1234, "Prefix: "));
    ASSERT_EQ(capture.Count(), 1u);
    const CapturedLogEntry entry = capture.Entry(0);
    // The text is the prefix, the type name without its namespace, a colon and the message.
    EXPECT_EQ(entry.message, "Prefix: ArgumentException: bad argument");
    EXPECT_EQ(entry.mode, 0x420100);
    EXPECT_EQ(entry.instanceID, 1234);
    EXPECT_EQ(entry.line, -1);
    // The exception's own trace, then the (here empty) stack of the reporting call.
    EXPECT_EQ(entry.stackTrace, "Search.Derived:Raise ()\n\n");
}

TEST_F(ScriptingApi, CollectorEntryPoints)
{
    EXPECT_EQ(Scripting::GetMaxGCGeneration(), 0);
    EXPECT_FALSE(Scripting::IsIncrementalGC());
    const int64_t slice = KavexGCGetMaxTimeSliceNs();
    // The incremental request is refused, and it must also leave the collector's time slice as it
    // was, which is why the slice is read before and after.
    EXPECT_FALSE(Scripting::GarbageCollectIncremental(1000000));
    EXPECT_EQ(KavexGCGetMaxTimeSliceNs(), slice);
    const uint64_t collections = KavexGCGetCollectionCount();
    Scripting::GarbageCollect(0);
    // Greater, not exactly one more, so a collection from elsewhere does not fail the test.
    EXPECT_GT(KavexGCGetCollectionCount(), collections);
    EXPECT_TRUE(Scripting::IsThreadAttached());
    // Null callbacks have to be accepted; returning is all that is tested.
    Scripting::ProfilerInstall(nullptr);
    Scripting::ProfilerInstallGC(nullptr, nullptr);
}

TEST_F(ScriptingApi, ConstructedObjects)
{
    ScriptingClassPtr list = Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System.Collections", "ArrayList");
    ScriptingExceptionPtr exception = nullptr;
    // Unlike NewObject, this also reports through the exception pointer, which must stay null when
    // construction succeeds.
    EXPECT_NE(Scripting::NewObjectConstructed(list, &exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    // A null class gives a null object, and the constructor call below accepts a null object in
    // turn.
    EXPECT_EQ(Scripting::NewObject(nullptr), nullptr);
    Scripting::RunDefaultConstructor(nullptr);
}
} // namespace
} // namespace SearchTests
