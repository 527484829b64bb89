// The frame every native body follows, seen from managed code through test
// classes whose externs are registered like the engine's: guarded and plain
// reads of wrappers, native-pointer self, not-nullable arguments, the
// exception slot, strings, object results, the _Injected form and resolution.
#include <gtest/gtest.h>
#include <exception>
#include <string>
#include <vector>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Allocator/ManagedTempMemScope.h"
#include "Runtime/Scripting/ScriptingExceptionSlot.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace BindingConventionTests
{
// Registrations and lookups share this name: the KX_CLASS blocks declare their classes in this
// image, and ClassNamed searches it. A class declared under another image name would not be found
// there.
inline constexpr const char kImage[] = "BindingConventionTests.dll";

// Registered below as a value type with the same three fields. It crosses into ScaleInjected by
// address, never by value.
struct Vector3
{
    float x;
    float y;
    float z;
};

// A native record that is no engine object, and its managed holder.
struct Record
{
    int32_t m_Value;
};
struct RecordHolder : KavexObject
{
    // Borrowed, never freed here: the test points it at a Record on its own stack. Null is a legal
    // state and makes RecordValue raise ArgumentNullException.
    void* m_NativePtr;
};

// An engine object's wrapper class of the tests.
struct Probe : QuarnEngine::Object {};

// ---- What the bodies saw ----
int32_t gBodyRuns = 0;
// Written by Pick on every call that passes its self guard. A test that expects null first stores
// a non-null pointer here, so a body that never ran cannot pass.
Object* gSeenArgument = nullptr;
Object* gResultObject = nullptr;
std::string gSeenCString;
std::string gSeenCoreString;
bool gSeenConverted = false;
bool gConvertedOnce = false;
// Balanced by CountingTemporary and never reset, so it must return to 0 after every body, raised
// or not.
int32_t gTemporariesAlive = 0;
int32_t gTemporariesDestroyedUnwinding = 0;
// -1 is no possible count, so a test that still reads it knows the catch code in RefuseAndCatch
// was not reached.
int32_t gAliveAtCatch = -1;
int32_t gScopesAtCatch = -1;
bool gAfterRaise = false;
// Runs on across tests without a reset; readers compare it with the value taken just before the
// call.
int32_t gOverloadCalls = 0;

// ---- Native bodies ----
KavexString* NameOf(KavexObject* self)
{
    // The guard comes before the counter: for a null, destroyed or never bound wrapper
    // GetReference raises here, and gBodyRuns staying 0 is how the test sees that nothing after it
    // ran.
    GameObject& gameObject = ScriptingObjectOfType<GameObject>(self).GetReference();
    ++gBodyRuns;
    const core::string name(gameObject.GetName());
    return Scripting::NewStringWithLength(name.c_str(), name.size());
}

// Shows both kinds of read side by side: self must be alive or the call raises, while a null or
// destroyed `other` is passed on as a null pointer without an exception.
KavexObject* Pick(KavexObject* self, KavexObject* other)
{
    // The reference is dropped on purpose of the call alone: only its check matters here.
    ScriptingObjectOfType<GameObject>(self).GetReference();
    gSeenArgument = ScriptingObjectOfType<GameObject>(other).GetPtr();
    // Null in gResultObject gives a null result. Otherwise the object's one wrapper comes back,
    // created on the first request and the same on later ones.
    return Scripting::ScriptingWrapperFor(gResultObject);
}

int32_t RecordValue(KavexObject* self)
{
    // Raises ArgumentNullException both when the holder itself is null and when its m_NativePtr is
    // null, so the member read always has a Record behind it.
    return Scripting::GetNativePtrSelf<Record>(self).m_Value;
}

void RequireParent(KavexObject* parent)
{
    // The text becomes part of the exception message, which the test searches for. The check has
    // to precede the counter, which counts only accepted calls.
    Scripting::CheckArgumentNotNull(parent, "parent");
    ++gBodyRuns;
}

// Counts its live instances and notes how they die. Copying is deleted because a copy would lower
// the count without having raised it.
struct CountingTemporary
{
    CountingTemporary() { ++gTemporariesAlive; }
    ~CountingTemporary()
    {
        --gTemporariesAlive;
        // uncaught_exceptions() is 0 when a scope ends normally and at least 1 while a C++
        // exception unwinds it, so the sum stays 0 only if no instance died during unwinding.
        gTemporariesDestroyedUnwinding += std::uncaught_exceptions();
    }
    CountingTemporary(const CountingTemporary&) = delete;
    CountingTemporary& operator=(const CountingTemporary&) = delete;
};

// With refuse = 1 the lambda fills the slot, returns normally and destroys its locals; only then
// does WithExceptionSlot raise, so the lines after it are skipped. With refuse = 0 the slot stays
// null and the value, the text's length of 48, is returned.
int32_t Refuse(int32_t refuse)
{
    const int32_t result = Scripting::WithExceptionSlot([&](ScriptingExceptionPtr* exception) {
        const CountingTemporary counted;
        ManagedTempMemScope scratch;
        // Gives the scope an actual allocation to release, beside the heap string and the
        // temporary array, so several kinds of cleanup are pending when the slot is filled.
        scratch.Allocate(64, 16);
        const core::string text("an engine string long enough to live on the heap", kMemString);
        dynamic_array<int32_t> values(kMemTempAlloc);
        values.push_back(static_cast<int32_t>(text.size()));
        if (refuse)
            *exception = Scripting::CreateInvalidOperationException("%s", "refused");
        // Reached in both cases, since filling the slot does not leave the lambda. When the slot
        // is set, this value is discarded.
        return values[0];
    });
    // Runs only if the slot was left empty, which is what the test checks with refuse = 0.
    gAfterRaise = true;
    return result;
}

void TakeName(KavexString* name)
{
    ManagedStringArgument argument(name);
    const char* cString = argument.ToCStringOrNull();
    // The marker keeps a null pointer apart from an empty string; building a std::string from null
    // would be undefined.
    gSeenCString = cString ? cString : "(null)";
    gSeenCoreString = argument.ToCoreString().c_str();
    // Compares addresses, not text: two calls must hand out the same string object, so the
    // argument is converted once and then reused.
    gConvertedOnce = &argument.ToCoreString() == &argument.ToCoreString();
    // Read after both accessors have run, so false for a null argument means that neither of them
    // converted anything.
    gSeenConverted = argument.IsConverted();
}

// Passes the size along with the characters. Without it the result would end at the first embedded
// NUL, and the units 'a', 0, 'é' would come back as just "a".
KavexString* Echo(KavexString* text)
{
    ManagedStringArgument argument(text);
    const core::string& copy = argument.ToCoreString();
    return Scripting::NewStringWithLength(copy.c_str(), copy.size());
}

// The body returns nothing; the caller supplies the storage for the result as the last address.
// {1, -2, 0.5} scaled by 2 writes {2, -4, 1}.
void ScaleInjected(const Vector3* value, float factor, Vector3* result)
{
    *result = Vector3{value->x * factor, value->y * factor, value->z * factor};
}

// Returns the running number of calls, so a caller that noted the count beforehand can tell that
// its call arrived here exactly once.
int32_t CountOverloadCall()
{
    return ++gOverloadCalls;
}

// ---- Managed side ----
struct Host : KavexObject
{
    // The public method over its _Injected extern: the structure crosses by
    // address, the result through one trailing address.
    static Vector3 Scale(Vector3 value, float factor)
    {
        // A function-local static: the call site is built on the first Scale call and reused by
        // later ones.
        static const KavexInternalCallSite<void(Vector3*, float, Vector3*)> site(&gKavexClassSlot<Host>, "Scale_Injected", 3);
        Vector3 result{};
        site(&value, factor, &result);
        return result;
    }

    // A managed try/catch around the refusing extern.
    static int32_t RefuseAndCatch(int32_t refuse)
    {
        // An int argument is handed over as the address of its value, whereas object references go
        // into such arrays as the pointers themselves.
        void* arguments[] = {&refuse};
        KavexObject* exception = nullptr;
        KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<Host>, "Refuse"), nullptr, arguments, &exception);
        // Both readings must be taken right after the invoke returns and before the exception is
        // raised again, because they record the state in which a managed catch block would start.
        gAliveAtCatch = gTemporariesAlive;
        gScopesAtCatch = ManagedTempMemScope::GetDepth();
        // The invoke above has caught the exception into the local variable; raising it again lets
        // the outer Call report its class and message to the test.
        if (exception)
            KavexRaiseException(exception);
        return refuse;
    }
};

