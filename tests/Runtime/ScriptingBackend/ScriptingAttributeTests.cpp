// Custom attributes declared in C++: queries on classes, methods and fields,
// matching by derivation, construction order and the information's lifetime.
#include <gtest/gtest.h>
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace AttributeTests
{
// The initialisers below give m_Value a different number at each place of use, 1, 3 or 5, so the
// value tells which declaration an instance came from.
struct TagAttribute : System::Attribute
{
    int32_t m_Value;
};
// Derives from TagAttribute so that a query for the base can be answered by a subclass.
struct SpecialTagAttribute : TagAttribute {};
struct OtherAttribute : System::Attribute {};
// Each marked member has an unmarked partner of the same kind, m_Marked with m_Plain and Run with
// Plain, so the tests can see that an attribute stays on its own member.
struct Tagged : KavexObject
{
    int32_t m_Marked;
    int32_t m_Plain;
    void Run() {}
    void Plain() {}
};
// Has no attributes at all, and also serves as the class that is no attribute in queries that must
// find nothing.
struct Untagged : KavexObject
{
    void Run() {}
};

// Adds up to 324, the number the last test reads back out of the attribute object.
constexpr int32_t kTagTargets = 4 | 64 | 256; // class, method, field


KX_CLASS("AttributeTests.dll", "AttributeTests", "TagAttribute", TagAttribute, System::Attribute)
    KX_FIELD(m_Value)
    kx.ClassAttribute<System::AttributeUsageAttribute>([](KavexObject* object) {
        // The initialiser gets the attribute object as a plain KavexObject. The cast is unchecked,
        // so its type must fit the one named in ClassAttribute.
        System::AttributeUsageAttribute* usage = static_cast<System::AttributeUsageAttribute*>(object);
        usage->m_attributeTarget = kTagTargets;
        usage->m_allowMultiple = true;
        usage->m_inherited = false;
    });
KX_END()

KX_CLASS("AttributeTests.dll", "AttributeTests", "SpecialTagAttribute", SpecialTagAttribute, TagAttribute)
KX_END()

KX_CLASS("AttributeTests.dll", "AttributeTests", "OtherAttribute", OtherAttribute, System::Attribute)
KX_END()

KX_CLASS("AttributeTests.dll", "AttributeTests", "Tagged", Tagged, KavexObject)
    kx.ClassAttribute<SpecialTagAttribute>([](KavexObject* object) { static_cast<TagAttribute*>(object)->m_Value = 1; });
    // Without an initialiser the attribute is still built; only its class is of interest here.
    kx.ClassAttribute<OtherAttribute>();
    // Declared after SpecialTagAttribute, which also counts as a TagAttribute. This order decides
    // which of the two a Get for TagAttribute returns, so swapping them breaks the tests.
    kx.ClassAttribute<TagAttribute>([](KavexObject* object) { static_cast<TagAttribute*>(object)->m_Value = 3; });
    // The attribute line after a field or method belongs to the member registered just before it.
    // Moved below m_Plain, it would mark that field instead.
    KX_FIELD(m_Marked)
    kx.FieldAttribute<OtherAttribute>();
    KX_FIELD(m_Plain)
    KX_METHOD(Run)
    kx.MethodAttribute<TagAttribute>([](KavexObject* object) { static_cast<TagAttribute*>(object)->m_Value = 5; });
    KX_METHOD(Plain)
KX_END()

KX_CLASS("AttributeTests.dll", "AttributeTests", "Untagged", Untagged, KavexObject)
    KX_METHOD(Run)
KX_END()

namespace
{
ScriptingClassPtr Class(const char* name)
{
    return Scripting::GetClassFromName(KavexFindImage("AttributeTests.dll"), "AttributeTests", name);
}

// Gives -1 for null, a value no initialiser sets. The cast is unchecked, so pass only a
// TagAttribute or an object of a class derived from it.
int32_t TagValue(ScriptingObjectPtr object)
{
    return object ? static_cast<TagAttribute*>(object)->m_Value : -1;
}

class ScriptingAttributes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        // Taken at the start so that only the difference made by the test counts, not what was
        // alive before.
        m_LiveBefore = KavexCustomAttrsGetLiveCount();
    }
    // The caller owns each information it gets and must free it; one left over makes the count
    // higher by one and fails the test.
    void TearDown() override { EXPECT_EQ(KavexCustomAttrsGetLiveCount(), m_LiveBefore) << "an information was not freed"; }
    int32_t m_LiveBefore = 0;
};

