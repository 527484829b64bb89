// The API updater's lookups: an obsolete type's redirection read after the
// updater marker, with or without an assembly in brackets and a namespace,
// and a moved-from type's old names; anything else answers false.
#include <gtest/gtest.h>
#include <string>
#include "managed/CoreModule/CoreAPIUpdating.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ManagedCallTestSupport.h"

namespace APIUpdaterTests
{
// The probe classes below are all registered in this image, so a redirection that names no
// assembly answers with this image's assembly name.
inline constexpr char kUpdaterTestsImage[] = "UpdaterTests.dll";

// The probes are empty because the lookups work from a class's attributes, not from its instances.
// Each still needs a type of its own, since gKavexClassSlot is selected by C++ type.
struct BracketedRedirect : KavexObject {};
struct PlainRedirect : KavexObject {};
struct NoMarker : KavexObject {};
struct EmptyRedirect : KavexObject {};
struct UnclosedAssembly : KavexObject {};
struct TwiceObsolete : KavexObject {};
struct NullMessage : KavexObject {};
struct MovedType : KavexObject {};

void SetObsoleteMessage(KavexObject* attribute, const char* text)
{
    // The message field is written directly. A null text stays a null reference instead of
    // becoming an empty string, which is the state NullMessage needs.
    static_cast<System::ObsoleteAttribute*>(attribute)->_message = text ? KavexStringNew(text) : nullptr;
}
} // namespace APIUpdaterTests

using APIUpdaterTests::SetObsoleteMessage;

// The fullest form: free text before the marker, an assembly in brackets, a dotted name and a
// trailing space. It reads as assembly "Other", namespace "Some.Name.Space" and class "Kind": the
// name is split at its last dot and the space is dropped.
KX_CLASS(APIUpdaterTests::kUpdaterTestsImage, "Game.Old", "BracketedRedirect", APIUpdaterTests::BracketedRedirect, KavexObject)
    kx.ClassAttribute<System::ObsoleteAttribute>(
        [](KavexObject* a) { SetObsoleteMessage(a, "Use the new one (QuarnUpgradable) -> [Other] Some.Name.Space.Kind "); });
KX_END()
KX_CLASS(APIUpdaterTests::kUpdaterTestsImage, "Game.Old", "PlainRedirect", APIUpdaterTests::PlainRedirect, KavexObject)
    kx.ClassAttribute<System::ObsoleteAttribute>([](KavexObject* a) { SetObsoleteMessage(a, "(QuarnUpgradable) -> Kind"); });
// With neither brackets nor a dot in the message, the lookup supplies the class's own assembly and
// its own namespace, "Game.Old".
KX_END()
KX_CLASS(APIUpdaterTests::kUpdaterTestsImage, "Game.Old", "NoMarker", APIUpdaterTests::NoMarker, KavexObject)
    kx.ClassAttribute<System::ObsoleteAttribute>([](KavexObject* a) { SetObsoleteMessage(a, "Gone for good -> Kind"); });
// The message has an arrow but no marker, so the arrow alone must not count as a redirection.
KX_END()
KX_CLASS(APIUpdaterTests::kUpdaterTestsImage, "Game.Old", "EmptyRedirect", APIUpdaterTests::EmptyRedirect, KavexObject)
    kx.ClassAttribute<System::ObsoleteAttribute>([](KavexObject* a) { SetObsoleteMessage(a, "(QuarnUpgradable) ->   "); });
// Only blanks follow the arrow, which leaves no type name to answer with.
KX_END()
KX_CLASS(APIUpdaterTests::kUpdaterTestsImage, "Game.Old", "UnclosedAssembly", APIUpdaterTests::UnclosedAssembly, KavexObject)
    kx.ClassAttribute<System::ObsoleteAttribute>([](KavexObject* a) { SetObsoleteMessage(a, "(QuarnUpgradable) -> [Other Kind"); });
// The bracket is never closed, so the lookup answers false rather than taking "Other Kind" for a
// name.
KX_END()
KX_CLASS(APIUpdaterTests::kUpdaterTestsImage, "Game.Old", "TwiceObsolete", APIUpdaterTests::TwiceObsolete, KavexObject)
    kx.ClassAttribute<System::ObsoleteAttribute>([](KavexObject* a) { SetObsoleteMessage(a, "(QuarnUpgradable) -> A"); });
    // A second attribute of the same type makes the redirection ambiguous. The lookup is expected
    // to answer false, not to pick "A" or "B".
    kx.ClassAttribute<System::ObsoleteAttribute>([](KavexObject* a) { SetObsoleteMessage(a, "(QuarnUpgradable) -> B"); });
KX_END()
KX_CLASS(APIUpdaterTests::kUpdaterTestsImage, "Game.Old", "MovedType", APIUpdaterTests::MovedType, KavexObject)
    kx.ClassAttribute<QuarnEngine::Scripting::APIUpdating::MovedFromAttribute>([](KavexObject* a) {
        // The callback receives the attribute as a plain object. The cast is valid because the
        // template argument of ClassAttribute names the same type.
        auto* moved = static_cast<QuarnEngine::Scripting::APIUpdating::MovedFromAttribute*>(a);
        moved->m_ClassName = KavexStringNew("OldName");
        moved->m_NameSpace = KavexStringNew("Old.Space");
        moved->m_AssemblyName = KavexStringNew("Old.Assembly");
    });
