// What script-field serialization asks about generic collections and enum fields.
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingCollections.h"
#include "managed/corlib/CorlibCollections.h"
#include "tests/Runtime/Scripting/ScriptingServicesTestFixture.h"

namespace
{
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

class ScriptingCollectionsTest : public ScriptingServicesTest {};

TEST_F(ScriptingCollectionsTest, ListAndDictionaryAreRecognisedByNameInTheBaseClassLibrary)
{
    // Each instantiation has a class slot of its own, so a list of integers and a list of objects
    // are two different classes that must both be recognised.
    ScriptingClassPtr intList = gKavexClassSlot<List<int32_t>>;
    ScriptingClassPtr objectList = gKavexClassSlot<List<KavexObject*>>;
    ScriptingClassPtr dictionary = gKavexClassSlot<Dictionary<int32_t, int32_t>>;
    ScriptingClassPtr arrayList = Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System.Collections", "ArrayList");
    ScriptingClassPtr script = Class("Pinged");
    // Checked up front because the table below has a null row that expects false; a null here
    // would otherwise blur with that case.
    ASSERT_NE(intList, nullptr);
    ASSERT_NE(dictionary, nullptr);

    struct Case
    {
        ScriptingClassPtr klass;
        bool list;
        bool dictionary;
    };
    // ArrayList comes from the same library image as the generic collections, so belonging to that
    // image is not enough to match. The last row shows that the three queries accept a null class.
    const Case cases[] = {
        {intList, true, false}, {objectList, true, false}, {dictionary, false, true},
        {arrayList, false, false}, {script, false, false}, {nullptr, false, false},
    };
    for (const Case& testCase : cases)
    {
        EXPECT_EQ(Scripting::IsGenericListClass(testCase.klass), testCase.list);
        EXPECT_EQ(Scripting::IsGenericDictionaryClass(testCase.klass), testCase.dictionary);
        ScriptingFieldPtr items = Scripting::GetListItemsField(testCase.klass);
        // The items field must exist for lists and for nothing else in the table, dictionaries
        // included.
        EXPECT_EQ(items != nullptr, testCase.list);
        if (items)
        {
            EXPECT_STREQ(Scripting::GetFieldName(items), "m_Items");
        }
    }
}

TEST_F(ScriptingCollectionsTest, TheUnsupportedEnumTextNamesUnderlyingTypeFieldAndClass)
{
    // The field's enum is stored as Int64, which is the type name the message has to report.
    ScriptingFieldPtr field = Scripting::GetFieldFromName(Class("WithWideEnum"), "m_Mode");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Scripting::FormatUnsupportedEnumTypeMessage(field),
              core::string("Unsupported enum type 'Int64' used for field 'm_Mode' in class 'WithWideEnum'"));
    // A null field yields empty text, so a caller need not test for null before formatting.
    EXPECT_TRUE(Scripting::FormatUnsupportedEnumTypeMessage(nullptr).empty());
}
} // namespace
