// QuarnEngine.AndroidJNI over its default bodies, and AndroidJNIChecked over
// the fake body table: the registration, every call's zero answer, the jvalue
// layout, and the pending-exception check.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "artifacts/iOS/codegenerator/ScriptingManagedProxies4.h"
#include "managed/AndroidJNIModule/AndroidJNIModuleTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/InternalCallRows.h"
#include "tests/managed/AndroidJNIModule/FakeJNI.h"

namespace
{
using QuarnEngine::kAndroidJNIModuleImage;

// Result kinds that are not a byte count are zero or negative, so they cannot clash with the sizes
// 1, 2, 4 and 8 used in the table.
constexpr int kString = -1;
constexpr int kArray = -2;
constexpr int kVoid = 0;

// Each internal call in registration order: its managed parameters, and its
// result (the size of a value result, or one of the kinds above).
struct CallRow
{
    // The bare method name. The tests put "QuarnEngine.AndroidJNI::" in front of it to get the
    // registered name.
    const char* name;
    // Must match what KavexMethodGetFullName prints between the parentheses, character for
    // character: full type names, a comma with no space, and an empty string for no parameters.
    const char* parameters;
    // A positive value is also the number of bytes compared in the boxed answer, so it must not
    // exceed the unboxed size.
    int result;
};
// The order is part of the test: entry i is compared with registry row first + i. A call added or
// removed here also changes the expected counts of 84 rows, 84 externs and 85 public methods
// below.
const CallRow kCalls[] = {
    {"FindClass", "System.String", 8},
    {"FromReflectedMethod", "System.IntPtr", 8},
    {"FromReflectedField", "System.IntPtr", 8},
    {"ExceptionOccurred", "", 8},
    {"ExceptionClear", "", kVoid},
    {"NewGlobalRef", "System.IntPtr", 8},
    {"DeleteGlobalRef", "System.IntPtr", kVoid},
    {"NewWeakGlobalRef", "System.IntPtr", 8},
    {"DeleteWeakGlobalRef", "System.IntPtr", kVoid},
    {"NewLocalRef", "System.IntPtr", 8},
    {"DeleteLocalRef", "System.IntPtr", kVoid},
    {"NewObject", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 8},
    {"GetObjectClass", "System.IntPtr", 8},
    {"GetMethodID", "System.IntPtr,System.String,System.String", 8},
    {"GetFieldID", "System.IntPtr,System.String,System.String", 8},
    {"GetStaticMethodID", "System.IntPtr,System.String,System.String", 8},
    {"GetStaticFieldID", "System.IntPtr,System.String,System.String", 8},
    {"NewStringFromStr", "System.String", 8},
    {"GetStringChars", "System.IntPtr", kString},
    {"CallStringMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", kString},
    {"CallObjectMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 8},
    {"CallIntMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 4},
    {"CallBooleanMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 1},
    {"CallShortMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 2},
    {"CallSByteMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 1},
    {"CallCharMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 2},
    {"CallFloatMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 4},
    {"CallDoubleMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 8},
    {"CallLongMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 8},
    {"CallVoidMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", kVoid},
    {"SetStringField", "System.IntPtr,System.IntPtr,System.String", kVoid},
    {"SetObjectField", "System.IntPtr,System.IntPtr,System.IntPtr", kVoid},
    {"SetBooleanField", "System.IntPtr,System.IntPtr,System.Boolean", kVoid},
    {"SetSByteField", "System.IntPtr,System.IntPtr,System.SByte", kVoid},
    {"SetCharField", "System.IntPtr,System.IntPtr,System.Char", kVoid},
    {"SetShortField", "System.IntPtr,System.IntPtr,System.Int16", kVoid},
    {"SetIntField", "System.IntPtr,System.IntPtr,System.Int32", kVoid},
    {"SetLongField", "System.IntPtr,System.IntPtr,System.Int64", kVoid},
    {"SetFloatField", "System.IntPtr,System.IntPtr,System.Single", kVoid},
    {"SetDoubleField", "System.IntPtr,System.IntPtr,System.Double", kVoid},
    {"CallStaticStringMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", kString},
    {"CallStaticObjectMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 8},
    {"CallStaticIntMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 4},
    {"CallStaticBooleanMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 1},
    {"CallStaticShortMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 2},
    {"CallStaticSByteMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 1},
    {"CallStaticCharMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 2},
    {"CallStaticFloatMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 4},
    {"CallStaticDoubleMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 8},
    {"CallStaticLongMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", 8},
    {"CallStaticVoidMethod", "System.IntPtr,System.IntPtr,QuarnEngine.jvalue[]", kVoid},
    {"GetStaticStringField", "System.IntPtr,System.IntPtr", kString},
    {"GetStaticObjectField", "System.IntPtr,System.IntPtr", 8},
    {"GetStaticBooleanField", "System.IntPtr,System.IntPtr", 1},
    {"GetStaticSByteField", "System.IntPtr,System.IntPtr", 1},
    {"GetStaticCharField", "System.IntPtr,System.IntPtr", 2},
    {"GetStaticShortField", "System.IntPtr,System.IntPtr", 2},
    {"GetStaticIntField", "System.IntPtr,System.IntPtr", 4},
    {"GetStaticLongField", "System.IntPtr,System.IntPtr", 8},
    {"GetStaticFloatField", "System.IntPtr,System.IntPtr", 4},
    {"GetStaticDoubleField", "System.IntPtr,System.IntPtr", 8},
    {"ToBooleanArray", "System.Boolean[]", 8},
    {"ToByteArray", "System.Byte[]", 8},
    {"ToSByteArray", "System.SByte[]", 8},
    {"ToCharArray", "System.Char[]", 8},
    {"ToShortArray", "System.Int16[]", 8},
    {"ToIntArray", "System.Int32[]", 8},
    {"ToLongArray", "System.Int64[]", 8},
    {"ToFloatArray", "System.Single[]", 8},
    {"ToDoubleArray", "System.Double[]", 8},
    {"ToObjectArray", "System.IntPtr[],System.IntPtr", 8},
    {"FromBooleanArray", "System.IntPtr", kArray},
    {"FromByteArray", "System.IntPtr", kArray},
    {"FromSByteArray", "System.IntPtr", kArray},
    {"FromCharArray", "System.IntPtr", kArray},
    {"FromShortArray", "System.IntPtr", kArray},
    {"FromIntArray", "System.IntPtr", kArray},
    {"FromLongArray", "System.IntPtr", kArray},
    {"FromFloatArray", "System.IntPtr", kArray},
    {"FromDoubleArray", "System.IntPtr", kArray},
    {"GetArrayLength", "System.IntPtr", 4},
    {"NewObjectArray", "System.Int32,System.IntPtr,System.IntPtr", 8},
    {"GetObjectArrayElement", "System.IntPtr,System.Int32", 8},
    {"SetObjectArrayElement", "System.IntPtr,System.Int32,System.IntPtr", kVoid},
};

KavexClass* ModuleClass(const char* name)
{
    return KavexClassFromName(KavexFindImage(kAndroidJNIModuleImage), "QuarnEngine", name);
}

// The lookup is given only the name and no parameter list, so it cannot choose between overloads
// of one name.
KavexMethod* MethodOf(const char* className, const char* name)
{
    return FindKavexMethod(ModuleClass(className), name);
}

// A null string gives "<null>", which keeps it apart from an empty one in a failed comparison. The
// std::string takes its copy before the temporary core string dies at the end of the expression.
std::string Text(const KavexString* string)
{
    return string ? std::string(Scripting::ScriptingStringToCoreString(const_cast<KavexString*>(string)).c_str()) : "<null>";
}

// Calls the method with every argument zero or null; the exception, if any, lands in *exception.
KavexObject* InvokeWithZeroArguments(KavexMethod* method, KavexObject** exception)
{
    // One eight-byte zero for each parameter, wide enough for an IntPtr, Int64 or Double. Both
    // arrays hold four entries, so the method may take at most four parameters; the table's
    // longest lists have three.
    uint64_t zeros[4] = {};
    void* arguments[4] = {};
    for (int32_t i = 0; i < KavexMethodGetParamCount(method); ++i)
    {
        // The runtime wants a value parameter as the address of its storage and a reference
        // parameter as the object pointer itself. IntPtr counts as a value here: it gets the
        // address of a zero, while a string, array or class parameter gets plain null.
        const int32_t kind = KavexTypeGetKind(KavexMethodGetParam(method, i));
        const bool reference = kind == kKavexTypeString || kind == kKavexTypeSZArray || kind == kKavexTypeClass;
        arguments[i] = reference ? nullptr : &zeros[i];
    }
    *exception = nullptr;
    // The target object is null, so this helper only suits static methods.
    return KavexRuntimeInvoke(method, nullptr, arguments, exception);
}

// Shares one fake JNI state with the whole test program, so each test starts and ends with a fresh
// one; recorded calls or a pending throwable would otherwise leak into the next test.
class AndroidJNITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // runtime without checking the domain again.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        TheFakeJNI() = FakeJNI();
    }
    void TearDown() override { TheFakeJNI() = FakeJNI(); }
};

// Walks the table and the registry side by side from the row of FindClass, which must come first.
// For each call it checks the registered name, that a real body is bound, and that the managed
// method is an extern with the listed parameters.
TEST_F(AndroidJNITest, CallsAreRegisteredInOrderWithTheDefaultBodiesUnderTheirManagedSignatures)
{
    const int32_t first = FindInternalCallRow("QuarnEngine.AndroidJNI::FindClass");
    // A negative row means the name is not registered; going on would index the list with it.
    ASSERT_GE(first, 0);
    ASSERT_EQ(std::size(kCalls), 84u);
    for (size_t i = 0; i < std::size(kCalls); ++i)
    {
        const int32_t row = first + static_cast<int32_t>(i);
        const std::string name = std::string("QuarnEngine.AndroidJNI::") + kCalls[i].name;
        // Fatal on purpose: one row inserted or lost shifts the rows behind it, and each of those
        // would fail too.
        ASSERT_STREQ(GetInternalCallListName(row), name.c_str());
        EXPECT_FALSE(IsInternalCallListStub(row)) << name;

        KavexMethod* method = MethodOf("AndroidJNI", kCalls[i].name);
        ASSERT_NE(method, nullptr) << name;
        EXPECT_NE(KavexMethodGetFlags(method) & kKavexMethodInternalCall, 0u) << name;
        // The caller owns the returned name and frees it below. For the first entry it reads
        // "QuarnEngine.AndroidJNI::FindClass(System.String)".
        char* fullName = KavexMethodGetFullName(method);
        EXPECT_EQ(std::string(fullName), name + "(" + kCalls[i].parameters + ")");
        KavexFree(fullName);
    }
    // No other row of the class.
    int32_t rows = 0;
    // 24 is the length of the prefix including both colons. The colons matter: without them, names
    // of classes that merely begin with AndroidJNI would be counted too.
    for (int32_t i = 0; i < GetInternalCallListCount(); ++i)
        rows += strncmp(GetInternalCallListName(i), "QuarnEngine.AndroidJNI::", 24) == 0 ? 1 : 0;
    EXPECT_EQ(rows, 84);
}

// Invokes the managed methods through the runtime with zero arguments and compares each answer
// with the kind or size from the table.
TEST_F(AndroidJNITest, EveryCallAnswersItsZeroValueWithoutRaising)
{
    // The script-facing forms of NewStringFromStr answer as it does.
    std::vector<std::pair<std::string, int>> methods;
    // The extern NewStringFromStr is replaced by its wrapper NewString, so the list still has 84
    // entries here, and 85 once NewStringUTF is added.
    for (const CallRow& call : kCalls)
        methods.emplace_back(strcmp(call.name, "NewStringFromStr") == 0 ? "NewString" : call.name, call.result);
    methods.emplace_back("NewStringUTF", 8);
    for (const auto& [name, result] : methods)
    {
        SCOPED_TRACE(name);
        KavexMethod* method = MethodOf("AndroidJNI", name.c_str());
        ASSERT_NE(method, nullptr);
        KavexObject* exception = nullptr;
        KavexObject* answer = InvokeWithZeroArguments(method, &exception);
        EXPECT_EQ(exception, nullptr);
        if (result == kString)
        {
            // A new empty string, never null.
            ASSERT_NE(answer, nullptr);
            EXPECT_EQ(KavexStringGetLength(static_cast<KavexString*>(answer)), 0);
        }
        else if (result == kArray || result == kVoid)
            EXPECT_EQ(answer, nullptr);
        else
        {
            // A value result comes back boxed, so even a zero answer is a non-null object.
            ASSERT_NE(answer, nullptr);
            const unsigned char zeros[8] = {};
            // Compares just the bytes of the result type, for example 2 for GetStaticCharField,
            // because the boxed value may be shorter than the eight zeros.
            EXPECT_EQ(memcmp(KavexObjectUnbox(answer), zeros, static_cast<size_t>(result)), 0);
        }
    }
    // 85 methods must leave 85 recorded calls, which shows that the answers came from native
    // bodies and that the string forms add no extra call.
    EXPECT_EQ(TheFakeJNI().calls.size(), methods.size());
}

// Counts the class's methods by flag, then shows that the two string forms are ordinary managed
// methods that both end in NewStringFromStr.
TEST_F(AndroidJNITest, NewStringFormsShareTheOneBoundExtern)
{
    KavexClass* klass = ModuleClass("AndroidJNI");
    int32_t publicMethods = 0;
    int32_t externs = 0;
    // The iteration starts from a null iterator, and the class hands out its methods until it
    // returns null.
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        const uint32_t flags = KavexMethodGetFlags(method);
        // Access is a small number stored in several bits, not a flag of its own, so it is masked
        // out and compared for equality.
        publicMethods += (flags & kKavexFieldAccessMask) == kKavexMethodPublic ? 1 : 0;
        externs += (flags & kKavexMethodInternalCall) ? 1 : 0;
    }
    // The total fits 84 externs without NewStringFromStr, which is not public, plus NewString and
    // NewStringUTF: 84 - 1 + 2 = 85.
    EXPECT_EQ(publicMethods, 85);
    EXPECT_EQ(externs, 84);
    for (const char* name : {"NewString", "NewStringUTF"})
        EXPECT_EQ(KavexMethodGetFlags(MethodOf("AndroidJNI", name)) & kKavexMethodInternalCall, 0u) << name;
    // Either form reaches the same native body through the extern's one slot.
    KavexObject* exception = nullptr;
    InvokeWithZeroArguments(MethodOf("AndroidJNI", "NewString"), &exception);
    InvokeWithZeroArguments(MethodOf("AndroidJNI", "NewStringUTF"), &exception);
    // Counts by the address of the default body, so one call from each form gives two.
    EXPECT_EQ(TheFakeJNI().Count(&AndroidJNIDefaultBodies::NewStringFromStr), 2);
}

// Reads the attribute object itself instead of only testing that it exists, because the advice
// text is what a script author gets to see.
TEST_F(AndroidJNITest, ByteArrayConversionsAreObsoleteWithTheirAdvice)
{
    KavexClass* obsoleteClass = KavexClassFromName(KavexFindImage("mscorlib.dll"), "System", "ObsoleteAttribute");
    ASSERT_NE(obsoleteClass, nullptr);
    const std::pair<const char*, const char*> cases[] = {
        {"ToByteArray", "AndroidJNI.ToByteArray is obsolete. Use AndroidJNI.ToSByteArray method instead"},
        {"FromByteArray", "AndroidJNI.FromByteArray is obsolete. Use AndroidJNI.FromSByteArray method instead"},
    };
    for (const auto& [name, message] : cases)
    {
        // The attribute info is held until KavexCustomAttrsFree below; the message is compared
        // before that.
        KavexCustomAttrInfo* info = KavexCustomAttrsFromMethod(MethodOf("AndroidJNI", name));
        ASSERT_NE(info, nullptr) << name;
        auto* obsolete = static_cast<System::ObsoleteAttribute*>(KavexCustomAttrsGet(info, obsoleteClass));
        ASSERT_NE(obsolete, nullptr) << name;
        EXPECT_EQ(Text(obsolete->_message), message);
        KavexCustomAttrsFree(info);
    }
    // The replacement named in the advice must not be obsolete itself.
    EXPECT_FALSE(KavexMethodHasAttribute(MethodOf("AndroidJNI", "ToSByteArray"), obsoleteClass));
}

// Native code writes an argument through one member and JNI reads it through another, so all
// members must overlay each other exactly as in a union.
TEST_F(AndroidJNITest, JvalueIsEightBytesWithEveryMemberAtItsStartAndFreshArraysAreZero)
{
    KavexClass* jvalue = ModuleClass("jvalue");
    ASSERT_NE(jvalue, nullptr);
    EXPECT_EQ(KavexClassGetValueSize(jvalue), 8);
    // The other members are compared with the offset of z instead of with 0, so the test does not
    // depend on where the runtime starts counting.
    const int32_t start = KavexFieldGetOffset(KavexClassGetFieldFromName(jvalue, "z"));
    for (const char* member : {"z", "b", "c", "s", "i", "j", "f", "d", "l"})
    {
        KavexField* field = KavexClassGetFieldFromName(jvalue, member);
        ASSERT_NE(field, nullptr) << member;
        EXPECT_EQ(KavexFieldGetOffset(field), start) << member;
    }
    KavexArray* array = KavexArrayNew(jvalue, 3);
    auto* values = static_cast<KavexArrayOf<QuarnEngine::jvalue>*>(array);
    // j spans all eight bytes, so a zero j means the whole element is zero, whichever member is
    // read later.
    for (uintptr_t i = 0; i < values->Length(); ++i)
        EXPECT_EQ((*values)[i].j, 0) << i;
}

// The checked deletes differ from the other checked calls in two ways: a zero handle returns
// early, and no pending-exception query follows.
TEST_F(AndroidJNITest, CheckedDeletesOfAZeroHandleMakeNoCallAndNoCheck)
{
    for (const char* name : {"DeleteLocalRef", "DeleteGlobalRef", "DeleteWeakGlobalRef"})
    {
        KavexObject* exception = nullptr;
        InvokeWithZeroArguments(MethodOf("AndroidJNIChecked", name), &exception);
        EXPECT_EQ(exception, nullptr) << name;
    }
    // An empty list rules out both the delete and the exception query for all three methods.
    EXPECT_TRUE(TheFakeJNI().calls.empty());

    // A real handle is deleted, still without a check.
    KavexMethod* deleteLocal = MethodOf("AndroidJNIChecked", "DeleteLocalRef");
    void* handle = reinterpret_cast<void*>(0x42);
    // IntPtr is a value parameter, so the runtime gets the address of the handle, not the handle.
    void* arguments[] = {&handle};
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(deleteLocal, nullptr, arguments, &exception);
    EXPECT_EQ(TheFakeJNI().deletedLocalRefs, std::vector<void*>{handle});
    EXPECT_EQ(TheFakeJNI().Count(&AndroidJNIDefaultBodies::ExceptionOccurred), 0);
}

// Goes through the class by reflection instead of through a list, so a newly added checked method
// is tested without an edit here; only the final count has to follow.
TEST_F(AndroidJNITest, EveryOtherCheckedCallRunsTheCheckAndNeverRaisesWithNothingPending)
{
    KavexClass* klass = ModuleClass("AndroidJNIChecked");
    int32_t checkedCalls = 0;
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        const std::string name = KavexMethodGetName(method);
        // rfind with position 0 is a prefix test. The deletes are left out because they run no
        // check, and ThrowPendingJavaException because it is not a wrapped call.
        if (name == "ThrowPendingJavaException" || name.rfind("Delete", 0) == 0)
            continue;
        // Cleared for each method, so that the two entries expected below belong to this method
        // alone.
        TheFakeJNI().calls.clear();
        KavexObject* exception = nullptr;
        InvokeWithZeroArguments(method, &exception);
        EXPECT_EQ(exception, nullptr) << name;
        // The call itself, then the pending-exception query.
        ASSERT_EQ(TheFakeJNI().calls.size(), 2u) << name;
        // The query must come second: asked before the call, it would miss an exception the call
        // itself leaves pending.
        EXPECT_EQ(TheFakeJNI().calls[1], reinterpret_cast<const void*>(&AndroidJNIDefaultBodies::ExceptionOccurred)) << name;
        ++checkedCalls;
    }
    // Keeps the loop from passing without having tested anything, for example when the class
    // yields no methods.
    EXPECT_EQ(checkedCalls, 74);
}

// What a checked call raised with a Java exception pending.
struct Raised
{
    // Stays empty when the call raised nothing, so comparing it with an expected class name then
    // fails.
    std::string className;
    std::string message;
    std::string stackTrace;
};

// Runs one checked call with zero arguments and flattens what it raised into plain strings. The
// caller prepares the fake's state first.
Raised InvokeChecked(const char* name)
{
    KavexObject* exception = nullptr;
    InvokeWithZeroArguments(MethodOf("AndroidJNIChecked", name), &exception);
    Raised raised;
    if (!exception)
        return raised;
    raised.className = KavexClassGetName(KavexObjectGetClass(exception));
    raised.message = Text(static_cast<KavexException*>(exception)->m_Message);
    // The getter is resolved on the class of the raised object, since a check may also raise
    // something else, such as InvalidOperationException when the conversion fails.
    KavexMethod* getStackTrace = KavexObjectGetVirtualMethod(exception, MethodOf("AndroidJNIException", "get_StackTrace"));
    // Takes an exception from the getter itself, so that it does not mix with the one under
    // inspection; the trace text then shows the problem.
    KavexObject* inner = nullptr;
    raised.stackTrace = Text(static_cast<KavexString*>(KavexRuntimeInvoke(getStackTrace, exception, nullptr, &inner)));
    return raised;
}

// Follows the normal path of the check: the call leaves a throwable pending, the check clears it,
// reads message and stack from Java, deletes its local references and raises the managed
// exception.
TEST_F(AndroidJNITest, APendingThrowableBecomesAndroidJNIExceptionAndIsReleasedWithBothClasses)
{
    TheFakeJNI().pendingThrowable = kFakeThrowable;
    const Raised raised = InvokeChecked("FindClass");
    EXPECT_EQ(raised.className, "AndroidJNIException");
    EXPECT_EQ(raised.message, kFakeJavaMessage);
    // The Java stack directly followed by the managed one.
    ASSERT_GT(raised.stackTrace.size(), strlen(kFakeJavaStackTrace));
    EXPECT_EQ(raised.stackTrace.substr(0, strlen(kFakeJavaStackTrace)), kFakeJavaStackTrace);
    // JNI permits few calls while an exception is pending, so the check has to clear it before it
    // asks Java for the text.
    EXPECT_EQ(TheFakeJNI().pendingThrowable, nullptr);
    EXPECT_EQ(TheFakeJNI().deletedLocalRefs,
              (std::vector<void*>{kFakeThrowable, kFakeThrowableClass, kFakeStackTraceUtilityClass}));
}

// Clean-up has to run on the failing path as well, otherwise every failed conversion would leave
// three local references behind.
TEST_F(AndroidJNITest, AConversionThatRaisesStillReleasesTheThrowableAndClassesInOrder)
{
    TheFakeJNI().pendingThrowable = kFakeThrowable;
    TheFakeJNI().conversionRaises = true;
    const Raised raised = InvokeChecked("GetObjectClass");
    // The exception from the conversion reaches the caller in place of an AndroidJNIException.
    EXPECT_EQ(raised.className, "InvalidOperationException");
    EXPECT_EQ(raised.message, "conversion failed");
    // Same three handles in the same order as after a successful conversion.
    EXPECT_EQ(TheFakeJNI().deletedLocalRefs,
              (std::vector<void*>{kFakeThrowable, kFakeThrowableClass, kFakeStackTraceUtilityClass}));
}

// The check runs even when the wrapped call raises. If it finds a throwable, its own exception
// replaces the one from the call; if not, the first one carries on.
TEST_F(AndroidJNITest, TheChecksExceptionWinsOverTheCallsOwn)
{
    TheFakeJNI().arrayLengthRaises = true;
    TheFakeJNI().arrayLengthLeavesPending = kFakeThrowable;
    const Raised raised = InvokeChecked("GetArrayLength");
    EXPECT_EQ(raised.className, "AndroidJNIException");
    EXPECT_EQ(raised.message, kFakeJavaMessage);

    // With nothing pending the call's own exception continues.
    TheFakeJNI().arrayLengthLeavesPending = nullptr;
    // arrayLengthRaises is still set and the first run has consumed its throwable, so only the
    // call's own exception is left.
    const Raised own = InvokeChecked("GetArrayLength");
    EXPECT_EQ(own.className, "ArgumentException");
    EXPECT_EQ(own.message, "the call's own");
}
TEST_F(AndroidJNITest, TheHelperClassEntriesAreFoundInTheModuleAndClearedAtShutdown)
{
    using Helper = Scripting::QuarnEngine::AndroidJNIHelperProxy;
    using HelperBodies = Scripting::QuarnEngine::_AndroidJNIHelperProxy;
    // Fills the class pointers of the proxies from the loaded images; they are compared with a
    // separate lookup by name.
    InitializeScriptingManagedProxies(GetScriptingManagedProxyRegistry());
    EXPECT_EQ(Helper::s_Class, ModuleClass("AndroidJNIHelper"));
    EXPECT_EQ(HelperBodies::s_Class, ModuleClass("_AndroidJNIHelper"));
    // Needed next to the comparison above, because two failed lookups would also be equal.
    EXPECT_NE(Helper::s_Class, nullptr);
    EXPECT_NE(HelperBodies::s_Class, nullptr);
    // Cleared pointers keep later code from using a class of a runtime that has been shut down.
    CleanupScriptingManagedProxies(GetScriptingManagedProxyRegistry());
    EXPECT_EQ(Helper::s_Class, nullptr);
    EXPECT_EQ(HelperBodies::s_Class, nullptr);
    // Nothing called through them.
    EXPECT_TRUE(TheFakeJNI().calls.empty());
}
} // namespace