KX_END()
KX_CLASS(APIUpdaterTests::kUpdaterTestsImage, "Game.Old", "NullMessage", APIUpdaterTests::NullMessage, KavexObject)
    kx.ClassAttribute<System::ObsoleteAttribute>([](KavexObject* a) { SetObsoleteMessage(a, nullptr); });
// The attribute is present but its message is a null reference, which is a different case from a
// message without a marker.
KX_END()

namespace APIUpdaterTests
{
class APIUpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        // The helpers are looked up by name in the core module's image, so the domain has to be
        // running by now.
        m_Helpers = KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine._Scripting.APIUpdating",
                                       "APIUpdaterRuntimeHelpers");
        ASSERT_NE(m_Helpers, nullptr);
    }
    // One lookup's outcome: the class name of what it raised, or an empty string, then its answer
    // and its three out strings.
    struct Lookup
    {
        std::string exception;
        bool found = false;
        std::string assembly, nameSpace, className;
    };
    // Null is spelled out as "(null)", so that a test can tell it from an empty string.
    static std::string Text(KavexString* text) { return text ? Scripting::ScriptingStringToCoreString(text).c_str() : "(null)"; }
    Lookup Call(const char* method, KavexClass* klass)
    {
        // The outputs start as "x" so that a miss can be checked too. A lookup that returned false
        // without writing them would show "x" where the tests expect "(null)".
        KavexString* outputs[3] = {KavexStringNew("x"), KavexStringNew("x"), KavexStringNew("x")};
        // The helper has no target object and takes four parameters: the type object itself, then
        // the addresses of the three strings it fills in.
        const ManagedCallResult result = CallManaged(ManagedMethod(m_Helpers, method, 4), nullptr,
                                                     {KavexClassGetSystemType(klass), &outputs[0], &outputs[1], &outputs[2]});
        Lookup lookup;
        lookup.exception = result.exception;
        // The result is unboxed only if nothing was raised. After an exception the short-circuit
        // leaves found at false.
        lookup.found = result.exception.empty() && Unboxed<bool>(result);
        lookup.assembly = Text(outputs[0]);
        lookup.nameSpace = Text(outputs[1]);
        lookup.className = Text(outputs[2]);
        return lookup;
    }

    KavexClass* m_Helpers = nullptr;
};

TEST_F(APIUpdaterTest, RedirectionsAreReadAfterTheMarker)
{
    // Read from the class's image, so the expectation follows however the runtime derives an
    // assembly name from an image name.
    const std::string ownAssembly = KavexImageGetAssemblyName(KavexClassGetImage(gKavexClassSlot<PlainRedirect>));
    // The two forms that can be read come first, followed by the ways to miss. MovedType is among
    // the misses because its attribute belongs to the other lookup. On a miss all three strings
    // are null.
    const struct
    {
        KavexClass* klass;
        bool found;
        std::string assembly, nameSpace, className;
    } cases[] = {
        {gKavexClassSlot<BracketedRedirect>, true, "Other", "Some.Name.Space", "Kind"},
        {gKavexClassSlot<PlainRedirect>, true, ownAssembly, "Game.Old", "Kind"},
        {gKavexClassSlot<NoMarker>, false, "(null)", "(null)", "(null)"},
        {gKavexClassSlot<EmptyRedirect>, false, "(null)", "(null)", "(null)"},
        {gKavexClassSlot<UnclosedAssembly>, false, "(null)", "(null)", "(null)"},
        {gKavexClassSlot<TwiceObsolete>, false, "(null)", "(null)", "(null)"},
        {gKavexClassSlot<MovedType>, false, "(null)", "(null)", "(null)"},
    };
    for (const auto& c : cases)
    {
        // Names the probe class in any failure below, since the checks are the same for every row.
        SCOPED_TRACE(KavexClassGetName(c.klass));
        const Lookup lookup = Call("GetObsoleteTypeRedirection", c.klass);
        EXPECT_EQ(lookup.exception, "");
        EXPECT_EQ(lookup.found, c.found);
        EXPECT_EQ(lookup.assembly, c.assembly);
        EXPECT_EQ(lookup.nameSpace, c.nameSpace);
        EXPECT_EQ(lookup.className, c.className);
    }
    // Kept out of the table because it raises instead of answering false.
    EXPECT_EQ(Call("GetObsoleteTypeRedirection", gKavexClassSlot<NullMessage>).exception, "NullReferenceException");
}

TEST_F(APIUpdaterTest, AMovedTypeGivesTheNamesItHadBefore)
{
    const Lookup moved = Call("GetMovedFromAttributeDataForType", gKavexClassSlot<MovedType>);
    EXPECT_TRUE(moved.found);
    EXPECT_EQ(moved.assembly, "Old.Assembly");
    EXPECT_EQ(moved.nameSpace, "Old.Space");
    EXPECT_EQ(moved.className, "OldName");
    // PlainRedirect has an obsolete attribute but no moved-from one, so this is the reverse of the
    // MovedType row above: neither lookup reads the other's attribute.
    const Lookup plain = Call("GetMovedFromAttributeDataForType", gKavexClassSlot<PlainRedirect>);
    EXPECT_FALSE(plain.found);
    EXPECT_EQ(plain.className, "(null)");
}
} // namespace APIUpdaterTests
