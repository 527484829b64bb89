// The shared-internals module: the binding attributes keep what their
// constructors get, and QuarnString.Format formats with the invariant culture.
#include <gtest/gtest.h>
#include <clocale>
#include <string>
#include <vector>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "managed/SharedInternals/SharedInternalsTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace SharedInternalsTests
{
namespace
{
ScriptingClassPtr ModuleClass(const char* nameSpace, const char* name)
{
    return Scripting::GetClassFromName(KavexFindImage(kSharedInternalsModuleImage), nameSpace, name);
}

// A null string becomes "(null)", so a comparison or failure message can take it without a check
// of its own. The const_cast is there because the conversion takes a non-const pointer.
std::string TextOf(const KavexString* string)
{
    return string ? Scripting::ScriptingStringToCoreString(const_cast<KavexString*>(string)).c_str() : "(null)";
}

// Gives the exact class name without its namespace. "(none)" stands for no exception, so a missing
// throw fails a comparison with readable text.
std::string ClassOf(const KavexObject* object)
{
    return object ? KavexClassGetName(KavexObjectGetClass(object)) : "(none)";
}

std::string MessageOf(const KavexObject* exception)
{
    return exception ? TextOf(static_cast<const KavexException*>(exception)->m_Message) : "(none)";
}

class SharedInternalsTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no class lookup runs without a
    // domain.
    void SetUp() override { ASSERT_NE(EnsureKavexTestDomain(), nullptr); }
};

TEST_F(SharedInternalsTest, BindingAttributesKeepWhatTheirConstructorsGetAndRefuseBadNames)
{
    using namespace QuarnEngine::Bindings;
    struct Case
    {
        const char* className;
        // Picks among the constructors of one class. For NativeMethodAttribute, 0 takes no
        // arguments and 2 takes a name and options, which is why that class has two rows below.
        int32_t overload; // the constructor taking the name first
        const char* parameterName;
        const char* field; // where the name is kept
    };
    const Case cases[] = {
        {"NativeHeaderAttribute", 0, "header", "m_Header"},
        {"NativeNameAttribute", 0, "name", "m_Name"},
        {"NativeMethodAttribute", 1, "name", "m_Name"},
        {"NativeMethodAttribute", 2, "name", "m_Name"},
        {"NativePropertyAttribute", 2, "name", "m_Name"},
    };
    NativeMethodOptions options = NativeMethodOptions::Throws;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + " overload " + std::to_string(c.overload));
        ScriptingClassPtr klass = ModuleClass("QuarnEngine.Bindings", c.className);
        ASSERT_NE(klass, nullptr);
        EXPECT_TRUE(Scripting::ClassIsSubclassOf(klass, Scripting::GetClassFromName(KavexGetCorlib(), "System", "Attribute")));
        // NewObject only allocates; the constructor runs through the invoke that follows. The
        // object is returned even when the constructor threw, and the refusal checks then look at
        // the exception alone.
        const auto construct = [&](KavexString* name, KavexObject** exception) {
            KavexObject* attribute = Scripting::NewObject(klass);
            // A reference argument goes in as the object pointer itself, a value type as the
            // address of its value. The second entry serves the constructors that take options
            // after the name.
            void* arguments[] = {name, &options};
            KavexRuntimeInvoke(FindKavexMethod(klass, ".ctor", c.overload), attribute, arguments, exception);
            return attribute;
        };
        KavexObject* exception = nullptr;
        KavexObject* attribute = construct(KavexStringNew("Transform::GetPosition"), &exception);
        EXPECT_EQ(exception, nullptr) << MessageOf(exception);
        ScriptingFieldPtr field = Scripting::GetFieldFromName(klass, c.field);
        // An attribute may inherit the field that holds its name, so the direct parent is tried
        // when the class itself has none. The search goes one level up and no further.
        if (!field)
            field = Scripting::GetFieldFromName(Scripting::GetParentClass(klass), c.field);
        ASSERT_NE(field, nullptr);
        // The classes in the table differ, so the field is read by its offset, counted from the
        // start of the object, and not through a C++ type.
        EXPECT_EQ(TextOf(*reinterpret_cast<KavexString**>(reinterpret_cast<char*>(attribute) + Scripting::GetFieldOffset(field))),
                  "Transform::GetPosition");
        construct(nullptr, &exception);
        EXPECT_EQ(ClassOf(exception), "ArgumentNullException");
        // The message has to name the refused parameter, so a null check that reports another
        // argument's name fails here.
        EXPECT_NE(MessageOf(exception).find(c.parameterName), std::string::npos) << MessageOf(exception);
        // The empty name needs ArgumentException itself: ClassOf gives the exact class, so the
        // derived ArgumentNullException would not pass.
        construct(KavexStringNew(""), &exception);
        EXPECT_EQ(ClassOf(exception), "ArgumentException");
    }

    // Flags, no name, and a type.
    ScriptingClassPtr method = ModuleClass("QuarnEngine.Bindings", "NativeMethodAttribute");
    auto* withOptions = static_cast<NativeMethodAttribute*>(Scripting::NewObject(method));
    void* arguments[] = {KavexStringNew("Run"), &options};
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(FindKavexMethod(method, ".ctor", 2), withOptions, arguments, &exception);
    EXPECT_EQ(withOptions->m_Options, NativeMethodOptions::Throws);
    auto* bare = static_cast<NativeMethodAttribute*>(Scripting::NewObject(method));
    // The constructor without parameters takes a null argument array. It must leave the name null
    // without throwing, although a null name given to the other constructors is refused.
    KavexRuntimeInvoke(FindKavexMethod(method, ".ctor", 0), bare, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(bare->m_Name, nullptr);
    ScriptingClassPtr typeAttribute = ModuleClass("QuarnEngine.Bindings", "NativeTypeAttribute");
    auto* typed = static_cast<NativeTypeAttribute*>(Scripting::NewObject(typeAttribute));
    // A System.Type is a reference, so it is passed without taking an address, and the check below
    // expects the same object back.
    void* typeArguments[] = {KavexClassGetSystemType(method)};
    KavexRuntimeInvoke(FindKavexMethod(typeAttribute, ".ctor"), typed, typeArguments, &exception);
    EXPECT_EQ(typed->m_Type, typeArguments[0]);
    EXPECT_NE(ModuleClass("QuarnEngine.Bindings", "NotNullAttribute"), nullptr);
}

