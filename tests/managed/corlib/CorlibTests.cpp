// The base class library: the classes the engine looks up, and the collections.
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include "managed/corlib/CorlibCollections.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
class Corlib : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureKavexTestDomain(), nullptr); }
    static ScriptingClassPtr Find(const char* nameSpace, const char* name)
    {
        return Scripting::GetClassFromName(Scripting::GetCorlibImage(), nameSpace, name);
    }
};

TEST_F(Corlib, CommonClassesAreRegistered)
{
    const char* system[] = {"Enum", "Object", "Type", "ValueType", "Attribute", "IntPtr", "UInt16", "UInt32", "UInt64",
                            "Int16", "Int32", "Int64", "Boolean", "MulticastDelegate", "AttributeUsageAttribute",
                            "DateTime", "SByte", "Byte", "Char", "String", "Single", "Double", "Exception",
                            "ArgumentException", "ArgumentNullException", "NullReferenceException",
                            "InvalidOperationException", "IndexOutOfRangeException", "MissingMethodException",
                            "IDisposable"};
    for (const char* name : system)
        EXPECT_NE(Find("System", name), nullptr) << name;
    for (const char* name : {"IEnumerator", "Hashtable", "ArrayList", "IList", "IDictionary"})
        EXPECT_NE(Find("System.Collections", name), nullptr) << name;
    EXPECT_NE(Find("System.Runtime.CompilerServices", "FixedBufferAttribute"), nullptr);
    EXPECT_NE(Scripting::GetArrayClass(Find("System", "Single"), 1), nullptr);
    ScriptingClassPtr enumerator = Find("System.Collections", "IEnumerator");
    EXPECT_NE(Scripting::GetMethod(enumerator, "MoveNext"), nullptr);
    EXPECT_NE(Scripting::GetMethod(enumerator, "get_Current"), nullptr);
    EXPECT_NE(Scripting::GetMethod(Find("System", "IDisposable"), "Dispose"), nullptr);
    EXPECT_TRUE(Scripting::ClassIsValueType(Find("System", "Int32")));
    EXPECT_FALSE(Scripting::ClassIsValueType(Find("System", "ValueType")));
    EXPECT_TRUE(Scripting::ClassHasParent(Find("System", "MissingMethodException"), Find("System", "Exception")));
    EXPECT_STREQ(Scripting::GetClassAssemblyName(Find("System", "Object")), "mscorlib");

    ScriptingClassPtr usage = Find("System", "AttributeUsageAttribute");
    for (const char* field : {"m_attributeTarget", "m_inherited", "m_allowMultiple"})
        EXPECT_NE(Scripting::GetFieldFromName(usage, field), nullptr) << field;
}

TEST_F(Corlib, ListKeepsItemsSizeAndVersion)
{
    using IntList = System::Collections::Generic::List<int32_t>;
    ScriptingClassPtr definition = Find("System.Collections.Generic", "List`1");
    ASSERT_NE(definition, nullptr);
    EXPECT_TRUE(Scripting::ClassIsGeneric(definition));
    ScriptingClassPtr listClass = gKavexClassSlot<IntList>;
    ASSERT_NE(listClass, nullptr);
    EXPECT_TRUE(Scripting::ClassIsInflated(listClass));
    EXPECT_EQ(Scripting::GetTypeKind(Scripting::GetClassType(listClass)), 0x15);
    EXPECT_EQ(Scripting::GetFieldOffset(Scripting::GetFieldFromName(listClass, "m_Items")), 16);
    EXPECT_EQ(Scripting::GetFieldOffset(Scripting::GetFieldFromName(listClass, "m_Size")), 24);
    EXPECT_EQ(Scripting::GetFieldOffset(Scripting::GetFieldFromName(listClass, "m_Version")), 28);

    ScriptingObjectPtr list = Scripting::NewObject(listClass);
    ScriptingExceptionPtr exception = nullptr;
    for (int32_t value = 0; value < 10; ++value)
    {
        void* arguments[] = {&value};
        Scripting::InvokeMethod(Scripting::GetMethod(listClass, "Add"), list, arguments, 1, &exception, 0);
        ASSERT_EQ(exception, nullptr);
    }
    Scripting::GarbageCollect(0);
    IntList* typed = static_cast<IntList*>(list);
    EXPECT_EQ(typed->m_Size, 10);
    EXPECT_EQ(typed->m_Version, 10);
    int32_t index = 7;
    void* indexArgument[] = {&index};
    ScriptingObjectPtr item = Scripting::InvokeMethod(Scripting::GetMethod(listClass, "get_Item"), list, indexArgument, 1, &exception, 0);
    EXPECT_EQ(*static_cast<int32_t*>(Scripting::UnboxObject(item)), 7);
    index = 10;
    Scripting::InvokeMethod(Scripting::GetMethod(listClass, "get_Item"), list, indexArgument, 1, &exception, 0);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(exception)), "ArgumentOutOfRangeException");
}

TEST_F(Corlib, DictionaryLooksUpStringsByText)
{
    using Map = System::Collections::Generic::Dictionary<KavexString*, KavexObject*>;
    Map* map = static_cast<Map*>(Scripting::NewObject(gKavexClassSlot<Map>));
    ASSERT_NE(map, nullptr);
    KavexObject* value = reinterpret_cast<KavexObject*>(Scripting::NewString("value"));
    map->Add(Scripting::NewString("key"), value);
    Scripting::GarbageCollect(0);
    KavexObject* found = nullptr;
    EXPECT_TRUE(map->TryGetValue(Scripting::NewString("key"), KavexOut<KavexObject*>{&found}));
    EXPECT_EQ(found, value);
    EXPECT_FALSE(map->ContainsKey(Scripting::NewString("other")));
    EXPECT_TRUE(map->Remove(Scripting::NewString("key")));
    EXPECT_EQ(map->get_Count(), 0);
}
} // namespace