// Deduces the function type, so bodies of any signature can go into the one pointer type that
// registration takes. Nothing here checks the body against the managed declaration, so the two
// must be kept in step by hand.
template <class F>
const void* AsPointer(F* function)
{
    return reinterpret_cast<const void*>(function);
}

// Before the domain starts, as the engine's registration list runs.
void RegisterBindingConventionCalls(void*)
{
    // Names have the form namespace.class::method and must match the KX_CLASS declarations below,
    // or the call ends in MissingMethodException.
    RegisterInternalCall("BindingTests.Probe::NameOf", AsPointer(&NameOf));
    RegisterInternalCall("BindingTests.Probe::Pick", AsPointer(&Pick));
    RegisterInternalCall("BindingTests.RecordHolder::RecordValue", AsPointer(&RecordValue));
    RegisterInternalCall("BindingTests.Host::RequireParent", AsPointer(&RequireParent));
    RegisterInternalCall("BindingTests.Host::Refuse", AsPointer(&Refuse));
    RegisterInternalCall("BindingTests.Host::TakeName", AsPointer(&TakeName));
    RegisterInternalCall("BindingTests.Host::Echo", AsPointer(&Echo));
    // Registered with its full parameter list, unlike the other entries. The text must equal what
    // KavexMethodGetFullName yields: `&` for by-address parameters, System.Single for float, and
    // no spaces.
    RegisterInternalCall("BindingTests.Host::Scale_Injected(BindingTests.Vector3&,System.Single,BindingTests.Vector3&)",
                         AsPointer(&ScaleInjected));
    // No parameter list, so this single entry serves both managed methods named Overloaded.
    RegisterInternalCall("BindingTests.Host::Overloaded", AsPointer(&CountOverloadCall));
}
// Constructed during static initialisation, which puts the registration in place without an
// explicit call from the tests.
StaticInitCleanupEntry gBindingConventionCallsStaticInit(&RegisterBindingConventionCalls, nullptr, 10);
} // namespace BindingConventionTests

