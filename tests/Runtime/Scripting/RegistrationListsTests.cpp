// The generated registration lists: internal calls and classes.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Platform/Kavex/KavexMetadata.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/RegisterAllClasses.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
TEST(InternalCallListTest, HoldsTheBuildsCallsOnceEachWithDistinctFunctions)
{
    // The count is pinned, so adding or removing a row means updating the totals below as well.
    // Valid indices run from 0 to 844; the count itself and -1 must give null rather than read
    // outside the table.
    const int32_t count = GetInternalCallListCount();
    ASSERT_EQ(count, 845);
    EXPECT_STREQ(GetInternalCallListName(0), "Quarn.Collections.LowLevel.Unsafe.UnsafeUtility::Free");
    EXPECT_STREQ(GetInternalCallListName(1), "Quarn.Jobs.JobHandle::ScheduleBatchedJobs");
    EXPECT_STREQ(GetInternalCallListName(count - 1), "QuarnEngineInternal.Input.NativeInputSystem::set_hasDeviceDiscoveredCallback");
    EXPECT_EQ(GetInternalCallListName(count), nullptr);
    EXPECT_EQ(GetInternalCallListName(-1), nullptr);
    EXPECT_EQ(GetInternalCallListFunction(count), nullptr);

    // Sets drop duplicates, so their sizes equal the row count only if no name and no function
    // pointer occurs twice.
    std::set<std::string> names;
    std::set<const void*> functions;
    std::map<std::string, int> callsPerClass;
    int injected = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const std::string name = GetInternalCallListName(i);
        names.insert(name);
        functions.insert(GetInternalCallListFunction(i));
        const size_t separator = name.find("::");
        // This must stop the test: with no separator, substr would take the whole name and count
        // it as a class of its own.
        ASSERT_NE(separator, std::string::npos) << name;
        EXPECT_EQ(name.find('('), std::string::npos) << name; // no parameter lists
        ++callsPerClass[name.substr(0, separator)];
        // The suffix is nine characters long. The size check comes first because the subtraction
        // is unsigned and would wrap around for a shorter name; it also demands at least one
        // character before the suffix.
        if (name.size() > 9 && name.compare(name.size() - 9, 9, "_Injected") == 0)
            ++injected;
    }
    EXPECT_EQ(names.size(), 845u);
    EXPECT_EQ(functions.size(), 845u);
    // The size is checked before the lookups below, because operator[] on a map inserts a zero
    // entry for a missing class and would change it.
    EXPECT_EQ(callsPerClass.size(), 127u);
    EXPECT_EQ(injected, 141);
    EXPECT_EQ(callsPerClass["QuarnEngine.AndroidJNI"], 84);
    EXPECT_EQ(callsPerClass["QuarnEngine.Transform"], 22);
    // A nested class is joined to its outer class with a slash, and is counted apart from the
    // outer class.
    EXPECT_EQ(callsPerClass["QuarnEngine.ParticleSystem/MainModule"], 2);
    EXPECT_TRUE(names.count("QuarnEngine.ParticleSystem/MainModule::get_startDelayMultiplier_Injected"));
    EXPECT_TRUE(names.count("QuarnEngine.Transform::GetParent"));
}

// Every row of the list has its engine function now: none is left to the
// generated stub that raises MissingMethodException.
TEST(InternalCallListTest, NoRowIsLeftAStub)
{
    // The row's name goes into the message, so a failing run lists each stub instead of ending at
    // the first.
    for (int32_t index = 0; index < GetInternalCallListCount(); ++index)
        EXPECT_FALSE(IsInternalCallListStub(index)) << GetInternalCallListName(index);
}

TEST(ClassListTest, RowsPerModuleFirstAndLast)
{
    ASSERT_EQ(GetClassListCount(), 101);
    // The rows run from 0 to 100, so 101 is the first index past the end and must give null.
    EXPECT_EQ(GetClassListRow(101), nullptr);
    const ClassListRow* first = GetClassListRow(0);
    EXPECT_STREQ(first->moduleName, "Core");
    EXPECT_STREQ(first->className, "Camera");
    EXPECT_EQ(first->persistentTypeID, 20);
    const ClassListRow* last = GetClassListRow(100);
    EXPECT_STREQ(last->className, "LightProbes");
    EXPECT_EQ(last->persistentTypeID, 258);

    std::map<std::string, int> perModule;
    // Collects the persistent ids, so that the size check at the end proves that no two rows share
    // one.
    std::set<int32_t> ids;
    for (int32_t i = 0; i < GetClassListCount(); ++i)
    {
        ++perModule[GetClassListRow(i)->moduleName];
        ids.insert(GetClassListRow(i)->persistentTypeID);
    }
    // The module counts add up to the 101 rows: 58 + 15 + 9 + 2 + 8 + 3 + 2 + 3 + 1. Comparing
    // whole maps also catches a module that is missing, misspelled or new.
    const std::map<std::string, int> expected = {{"Core", 58},   {"Animation", 15},    {"Audio", 9},
                                                 {"ParticleSystem", 2}, {"Physics", 8}, {"Physics2D", 3},
                                                 {"TextRendering", 2},  {"UI", 3},      {"QuarnConnect", 1}};
    EXPECT_EQ(perModule, expected);
    EXPECT_EQ(ids.size(), 101u);
}

