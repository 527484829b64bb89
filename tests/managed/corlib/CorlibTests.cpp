// The base class library: the classes the engine looks up, and the collections.
#include <gtest/gtest.h>
#include <cstddef>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibText.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
// Exercises the managed base library from native code, first by looking classes up by namespace
// and name, then by running List, Guid and Dictionary. Find wraps the lookup in the corlib image,
// while the collection tests take the instantiated class from gKavexClassSlot. Some calls go
// through InvokeMethod, which takes an array of argument pointers and hands a managed exception
// back through an out parameter; others call the C++ method on the typed object directly. Internal
// fields such as m_Items and m_Keys are read as well, so the tests pin the storage layout and not
// just the results. Forced collections sit between filling and checking, to show that the contents
// survive them.
class Corlib : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs its lookups without
    // a domain.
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
    // EXPECT with the streamed name lets one run list every class that is missing, instead of
    // stopping at the first.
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
    // ValueType is the base class of value types but is itself a reference class, so the answer
    // differs from that for Int32 above.
    EXPECT_FALSE(Scripting::ClassIsValueType(Find("System", "ValueType")));
    EXPECT_TRUE(Scripting::ClassHasParent(Find("System", "MissingMethodException"), Find("System", "Exception")));
    EXPECT_STREQ(Scripting::GetClassAssemblyName(Find("System", "Object")), "mscorlib");

    ScriptingClassPtr usage = Find("System", "AttributeUsageAttribute");
    // The fields are found by these exact strings, so renaming one in the attribute class fails
    // here.
    for (const char* field : {"m_attributeTarget", "m_inherited", "m_allowMultiple"})
        EXPECT_NE(Scripting::GetFieldFromName(usage, field), nullptr) << field;
}

TEST_F(Corlib, ListKeepsItemsSizeAndVersion)
{
    using IntList = System::Collections::Generic::List<int32_t>;
    // The suffix `1 in the metadata name gives the number of type parameters. This is the open
    // definition; objects are created from the instantiated class taken from the slot below.
    ScriptingClassPtr definition = Find("System.Collections.Generic", "List`1");
    ASSERT_NE(definition, nullptr);
    EXPECT_TRUE(Scripting::ClassIsGeneric(definition));
    ScriptingClassPtr listClass = gKavexClassSlot<IntList>;
    ASSERT_NE(listClass, nullptr);
    EXPECT_TRUE(Scripting::ClassIsInflated(listClass));
    EXPECT_EQ(Scripting::GetTypeKind(Scripting::GetClassType(listClass)), 0x15);
    // The three offsets fix the field order: the 8-byte array reference fills bytes 16 to 23, then
    // the two 4-byte integers follow at 24 and 28. Adding or moving a field ahead of them breaks
    // these checks.
    EXPECT_EQ(Scripting::GetFieldOffset(Scripting::GetFieldFromName(listClass, "m_Items")), 16);
    EXPECT_EQ(Scripting::GetFieldOffset(Scripting::GetFieldFromName(listClass, "m_Size")), 24);
    EXPECT_EQ(Scripting::GetFieldOffset(Scripting::GetFieldFromName(listClass, "m_Version")), 28);

    ScriptingObjectPtr list = Scripting::NewObject(listClass);
    ScriptingExceptionPtr exception = nullptr;
    for (int32_t value = 0; value < 10; ++value)
    {
        // A value type argument is passed as a pointer to the value, whereas a reference such as a
        // string is passed as the reference itself, as the Guid test does.
        void* arguments[] = {&value};
        Scripting::InvokeMethod(Scripting::GetMethod(listClass, "Add"), list, arguments, 1, &exception, 0);
        ASSERT_EQ(exception, nullptr);
    }
    // Collecting here checks that the list keeps its backing array alive: the elements read
    // further down must still be the ones that were added.
    Scripting::GarbageCollect(0);
    IntList* typed = static_cast<IntList*>(list);
    EXPECT_EQ(typed->m_Size, 10);
    // Each Add raises the version by one, so ten adds give 10, and the RemoveAt below makes it 11.
    EXPECT_EQ(typed->m_Version, 10);
    int32_t index = 7;
    void* indexArgument[] = {&index};
    ScriptingObjectPtr item = Scripting::InvokeMethod(Scripting::GetMethod(listClass, "get_Item"), list, indexArgument, 1, &exception, 0);
    EXPECT_EQ(*static_cast<int32_t*>(Scripting::UnboxObject(item)), 7);
    // Index 10 equals m_Size and is the first one out of range. The bound is the number of items,
    // not the length of the backing array.
    index = 10;
    Scripting::InvokeMethod(Scripting::GetMethod(listClass, "get_Item"), list, indexArgument, 1, &exception, 0);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(exception)), "ArgumentOutOfRangeException");

    // RemoveAt closes the gap and leaves the freed slot empty.
    exception = nullptr;
    index = 2;
    Scripting::InvokeMethod(Scripting::GetMethod(listClass, "RemoveAt"), list, indexArgument, 1, &exception, 0);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(typed->m_Size, 9);
    EXPECT_EQ(typed->m_Version, 11);
    // Before the removal each slot held its own index. Taking out index 2 moves 3 into slot 2 and
    // so on up to 9 into slot 8, and slot 9 is reset to 0. In a list of references, a slot left
    // filled would keep its object reachable.
    EXPECT_EQ((*typed->m_Items)[2], 3);
    EXPECT_EQ((*typed->m_Items)[8], 9);
    EXPECT_EQ((*typed->m_Items)[9], 0);
    // With nine items left, index 9 is now just past the end although the backing array still has
    // that slot. The refused call must leave the size as it was.
    index = 9;
    Scripting::InvokeMethod(Scripting::GetMethod(listClass, "RemoveAt"), list, indexArgument, 1, &exception, 0);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(typed->m_Size, 9);
}