KX_CLASS(BindingConventionTests::kImage, "BindingTests", "Vector3", BindingConventionTests::Vector3, System::ValueType)
    KX_FIELD(x)
    KX_FIELD(y)
    KX_FIELD(z)
KX_END()

KX_CLASS(BindingConventionTests::kImage, "BindingTests", "Probe", BindingConventionTests::Probe, QuarnEngine::Object)
    kx.StaticInternalCall<KavexString*(BindingConventionTests::Probe*)>("NameOf");
    kx.StaticInternalCall<QuarnEngine::Object*(BindingConventionTests::Probe*, QuarnEngine::Object*)>("Pick");
KX_END()

KX_CLASS(BindingConventionTests::kImage, "BindingTests", "RecordHolder", BindingConventionTests::RecordHolder, KavexObject)
    kx.Field("m_NativePtr", &Self::m_NativePtr, kKavexFieldPrivate);
    kx.StaticInternalCall<int32_t(BindingConventionTests::RecordHolder*)>("RecordValue");
KX_END()

KX_CLASS(BindingConventionTests::kImage, "BindingTests", "Host", BindingConventionTests::Host, KavexObject)
    kx.StaticInternalCall<void(QuarnEngine::Object*)>("RequireParent");
    kx.StaticInternalCall<int32_t(int32_t)>("Refuse");
    kx.StaticInternalCall<void(KavexString*)>("TakeName");
    kx.StaticInternalCall<KavexString*(KavexString*)>("Echo");
    kx.StaticInternalCall<void(BindingConventionTests::Vector3&, float, BindingConventionTests::Vector3&)>("Scale_Injected");
    // Declaration order matters: the test picks overload 0 for the int version and overload 1 for
    // the string and float version.
    kx.StaticInternalCall<int32_t(int32_t)>("Overloaded");
    kx.StaticInternalCall<int32_t(KavexString*, float)>("Overloaded");
    // No body is registered under this name or the next, so calling either raises
    // MissingMethodException with the full signature in its message.
    kx.StaticInternalCall<int32_t()>("Unregistered");
    kx.StaticInternalCall<int32_t(int32_t, QuarnEngine::Object*)>("UnregisteredWithParameters");
    KX_STATIC(RefuseAndCatch)