// A boxed argument of the format table.
template <class T>
KavexObject* Box(T value)
{
    // The C++ type of the value picks the managed class: 1.5f is boxed as a float and 1.5 as a
    // double, which can print differently. The int32_t casts in the table fix the integer width in
    // the same way.
    return KavexValueBox(gKavexClassSlot<T>, &value);
}

KavexObject* CallFormat(KavexString* format, const std::vector<KavexObject*>& args, KavexObject** exception)
{
    auto* array = static_cast<KavexArrayOf<KavexObject*>*>(KavexArrayNew(gKavexClassSlot<KavexObject>, args.size()));
    // The array is a managed object, so each reference is stored through the write barrier to let
    // the garbage collector see it.
    for (size_t i = 0; i < args.size(); ++i)
        KavexGCWriteBarrier(&(*array)[i], args[i]);
    void* arguments[] = {format, array};
    *exception = nullptr;
    // Format is static, hence the null target. The arguments travel as one object array, as a C#
    // params call would pass them.
    return KavexRuntimeInvoke(FindKavexMethod(ModuleClass("QuarnEngine", "QuarnString"), "Format"), nullptr, arguments,
                              exception);
}

TEST_F(SharedInternalsTest, FormatUsesTheInvariantCultureWhateverTheLocale)
{
    // Where a comma-decimal locale is installed it is made current: the text stays the same.
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
    {
        // setlocale returns null for a locale that is not installed and leaves the current one in
        // place. The loop stops at the first that works; if none does, the table still runs under
        // the locale already set.
        if (setlocale(LC_ALL, locale))
            break;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Midpoints round away from zero: 2.25 with F1 gives 2.3, and 0.125 with F2 gives 0.13. 1.005
    // gives 1.00 because the nearest double lies slightly below 1.005.
    const struct
    {
        // In {0,6} the width pads on the left and in {1,-6} on the right, so "ab" and "cd" become
        // "    ab" and "cd    ". A null argument prints as nothing.
        const char* format;
        std::vector<KavexObject*> args;
        // With D5 the sign does not count towards the digits, so -42 gives -00042. X prints -1 as
        // the eight digits of a 32-bit value. A string ignores its format, so F3 leaves "text" as
        // it is.
        const char* expected;
    } cases[] = {
        {"({0:F1}, {1:F1}, {2:F1})", {Box(1.0f), Box(2.25f), Box(-3.5f)}, "(1.0, 2.3, -3.5)"},
        {"{0:F2} {1:F2} {2:F0}", {Box(0.125), Box(1.005), Box(0.5)}, "0.13 1.00 1"},
        {"{0} {1} {2} {3}", {Box(1.5f), Box(0.1f), Box(1e7f), Box(1234567.0f)}, "1.5 0.1 1E+07 1234567"},
        {"{0} {1} {2} {3} {4}", {Box(0.0001), Box(0.00001), Box(1e15), Box(123456789012345.0), Box(-0.0)},
         "0.0001 1E-05 1E+15 123456789012345 -0"},
        {"{0:N2} {1:P1} {2:E3} {3:G3}", {Box(1234567.891), Box(0.1234), Box(12345.678), Box(int32_t(12345))},
         "1,234,567.89 12.3 % 1.235E+004 1.23E+04"},
        {"{0:D5} {1:X} {2:x4} {3:X} {4}", {Box(int32_t(-42)), Box(int32_t(255)), Box(int32_t(255)), Box(int32_t(-1)),
                                           Box(uint64_t(18446744073709551615ull))},
         "-00042 FF 00ff FFFFFFFF 18446744073709551615"},
        {"{0} {1} {2}", {Box(nan), Box(infinity), Box(-infinity)}, "NaN Infinity -Infinity"},
        {"[{0,6}|{1,-6}|{2}]", {KavexStringNew("ab"), KavexStringNew("cd"), nullptr}, "[    ab|cd    |]"},
        {"{{{0}}} {1} {2:F3}", {Box(int32_t(7)), Box(true), KavexStringNew("text")}, "{7} True text"},
        {"{0}", {Box(char16_t(u'q'))}, "q"},
        {"{0}", {KavexObjectNew(gKavexClassSlot<KavexObject>)}, "Object"},
    };
    for (const auto& c : cases)
    {
        KavexObject* exception = nullptr;
        KavexObject* text = CallFormat(KavexStringNew(c.format), c.args, &exception);
        EXPECT_EQ(exception, nullptr) << c.format << ": " << MessageOf(exception);
        EXPECT_EQ(TextOf(static_cast<KavexString*>(text)), c.expected) << c.format;
    }

    // One argument is passed each time, so {1} is out of range. The others are an unclosed item, a
    // lone brace, an index that is no number, an unknown specifier and a custom pattern, which
    // this Format refuses as well.
    const struct
    {
        KavexString* format;
        const char* exception;
    } refusals[] = {
        {KavexStringNew("{1}"), "FormatException"},   {KavexStringNew("{0"), "FormatException"},
        {KavexStringNew("}"), "FormatException"},     {KavexStringNew("{x}"), "FormatException"},
        {KavexStringNew("{0:Q}"), "FormatException"}, {KavexStringNew("{0:0.00}"), "FormatException"},
        {nullptr, "ArgumentNullException"},
    };
    for (const auto& r : refusals)
    {
        KavexObject* exception = nullptr;
        CallFormat(r.format, {Box(1.5)}, &exception);
        EXPECT_EQ(ClassOf(exception), r.exception) << TextOf(r.format);
    }
    // The locale belongs to the whole process and would reach later tests. The checks above are
    // EXPECTs, which do not leave the function, so a failed one still gets here.
    setlocale(LC_ALL, "C");
}
} // namespace
} // namespace SharedInternalsTests