TEST_F(Corlib, AListWithEmptyStorageGrowsOnItsFirstAdd)
{
    using IntList = System::Collections::Generic::List<int32_t>;
    auto* list = static_cast<IntList*>(Scripting::NewObject(gKavexClassSlot<IntList>));
    // The engine's fill of a result list that finds nothing leaves an empty array.
    KavexGCWriteBarrier(&list->m_Items, KavexArrayNew(System::Collections::Generic::ElementClassOf<int32_t>(), 0));
    // Growth by doubling alone would stay at 0 here, since twice 0 is 0, so an array of length 0
    // needs a minimum size before the item can be stored.
    list->Add(5);
    // Only a lower bound is checked, which leaves the list free to choose its first capacity.
    ASSERT_GE(list->m_Items->Length(), 1u);
    EXPECT_EQ(list->m_Size, 1);
    EXPECT_EQ(list->get_Item(0), 5);
}

TEST_F(Corlib, GuidsParseTheirOwnTextForm)
{
    ScriptingClassPtr guidClass = Find("System", "Guid");
    ScriptingMethodPtr parse = Scripting::GetMethod(guidClass, "Parse");
    ASSERT_NE(parse, nullptr);
    // Parses through the managed method and reports both outcomes: the Guid is returned, and the
    // exception's class name, or an empty string when there was none, goes to exceptionClass.
    // Parse is static, hence the null instance.
    auto parsed = [&](const char* text, std::string* exceptionClass) {
        void* arguments[] = {text ? Scripting::NewString(text) : nullptr};
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = Scripting::InvokeMethod(parse, nullptr, arguments, 1, &exception, 0);
        *exceptionClass = exception ? Scripting::GetClassName(Scripting::GetObjectClass(exception)) : "";
        // Zeroed first, because a failed parse has no boxed result to copy from and the Guid is
        // returned regardless.
        System::Guid guid{};
        if (result)
            memcpy(&guid, Scripting::UnboxObject(result), sizeof(guid));
        return guid;
    };
    std::string exceptionClass;
    // The last group mixes upper and lower case, so both must be accepted; formatting gives lower
    // case back.
    const System::Guid guid = parsed("00112233-4455-6677-8899-AABBccddeeff", &exceptionClass);
    EXPECT_EQ(exceptionClass, "");
    // The bytes follow the order of the text, with no swapping inside a group: 00112233 gives
    // 0x00, 0x11, 0x22, 0x33. Byte 10 is 10 * 0x11 = 0xAA, and the last one, 15 * 0x11 = 0xFF,
    // still fits a byte.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(guid.m_Bytes[i], uint8_t(i * 0x11)) << i;
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(CorlibGuidToString(guid)), "00112233-4455-6677-8899-aabbccddeeff");
    // In turn: no text, a last group one digit short, a wrong separator, a digit that is not
    // hexadecimal, and one digit too many.
    for (const char* malformed : {"", "00112233-4455-6677-8899-aabbccddeef", "00112233+4455-6677-8899-aabbccddeeff",
                                  "0011223g-4455-6677-8899-aabbccddeeff", "00112233-4455-6677-8899-aabbccddeeff0"})
    {
        parsed(malformed, &exceptionClass);
        EXPECT_EQ(exceptionClass, "FormatException") << malformed;
    }
    // A null string is told apart from malformed text by its own exception class.
    parsed(nullptr, &exceptionClass);
    EXPECT_EQ(exceptionClass, "ArgumentNullException");
}