// Adds nothing to ObjectModelTest; it gives the tests that need that fixture's setup a suite name
// of their own.
class RegisterAllClassesTest : public ObjectModelTest
{
};

// Looks up each row in two places, the type registry and the records of classes that were not
// built. A row must be found in exactly one of them, as its built flag says.
TEST_F(RegisterAllClassesTest, BuiltRowsRegisterUnderTheirModuleAndOthersStayUnregistered)
{
    for (int32_t i = 0; i < GetClassListCount(); ++i)
    {
        const ClassListRow* row = GetClassListRow(i);
        const Type* registered = FindTypeByNameGlobal(row->className);
        const Type* record = FindNotBuiltClassRecord(row->className);
        if (row->built)
        {
            // A fatal check, because the lines after it dereference the pointer.
            ASSERT_NE(registered, nullptr) << row->className;
            EXPECT_EQ(registered->GetPersistentTypeID(), row->persistentTypeID) << row->className;
            EXPECT_STREQ(registered->GetModuleName(), row->moduleName) << row->className;
            EXPECT_EQ(record, nullptr) << row->className;
            continue;
        }
        // A row that is not built keeps its id and module in a separate record, but has no runtime
        // type index and cannot be found in the registry.
        EXPECT_EQ(registered, nullptr) << row->className;
        ASSERT_NE(record, nullptr) << row->className;
        EXPECT_EQ(record->GetPersistentTypeID(), row->persistentTypeID);
        EXPECT_STREQ(record->GetModuleName(), row->moduleName);
        EXPECT_EQ(record->GetRuntimeTypeIndex(), kRuntimeTypeIndexUnassigned);
        // Lookup by id has to fail as well as lookup by name, or a caller holding just the number
        // would be given a type for a class that is not there.
        EXPECT_EQ(FindTypeByClassIDGlobal(row->persistentTypeID), nullptr) << row->className;
    }
    EXPECT_EQ(FindNotBuiltClassRecord("AnimatorOverrideController"), nullptr);
    EXPECT_EQ(FindNotBuiltClassRecord(""), nullptr) << "the closing record has no name";
    EXPECT_EQ(FindNotBuiltClassRecord("Transform"), nullptr);
    EXPECT_STREQ(FindTypeByNameGlobal("KavexManager")->GetModuleName(), "Core");
}

TEST_F(RegisterAllClassesTest, NonObjectTypesComeFirstByClassID)
{
    // The rows need not be in id order, since each is looked up by its own number. Together they
    // cover the ids 100000 to 100011 without a gap.
    const struct
    {
        int32_t id;
        const char* name;
    } cases[] = {{100000, "int"},         {100001, "bool"},        {100002, "float"},
                 {100011, "void"},        {100010, "Polygon2D"},   {100005, "Vector3f"},
                 {100009, "AudioMixerLiveUpdateBool"}, {100008, "AudioMixerLiveUpdateFloat"},
                 {100004, "Collision"},   {100007, "Collision2D"}, {100003, "KavexObject"},
                 {100006, "RootMotionData"}};
    for (const auto& c : cases)
    {
        const Type* type = FindTypeByClassIDGlobal(c.id);
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_STREQ(type->GetName(), c.name);
        // Compares addresses, not contents: the id lookup and the name lookup must lead to the
        // same Type object.
        EXPECT_EQ(type, FindTypeByNameGlobal(c.name));
    }
}
} // namespace

namespace
{
// A field whose type is a class the runtime does not know is traced as an
// object reference, so a stored enum value or a native pointer would be taken
// for an object's address.
TEST(RegisteredImagesTest, EveryReferenceKindFieldNamesARegisteredClass)
{
    // Failures are gathered as image:class.field strings and compared at the end, so one run
    // reports every offending field.
    std::vector<std::string> unresolved;
    int32_t fields = 0;
    for (int32_t i = 0; i < KavexRegisteredImageCount(); ++i)
    {
        const KavexImage* image = KavexRegisteredImage(i);
        for (int32_t c = 0; c < KavexImageGetClassCount(image); ++c)
        {
            KavexClass* klass = KavexImageGetClass(image, c);
            // An open generic definition's fields name its parameters.
            if (KavexClassIsGeneric(klass))
                continue;
            // The iterator carries the position between calls and must start at null for each
            // class; the loop ends when the call returns null.
            void* iterator = nullptr;
            while (KavexField* field = KavexClassGetFields(klass, &iterator))
            {
                ++fields;
                const KavexType* type = KavexFieldGetType(field);
                const int32_t kind = KavexTypeGetKind(type);
                // Other kinds do not depend on a class lookup here. For these two a null class
                // means that the field's type is not registered.
                if ((kind == kKavexTypeClass || kind == kKavexTypeGenericInstance) && !KavexTypeGetClass(type))
                    unresolved.push_back(std::string(KavexImageGetName(image)) + ":" + KavexClassGetName(klass) + "." + KavexFieldGetName(field));
            }
        }
    }
    // Guards against an empty pass: if the walk found no images or classes, the unresolved list
    // would be empty too and the check below would succeed without testing anything.
    EXPECT_GT(fields, 1000);
    EXPECT_EQ(unresolved, std::vector<std::string>{});
}
} // namespace