KX_END()

namespace BindingConventionTests
{
namespace
{
// Goes through c_str(), so the copy stops at an embedded NUL. The Echo check therefore compares
// UTF-16 units instead of using this helper.
std::string TextOf(ScriptingStringPtr string)
{
    return Scripting::ScriptingStringToCoreString(string).c_str();
}

std::string MessageOf(ScriptingExceptionPtr exception)
{
    // "(none)" means no exception at all, which differs from an exception whose message is empty,
    // as the guarded self test expects.
    return exception ? TextOf(static_cast<KavexException*>(exception)->m_Message) : std::string("(none)");
}

std::string ClassOf(ScriptingExceptionPtr exception)
{
    return exception ? Scripting::GetClassName(Scripting::GetObjectClass(exception)) : "(none)";
}

class BindingConventionsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs without a domain.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
        // Globals outlive a test, so these three are cleared for each one. The others are set by
        // the tests that read them, or are running counts.
        gBodyRuns = 0;
        gSeenArgument = nullptr;
        gResultObject = nullptr;
    }

    static ScriptingClassPtr ClassNamed(const char* name)
    {
        return Scripting::GetClassFromName(KavexFindImage(kImage), "BindingTests", name);
    }

    // Calls the static managed method (the index-th of that name) with the
    // argument pointers, as managed code calls it; the exception it raises
    // lands in *exception.
    static ScriptingObjectPtr Call(const char* className, const char* method, std::vector<void*> arguments,
                                   ScriptingExceptionPtr* exception, int32_t index = 0)
    {
        *exception = nullptr;
        // `arguments` is a by-value copy that lives until the invoke returns. Object arguments are
        // the references themselves; value arguments are addresses, which the caller must keep
        // valid.
        return KavexRuntimeInvoke(FindKavexMethod(ClassNamed(className), method, index), nullptr, arguments.data(), exception);
    }

    // A test wrapper bound to a new game object.
    ScriptingObjectPtr NewProbe(const char* name, GameObject** native = nullptr)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->SetName(name);
        if (native)
            *native = gameObject;
        return Scripting::ConnectScriptingWrapperToObject(Scripting::NewObject(ClassNamed("Probe")), gameObject);
    }

    KavexManager* m_Manager = nullptr;
};

TEST_F(BindingConventionsTest, TheGuardedSelfRaisesBeforeAnyEngineCodeAndThePlainReadGivesNull)
{
    GameObject* native = nullptr;
    ScriptingObjectPtr probe = NewProbe("Lamp", &native);
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(TextOf(reinterpret_cast<ScriptingStringPtr>(Call("Probe", "NameOf", {probe}, &exception))), "Lamp");
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(ScriptingObjectOfType<GameObject>(probe).GetPtr(), native);

    DestroySingleObject(native);
    ScriptingObjectPtr neverBound = Scripting::NewObject(ClassNamed("Probe"));
    // Three ways to have no native object: the wrapper's object was destroyed, the wrapper was
    // never bound, or there is no wrapper. Both kinds of read must treat them alike.
    for (ScriptingObjectPtr dead : {probe, neverBound, static_cast<ScriptingObjectPtr>(nullptr)})
    {
        // The successful call above has already raised the counter, so it has to be cleared before
        // each refused one.
        gBodyRuns = 0;
        EXPECT_EQ(ScriptingObjectOfType<GameObject>(dead).GetPtr(), nullptr);
        EXPECT_EQ(Call("Probe", "NameOf", {dead}, &exception), nullptr);
        EXPECT_EQ(ClassOf(exception), "NullReferenceException");
        EXPECT_EQ(MessageOf(exception), "");
        EXPECT_EQ(gBodyRuns, 0) << "nothing of the body ran";
    }
}