TEST_F(ScriptingAttributes, MembersWithoutAttributesGiveNull)
{
    // A member without attributes gives null rather than an empty information, so there is nothing
    // to free here.
    EXPECT_EQ(Scripting::GetCustomAttributesOfClass(Class("Untagged")), nullptr);
    EXPECT_EQ(Scripting::GetCustomAttributesOfMethod(Scripting::GetMethod(Class("Untagged"), "Run")), nullptr);
    EXPECT_EQ(Scripting::GetCustomAttributesOfMethod(Scripting::GetMethod(Class("Tagged"), "Plain")), nullptr);
    EXPECT_EQ(Scripting::GetCustomAttributesOfField(Scripting::GetFieldFromName(Class("Tagged"), "m_Plain")), nullptr);
    EXPECT_EQ(Scripting::GetCustomAttributesOfClass(nullptr), nullptr);
    // A null information is accepted throughout: Has says false, Get and Construct give null, and
    // freeing it does nothing.
    EXPECT_FALSE(Scripting::CustomAttributesHas(nullptr, Class("TagAttribute")));
    EXPECT_EQ(Scripting::CustomAttributesGet(nullptr, Class("TagAttribute")), nullptr);
    EXPECT_EQ(Scripting::CustomAttributesConstruct(nullptr), nullptr);
    Scripting::FreeCustomAttributes(nullptr);
}

TEST_F(ScriptingAttributes, HasAndGetMatchTheClassAndItsSubclasses)
{
    ScriptingCustomAttrInfoPtr info = Scripting::GetCustomAttributesOfClass(Class("Tagged"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(KavexCustomAttrsGetLiveCount(), m_LiveBefore + 1);
    EXPECT_TRUE(Scripting::CustomAttributesHas(info, Class("TagAttribute")));
    EXPECT_TRUE(Scripting::CustomAttributesHas(info, Class("SpecialTagAttribute")));
    // Matches through the common base: all three attributes on Tagged derive from
    // System::Attribute.
    EXPECT_TRUE(Scripting::CustomAttributesHas(info, gKavexClassSlot<System::Attribute>));
    EXPECT_FALSE(Scripting::CustomAttributesHas(info, Class("Untagged")));
    EXPECT_FALSE(Scripting::CustomAttributesHas(info, nullptr));

    // The first declared match: the derived SpecialTag comes before Tag.
    ScriptingObjectPtr tag = Scripting::CustomAttributesGet(info, Class("TagAttribute"));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(Scripting::GetObjectClass(tag), Class("SpecialTagAttribute"));
    // 1 comes from the SpecialTagAttribute declaration; 3 would mean that the later TagAttribute
    // had been taken.
    EXPECT_EQ(TagValue(tag), 1);
    EXPECT_NE(Scripting::CustomAttributesGet(info, Class("TagAttribute")), tag) << "each Get builds a new instance";
    EXPECT_EQ(Scripting::GetObjectClass(Scripting::CustomAttributesGet(info, Class("OtherAttribute"))),
              Class("OtherAttribute"));
    EXPECT_EQ(Scripting::CustomAttributesGet(info, Class("Untagged")), nullptr);
    // Frees the information only after the last query on it. The EXPECT checks in between do not
    // leave the test, so this line is still reached when one of them fails.
    Scripting::FreeCustomAttributes(info);
}

TEST_F(ScriptingAttributes, ConstructBuildsANewArrayInDeclarationOrder)
{
    ScriptingCustomAttrInfoPtr info = Scripting::GetCustomAttributesOfClass(Class("Tagged"));
    ASSERT_NE(info, nullptr);
    ScriptingArrayPtr first = Scripting::CustomAttributesConstruct(info);
    ScriptingArrayPtr second = Scripting::CustomAttributesConstruct(info);
    // One element for each declaration, without any filter by class. The lengths are asserted
    // because the loop reads three elements from both arrays.
    ASSERT_EQ(Scripting::GetScriptingArrayLength(first), 3u);
    ASSERT_EQ(Scripting::GetScriptingArrayLength(second), 3u);
    EXPECT_NE(first, second);
    const char* const expected[] = {"SpecialTagAttribute", "OtherAttribute", "TagAttribute"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The elements are references of 8 bytes, so the element pointer is the address of a
        // reference and has to be read once to get the object.
        ScriptingObjectPtr element = *static_cast<ScriptingObjectPtr*>(Scripting::GetScriptingArrayElementPtr(first, i, 8));
        ScriptingObjectPtr again = *static_cast<ScriptingObjectPtr*>(Scripting::GetScriptingArrayElementPtr(second, i, 8));
        ASSERT_NE(element, nullptr);
        EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(element)), expected[i]);
        // The second call builds new attribute objects too, not just a new array around the same
        // ones.
        EXPECT_NE(element, again);
    }
    // Index 2 is the plain TagAttribute, and its 3 shows that the initialisers also run for
    // Construct.
    EXPECT_EQ(TagValue(*static_cast<ScriptingObjectPtr*>(Scripting::GetScriptingArrayElementPtr(first, 2, 8))), 3);
    Scripting::FreeCustomAttributes(info);
}