TEST_F(Corlib, DictionaryLooksUpStringsByText)
{
    using Map = System::Collections::Generic::Dictionary<KavexString*, KavexObject*>;
    Map* map = static_cast<Map*>(Scripting::NewObject(gKavexClassSlot<Map>));
    ASSERT_NE(map, nullptr);
    KavexObject* value = reinterpret_cast<KavexObject*>(Scripting::NewString("value"));
    // Adding, finding and removing each pass a newly made string, so they meet only if the map
    // hashes and compares the characters and not the reference.
    map->Add(Scripting::NewString("key"), value);
    // No local here names the key string, so it lives through this collection only if the map
    // keeps it reachable.
    Scripting::GarbageCollect(0);
    KavexObject* found = nullptr;
    EXPECT_TRUE(map->TryGetValue(Scripting::NewString("key"), KavexOut<KavexObject*>{&found}));
    EXPECT_EQ(found, value);
    EXPECT_FALSE(map->ContainsKey(Scripting::NewString("other")));
    EXPECT_TRUE(map->Remove(Scripting::NewString("key")));
    EXPECT_EQ(map->get_Count(), 0);
}

// Random adds, sets, removals and clears over few keys, so that probe runs
// cluster and wrap, against a model of the entry order callers iterate: in
// order of addition, a removed entry's place taken by the last one.
TEST_F(Corlib, DictionaryKeepsItsEntryOrderAndFindsEveryKeyThroughAddsRemovesAndClears)
{
    using Map = System::Collections::Generic::Dictionary<int32_t, int32_t>;
    Map* map = static_cast<Map*>(Scripting::NewObject(gKavexClassSlot<Map>));
    ASSERT_NE(map, nullptr);
    std::vector<std::pair<int32_t, int32_t>> model;
    // The fixed seed makes the sequence repeatable, so a step number printed by a failure leads
    // back to the same state.
    std::mt19937 random(11);
    for (int step = 0; step < 4000; ++step)
    {
        const int32_t key = int32_t(random() % 48) * 16; // aligned keys, as addresses are
        const int32_t operation = int32_t(random() % 100);
        auto found = std::find_if(model.begin(), model.end(), [key](const auto& entry) { return entry.first == key; });
        // Out of 100 values, 0 to 54 set a key, 55 to 98 remove one and 99 clears. Sets slightly
        // outnumber removals, and the rare clears let the map fill up in between.
        if (operation < 55)
        {
            // Setting a key that is present overwrites its value and leaves its position alone,
            // which is why the model assigns in place.
            map->set_Item(key, step);
            if (found == model.end())
                model.emplace_back(key, step);
            else
                found->second = step;
        }
        else if (operation < 99)
        {
            EXPECT_EQ(map->Remove(key), found != model.end()) << step;
            // Removing B from A, B, C, D gives A, D, C. If the removed entry is the last one, it
            // is copied onto itself and then dropped.
            if (found != model.end())
            {
                *found = model.back();
                model.pop_back();
            }
        }
        else
        {
            map->Clear();
            model.clear();
        }
        // Fatal from here on, since once map and model differ, the later steps would only repeat
        // the failure.
        ASSERT_EQ(map->get_Count(), int32_t(model.size())) << step;
        for (size_t i = 0; i < model.size(); ++i)
        {
            // Keys and values are parallel arrays with the live entries packed from index 0 and no
            // gaps, so position i in both belongs to the same entry.
            ASSERT_EQ((*map->m_Keys)[i], model[i].first) << step;
            ASSERT_EQ((*map->m_Values)[i], model[i].second) << step;
        }
        // Asks for all 48 possible keys, 0 to 752, and not just the stored ones. A removal that
        // broke a probe run would hide a key that is present, and a stale slot would report one
        // that is gone.
        for (int32_t probe = 0; probe < 48 * 16; probe += 16)
        {
            const bool present = std::any_of(model.begin(), model.end(), [probe](const auto& entry) { return entry.first == probe; });
            ASSERT_EQ(map->ContainsKey(probe), present) << step << " " << probe;
        }
    }
}

TEST_F(Corlib, DictionaryOfObjectsFindsKeysByIdentityAndANullKey)
{
    using Map = System::Collections::Generic::Dictionary<KavexObject*, int32_t>;
    Map* map = static_cast<Map*>(Scripting::NewObject(gKavexClassSlot<Map>));
    ASSERT_NE(map, nullptr);
    KavexObject* first = reinterpret_cast<KavexObject*>(Scripting::NewString("same"));
    KavexObject* second = reinterpret_cast<KavexObject*>(Scripting::NewString("same"));
    map->Add(first, 1);
    // Null is a usable key in this map, and its value 0 must be told apart from a key that is
    // absent.
    map->Add(nullptr, 0);
    EXPECT_FALSE(map->ContainsKey(second)) << "by identity, not text";
    map->Add(second, 2);
    Scripting::GarbageCollect(0);
    int32_t value = -1;
    EXPECT_TRUE(map->TryGetValue(second, KavexOut<int32_t>{&value}));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(map->TryGetValue(nullptr, KavexOut<int32_t>{&value}));
    EXPECT_EQ(value, 0);
    // The entry order was first, null, second, so by the rule of the test above, removing first
    // moves second into its place. It must still be found there, and two entries remain.
    EXPECT_TRUE(map->Remove(first));
    EXPECT_EQ(map->get_Item(second), 2);
    EXPECT_EQ(map->get_Count(), 2);
}
} // namespace