TEST_F(BindingConventionsTest, ObjectArgumentsCrossAsNativePointersAndResultsAsWrappers)
{
    GameObject* other = nullptr;
    ScriptingObjectPtr self = NewProbe("Self");
    ScriptingObjectPtr otherWrapper = NewProbe("Other", &other);
    ScriptingExceptionPtr exception = nullptr;

    // No object, no wrapper.
    EXPECT_EQ(Call("Probe", "Pick", {self, otherWrapper}, &exception), nullptr);
    EXPECT_EQ(gSeenArgument, other);

    // A result without a wrapper yet gets one on first use, the same one after.
    gResultObject = NewRegisteredObject<GameObject>();
    ScriptingObjectPtr made = Call("Probe", "Pick", {self, nullptr}, &exception);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ScriptingObjectOfType<GameObject>(made).GetPtr(), gResultObject);
    EXPECT_EQ(Call("Probe", "Pick", {self, nullptr}, &exception), made);
    EXPECT_EQ(gSeenArgument, nullptr);

    // A destroyed wrapper reaches the engine as null.
    DestroySingleObject(other);
    // Stores a non-null value first; the null found afterwards must then have been written by
    // Pick.
    gSeenArgument = gResultObject;
    Call("Probe", "Pick", {self, otherWrapper}, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(gSeenArgument, nullptr);
}

TEST_F(BindingConventionsTest, NativePointerSelfAndNotNullableArgumentsRaiseArgumentNull)
{
    Record record{41};
    auto* holder = static_cast<RecordHolder*>(Scripting::NewObject(ClassNamed("RecordHolder")));
    holder->m_NativePtr = &record;
    ScriptingExceptionPtr exception = nullptr;
    // An int result comes back boxed, hence the null check before it is unboxed.
    ScriptingObjectPtr boxed = Call("RecordHolder", "RecordValue", {holder}, &exception);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(Scripting::UnboxObject(boxed)), 41);

    holder->m_NativePtr = nullptr;
    for (ScriptingObjectPtr self : {static_cast<ScriptingObjectPtr>(holder), static_cast<ScriptingObjectPtr>(nullptr)})
    {
        Call("RecordHolder", "RecordValue", {self}, &exception);
        EXPECT_EQ(ClassOf(exception), "ArgumentNullException");
        EXPECT_NE(MessageOf(exception).find("_quarn_self"), std::string::npos) << MessageOf(exception);
    }

    Call("Host", "RequireParent", {nullptr}, &exception);
    EXPECT_EQ(ClassOf(exception), "ArgumentNullException");
    EXPECT_NE(MessageOf(exception).find("parent"), std::string::npos) << MessageOf(exception);
    EXPECT_EQ(gBodyRuns, 0);
    Call("Host", "RequireParent", {NewProbe("Parent")}, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(gBodyRuns, 1);
}

TEST_F(BindingConventionsTest, TheSlotIsRaisedAfterTheTemporariesAreGoneAndEndsTheBody)
{
    for (int32_t refuse : {1, 0})
    {
        gTemporariesDestroyedUnwinding = 0;
        gAliveAtCatch = -1;
        gScopesAtCatch = -1;
        gAfterRaise = false;
        // Call needs the address of a writable int that stays alive during the invoke.
        int32_t argument = refuse;
        ScriptingExceptionPtr exception = nullptr;
        Call("Host", "RefuseAndCatch", {&argument}, &exception);
        EXPECT_EQ(gAliveAtCatch, 0) << "the temporaries were destroyed before the managed catch ran";
        EXPECT_EQ(gScopesAtCatch, 0) << "the temporary-memory scope was closed";
        EXPECT_EQ(gTemporariesDestroyedUnwinding, 0) << "destroyed by the scope's end, before the raise";
        EXPECT_EQ(gAfterRaise, refuse == 0) << "nothing of the body after the raise runs";
        EXPECT_EQ(ClassOf(exception), refuse ? "InvalidOperationException" : "(none)");
        EXPECT_EQ(MessageOf(exception), refuse ? "refused" : "(none)");
    }
}