TEST_F(ScriptingAttributes, MethodAndFieldAttributesAndTheHasQueries)
{
    ScriptingMethodPtr run = Scripting::GetMethod(Class("Tagged"), "Run");
    ScriptingFieldPtr marked = Scripting::GetFieldFromName(Class("Tagged"), "m_Marked");
    ScriptingCustomAttrInfoPtr info = Scripting::GetCustomAttributesOfMethod(run);
    ASSERT_NE(info, nullptr);
    // 5 is the value set on the method; 1 or 3 would have come from the class.
    EXPECT_EQ(TagValue(Scripting::CustomAttributesGet(info, Class("TagAttribute"))), 5);
    EXPECT_FALSE(Scripting::CustomAttributesHas(info, Class("SpecialTagAttribute")))
        << "a base attribute does not match a query for its subclass";
    Scripting::FreeCustomAttributes(info);

    ScriptingCustomAttrInfoPtr fieldInfo = Scripting::GetCustomAttributesOfField(marked);
    ASSERT_NE(fieldInfo, nullptr);
    EXPECT_TRUE(Scripting::CustomAttributesHas(fieldInfo, Class("OtherAttribute")));
    Scripting::FreeCustomAttributes(fieldInfo);

    // These queries take the member itself and hand out no information, so nothing is freed after
    // them, and TearDown still expects the live count to be unchanged.
    EXPECT_TRUE(Scripting::ClassHasAttribute(Class("Tagged"), Class("TagAttribute")));
    EXPECT_FALSE(Scripting::ClassHasAttribute(Class("Untagged"), Class("TagAttribute")));
    EXPECT_TRUE(Scripting::MethodHasAttribute(run, Class("TagAttribute")));
    EXPECT_FALSE(Scripting::MethodHasAttribute(Scripting::GetMethod(Class("Tagged"), "Plain"), Class("TagAttribute")));
    // The field carries OtherAttribute, which matches here through its base class.
    EXPECT_TRUE(Scripting::FieldHasAttribute(marked, gKavexClassSlot<System::Attribute>));
    EXPECT_FALSE(Scripting::FieldHasAttribute(Scripting::GetFieldFromName(Class("Tagged"), "m_Plain"),
                                              Class("OtherAttribute")));
    EXPECT_FALSE(Scripting::ClassHasAttribute(nullptr, Class("TagAttribute")));
}

TEST_F(ScriptingAttributes, AnAttributeClassesOwnUsageIsReadable)
{
    ScriptingClassPtr usageClass =
        Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System", "AttributeUsageAttribute");
    ASSERT_NE(usageClass, nullptr);
    // The class queried is itself an attribute; what comes back is the usage declared on it, not
    // an instance of it.
    ScriptingCustomAttrInfoPtr info = Scripting::GetCustomAttributesOfClass(Class("TagAttribute"));
    ASSERT_NE(info, nullptr);
    ScriptingObjectPtr usage = Scripting::CustomAttributesGet(info, usageClass);
    ASSERT_NE(usage, nullptr);
    ScriptingFieldPtr target = Scripting::GetFieldFromName(usageClass, "m_attributeTarget");
    ScriptingFieldPtr allowMultiple = Scripting::GetFieldFromName(usageClass, "m_allowMultiple");
    ASSERT_NE(target, nullptr);
    ASSERT_NE(allowMultiple, nullptr);
    // The field offsets are added to the address of the object itself, so they include its header.
    // Reading this way tests the registered offsets as well as the values set by the initialiser.
    const char* bytes = reinterpret_cast<const char*>(usage);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(bytes + Scripting::GetFieldOffset(target)), kTagTargets);
    EXPECT_TRUE(*reinterpret_cast<const bool*>(bytes + Scripting::GetFieldOffset(allowMultiple)));
    Scripting::FreeCustomAttributes(info);
}
} // namespace
} // namespace AttributeTests