TEST_F(BindingConventionsTest, NullStringsAreNeverConvertedAndResultsKeepEmbeddedNuls)
{
    ScriptingExceptionPtr exception = nullptr;
    Call("Host", "TakeName", {nullptr}, &exception);
    EXPECT_EQ(gSeenCString, "(null)") << "a C-string operation gets null";
    EXPECT_EQ(gSeenCoreString, "") << "an engine-string operation gets the empty string";
    EXPECT_FALSE(gSeenConverted);

    Call("Host", "TakeName", {Scripting::NewString("L\xc3\xa4mpchen")}, &exception);
    EXPECT_EQ(gSeenCString, "L\xc3\xa4mpchen");
    EXPECT_EQ(gSeenCoreString, "L\xc3\xa4mpchen");
    EXPECT_TRUE(gSeenConverted);
    EXPECT_TRUE(gConvertedOnce) << "one copy per body";

    // The zero in the middle is a real character, so the round trip must return all three units.
    const char16_t units[] = {u'a', 0, u'\u00e9'};
    auto* echoed = reinterpret_cast<ScriptingStringPtr>(
        Call("Host", "Echo", {Scripting::NewStringUTF16(units, 3)}, &exception));
    ASSERT_EQ(Scripting::GetStringLength(echoed), 3);
    EXPECT_EQ(std::u16string(Scripting::GetStringChars(echoed), 3), std::u16string(units, 3));
    // Null with length 0 yields an empty string, not a null one, and the length wins over the
    // terminator: "abc" with 2 gives two characters.
    EXPECT_EQ(Scripting::GetStringLength(Scripting::NewStringWithLength(nullptr, 0)), 0);
    EXPECT_EQ(Scripting::GetStringLength(Scripting::NewStringWithLength("abc", 2)), 2);
}

TEST_F(BindingConventionsTest, InjectedStructuresCrossByAddressWithTheResultLast)
{
    // Calls the C++ side of the public method directly, so only the inner extern goes through a
    // call site. The factors are exact in binary, which allows plain equality below.
    const Vector3 scaled = Host::Scale(Vector3{1.0f, -2.0f, 0.5f}, 2.0f);
    EXPECT_EQ(scaled.x, 2.0f);
    EXPECT_EQ(scaled.y, -4.0f);
    EXPECT_EQ(scaled.z, 1.0f);
    char* name = KavexMethodGetFullName(FindKavexMethod(ClassNamed("Host"), "Scale_Injected"));
    EXPECT_STREQ(name, "BindingTests.Host::Scale_Injected(BindingTests.Vector3&,System.Single,BindingTests.Vector3&)");
    // The name was allocated for the caller, who has to give it back with KavexFree.
    KavexFree(name);
}

TEST_F(BindingConventionsTest, ResolutionFromManagedCode)
{
    int32_t number = 3;
    float single = 1.5f;
    const struct
    {
        const char* method;
        int32_t overload;
        std::vector<void*> arguments;
        const char* missingSignature; // null: served
    } cases[] = {
        {"Overloaded", 0, {&number}, nullptr},
        {"Overloaded", 1, {Scripting::NewString("x"), &single}, nullptr},
        {"Unregistered", 0, {}, "BindingTests.Host::Unregistered()"},
        {"UnregisteredWithParameters", 0, {&number, nullptr}, "BindingTests.Host::UnregisteredWithParameters(System.Int32,QuarnEngine.Object)"},
    };
    for (const auto& c : cases)
    {
        // Calls each method twice, so that the second call, after the name has already been looked
        // up once, must behave like the first, for served and missing methods alike.
        for (int call = 0; call < 2; ++call)
        {
            SCOPED_TRACE(std::string(c.method) + " overload " + std::to_string(c.overload) + " call " + std::to_string(call));
            const int32_t callsBefore = gOverloadCalls;
            ScriptingExceptionPtr exception = nullptr;
            ScriptingObjectPtr result = Call("Host", c.method, c.arguments, &exception, c.overload);
            if (!c.missingSignature)
            {
                EXPECT_EQ(exception, nullptr) << MessageOf(exception);
                ASSERT_NE(result, nullptr);
                // The count is relative because gOverloadCalls is never reset: if it was 2 before
                // the call, the result must be 3.
                EXPECT_EQ(*static_cast<int32_t*>(Scripting::UnboxObject(result)), callsBefore + 1);
                continue;
            }
            EXPECT_EQ(ClassOf(exception), "MissingMethodException");
            EXPECT_NE(MessageOf(exception).find(c.missingSignature), std::string::npos) << MessageOf(exception);
        }
    }
}
} // namespace
} // namespace BindingConventionTests
