// The shared marshalling forms of native bodies, one case per form.
#include <gtest/gtest.h>
#include <cstddef>
#include <functional>
#include <string>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/InternalCallRows.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace MarshallingTests
{
// Names the image that the Colour class below is registered under, so the test type stays apart
// from the engine's own images.
inline constexpr const char kImage[] = "ScriptingMarshallingTests.dll";

// A 16-byte element, as colours are.
struct Colour
{
    float r;
    float g;
    float b;
    float a;
};

// A by-reference block with object fields, and its native twin.
struct ManagedBlock
{
    int32_t count;
    QuarnEngine::Object* first;
    float weight;
    QuarnEngine::Object* second;
};
// Repeats the managed block field by field, with each object reference retyped as a native
// pointer. Count and weight have the same type in both, so just the two pointers need translating.
struct NativeBlock
{
    int32_t count;
    GameObject* first;
    float weight;
    GameObject* second;
};
// Catches a field added to one block and forgotten in the other. It compares total size alone, so
// two swapped fields of equal size would still pass.
static_assert(sizeof(ManagedBlock) == sizeof(NativeBlock));
// Byte offsets of the fields that hold objects, passed to the twin so it knows which ones to
// translate. With 8-byte pointers they are 8 and 24, because padding follows each 4-byte field. A
// new object field in the blocks needs an entry here too.
constexpr size_t kBlockObjectFields[] = {offsetof(NativeBlock, first), offsetof(NativeBlock, second)};

using ObjectList = System::Collections::Generic::List<KavexObject*>;
using IntList = System::Collections::Generic::List<int32_t>;

// The row of the engine's list, registered before the domain starts.
void RegisterExtractArrayRow(void*)
{
    const char* name = "QuarnEngine.NoAllocHelpers::ExtractArrayFromList";
    // One name serves both the lookup and the registration, so it must match the row's spelling
    // exactly.
    RegisterInternalCall(name, GetInternalCallListFunction(FindInternalCallRow(name)));
}
// No test calls the registration by hand. This global passes it on during static initialization,
// ahead of any fixture's SetUp.
StaticInitCleanupEntry gExtractArrayRowStaticInit(&RegisterExtractArrayRow, nullptr, 10);
} // namespace MarshallingTests

// Gives Colour a managed class, so that gKavexClassSlot<Colour> can be the element class of the
// arrays below. With System::ValueType as its base, the elements lie inline in the array, which is
// what lets a native view read them as plain structs.
KX_CLASS(MarshallingTests::kImage, "MarshallingTests", "Colour", MarshallingTests::Colour, System::ValueType)
    KX_FIELD(r)
    KX_FIELD(g)
    KX_FIELD(b)
    KX_FIELD(a)
KX_END()

namespace MarshallingTests
{
namespace
{
// Brings up the domain, the object model and the scripting manager, and keeps three registered
// GameObjects for the cases to share. The static helpers build managed arrays and lists directly,
// without going through the conversions under test.
class ScriptingMarshallingTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no case runs without a domain.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
        // The loop variable is a reference to the pointer, so the member array itself is filled.
        // The objects come after the manager has started, since Wrapper() needs it to hand out a
        // managed object.
        for (GameObject*& object : m_Objects)
            object = NewRegisteredObject<GameObject>();
    }

    static ScriptingClassPtr CoreClass(const char* name)
    {
        return Scripting::GetClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", name);
    }
    // Builds an array whose length equals the number of elements given. A null element keeps its
    // slot, so the cases can place gaps where they want them.
    static ScriptingArrayPtr NewObjectArray(std::initializer_list<ScriptingObjectPtr> elements)
    {
        ScriptingArrayPtr array = Scripting::NewScriptingArray(CoreClass("Object"), sizeof(void*), uint32_t(elements.size()));
        uint32_t i = 0;
        for (ScriptingObjectPtr element : elements)
            Scripting::SetScriptingArrayObjectElement(array, i++, element);
        return array;
    }
    // Reads the slot straight from the array's storage. The index is used as given, so callers
    // stay below the array's size.
    static ScriptingObjectPtr ElementAt(ScriptingArrayPtr array, size_t index)
    {
        return Scripting::GetScriptingArrayStart<ScriptingObjectPtr>(array)[index];
    }
    // Makes a list whose backing array has the given capacity, with every slot set to fill. It
    // sets neither m_Size nor m_Version, so a capacity of 10 does not mean ten elements until the
    // case sets m_Size itself.
    static ObjectList* NewList(uint32_t capacity, ScriptingObjectPtr fill)
    {
        auto* list = reinterpret_cast<ObjectList*>(Scripting::NewObject(gKavexClassSlot<ObjectList>));
        list->m_Items = reinterpret_cast<KavexArrayOf<KavexObject*>*>(
            Scripting::NewScriptingArray(GetCommonScriptingClasses()->systemObject, sizeof(void*), capacity));
        // Slots beyond the list's size are filled as well, so a case can tell afterwards which
        // ones a call left alone.
        for (uint32_t i = 0; i < capacity; ++i)
            Scripting::SetScriptingArrayObjectElement(reinterpret_cast<ScriptingArrayPtr>(list->m_Items), i, fill);
        return list;
    }
    // Repeated calls for one index return the same managed object, which is why the cases can
    // compare wrappers by pointer. The index must be 0 to 2.
    ScriptingObjectPtr Wrapper(int index) const { return Scripting::ScriptingWrapperFor(m_Objects[index]); }

    GameObject* m_Objects[3] = {};
};

// Runs a table of independent cases in one fixture. Each lambda captures by reference and runs
// before the function returns, so it can use the fixture's objects directly.
TEST_F(ScriptingMarshallingTest, EachFormCrossesAsTheBindingsExpect)
{
    const struct
    {
        const char* form;
        // The return type has to be void, because the ASSERT macros leave the lambda with a plain
        // return.
        std::function<void()> check;
    } cases[] = {
        {"managed object array into native pointers, sized once",
         [&] {
             GameObject* destroyed = NewRegisteredObject<GameObject>();
             // The wrapper must be fetched before the object is destroyed. What remains is a live
             // managed object with no native one behind it.
             ScriptingObjectPtr stale = Scripting::ScriptingWrapperFor(destroyed);
             DestroySingleObject(destroyed);
             dynamic_array<GameObject*> natives(kMemTempAlloc);
             Scripting::ManagedObjectArrayToNative(NewObjectArray({Wrapper(0), nullptr, stale, Wrapper(2)}), natives);
             ASSERT_EQ(natives.size(), 4u);
             // A capacity equal to the size shows that the storage was reserved once for the
             // array's length instead of growing element by element.
             EXPECT_EQ(natives.capacity(), 4u);
             EXPECT_EQ(natives[0], m_Objects[0]);
             // The null element and the stale wrapper both become null and keep their places.
             // Nothing is compacted, so m_Objects[2] still arrives at index 3.
             EXPECT_EQ(natives[1], nullptr);
             EXPECT_EQ(natives[2], nullptr);
             EXPECT_EQ(natives[3], m_Objects[2]);
             // The vector still holds four entries here, so this shows that a null array clears
             // earlier contents and does not leave them standing.
             Scripting::ManagedObjectArrayToNative(nullptr, natives);
             EXPECT_TRUE(natives.empty());
         }},
        {"engine list into a given managed array",
         [&] {
             // The string is just a marker, compared by address to see which slots were written.
             ScriptingObjectPtr junk = Scripting::NewString("junk");
             ScriptingArrayPtr longer = NewObjectArray({junk, junk, junk, junk, junk});
             GameObject* const natives[] = {m_Objects[0], nullptr, m_Objects[2]};
             // Three natives go into five slots. Slots 0 to 2 are overwritten, with the null
             // replacing the marker in slot 1, while slots 3 and 4 keep theirs.
             Scripting::NativeObjectsToManagedArray(natives, 3, longer);
             EXPECT_EQ(ElementAt(longer, 0), Wrapper(0));
             EXPECT_EQ(ElementAt(longer, 1), nullptr);
             EXPECT_EQ(ElementAt(longer, 2), Wrapper(2));
             EXPECT_EQ(ElementAt(longer, 3), junk);
             EXPECT_EQ(ElementAt(longer, 4), junk);
             ScriptingArrayPtr shorter = NewObjectArray({junk});
             Scripting::NativeObjectsToManagedArray(natives, 3, shorter);
             EXPECT_EQ(ElementAt(shorter, 0), Wrapper(0)) << "only what fits is written";
         }},
        {"engine list into a new array of the named element class",
         [&] {
             ScriptingArrayPtr array = Scripting::NativeObjectsToNewManagedArray(CoreClass("GameObject"), m_Objects, 3);
             ASSERT_EQ(Scripting::GetScriptingArraySize(array), 3u);
             // Compares the array's own class with the one-dimensional GameObject array class, so
             // an array of the root Object class would fail even with the right elements.
             EXPECT_EQ(Scripting::GetObjectClass(reinterpret_cast<ScriptingObjectPtr>(array)),
                       Scripting::GetArrayClass(CoreClass("GameObject"), 1));
             for (size_t i = 0; i < 3; ++i)
                 EXPECT_EQ(ElementAt(array, i), Wrapper(int(i)));
         }},
        {"value-type and byte arrays viewed in place",
         [&] {
             ScriptingArrayPtr colours = Scripting::NewScriptingArray(gKavexClassSlot<Colour>, sizeof(Colour), 3);
             // Written through the array before the view exists, so reading 0.25 through the view
             // later shows that both use the same storage.
             Scripting::GetScriptingArrayStart<Colour>(colours)[2] = Colour{0.5f, 0.25f, 1.0f, 1.0f};
             {
                 dynamic_array<Colour> view = Scripting::ManagedArrayView<Colour>(colours);
                 ASSERT_EQ(view.size(), 3u);
                 EXPECT_EQ(view.data(), Scripting::GetScriptingArrayStart<Colour>(colours)) << "no copy";
                 EXPECT_FALSE(view.owns_data());
                 EXPECT_EQ(view[2].g, 0.25f);
             } // ending the view frees nothing of the array
             EXPECT_EQ(Scripting::GetScriptingArrayStart<Colour>(colours)[2].g, 0.25f);
             ScriptingArrayPtr bytes = Scripting::NewScriptingArray(GetCommonScriptingClasses()->byteClass, 1, 7);
             EXPECT_EQ(Scripting::ManagedArrayView<uint8_t>(bytes).size(), 7u);
             EXPECT_TRUE(Scripting::ManagedArrayView<uint8_t>(nullptr).empty());
             EXPECT_TRUE(Scripting::ManagedArrayView<Colour>(
                             Scripting::NewScriptingArray(gKavexClassSlot<Colour>, sizeof(Colour), 0)).empty());
             // Seven one-byte elements are not reinterpreted as 16-byte colours. The size mismatch
             // gives an empty view, just as a null or zero-length array does.
             EXPECT_TRUE(Scripting::ManagedArrayView<Colour>(bytes).empty()) << "elements of another size";
         }},
        {"engine int32 array into a new System.Int32[]",
         [&] {
             const int32_t values[] = {7, -1, 2147483647};
             ScriptingExceptionPtr exception = nullptr;
             ScriptingArrayPtr array = Scripting::NewInt32ArrayFrom(values, 3, &exception);
             ASSERT_NE(array, nullptr);
             EXPECT_EQ(Scripting::GetObjectClass(reinterpret_cast<ScriptingObjectPtr>(array)),
                       Scripting::GetArrayClass(GetCommonScriptingClasses()->int32, 1));
             ASSERT_EQ(Scripting::GetScriptingArraySize(array), 3u);
             EXPECT_EQ(Scripting::GetScriptingArrayStart<int32_t>(array)[2], 2147483647);
             // A null element class is refused with a null result and an exception, although the
             // values and the count are valid.
             EXPECT_EQ(Scripting::NewValueArrayFrom(nullptr, values, 3, sizeof(int32_t), &exception), nullptr);
             ASSERT_NE(exception, nullptr);
             EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(exception)), "ArgumentException");
             EXPECT_EQ(Scripting::ScriptingStringToCoreString(static_cast<KavexException*>(exception)->m_Message),
                       core::string("Cannot unmarshal. No scripting class type for element!"));
         }},
        {"engine list into a caller's generic list",
         [&] {
             ScriptingObjectPtr junk = Scripting::NewString("junk");
             ObjectList* list = NewList(10, junk);
             auto* storage = list->m_Items;
             // Marks all ten slots as used, so the fill has to bring the size down to 3 and not
             // merely raise it from zero.
             list->m_Size = 10;
             // Taken before the call because the test assumes no starting value; what counts is
             // the step of one.
             const int32_t version = list->m_Version;
             ScriptingExceptionPtr exception = nullptr;
             ASSERT_TRUE(Scripting::FillManagedList(list, CoreClass("GameObject"), m_Objects, 3, &exception));
             // Ten slots are enough for three objects, so the backing array is kept along with its
             // length.
             EXPECT_EQ(list->m_Items, storage);
             EXPECT_EQ(list->m_Items->Length(), 10u);
             for (int i = 0; i < 3; ++i)
                 EXPECT_EQ((*list->m_Items)[i], Wrapper(i));
             // Slots 3 to 9 lie past the new size and still hold the marker, so the fill does not
             // clear the tail.
             for (int i = 3; i < 10; ++i)
                 EXPECT_EQ((*list->m_Items)[i], junk) << i;
             EXPECT_EQ(list->m_Size, 3);
             // One fill raises the version once, not once per element. Managed list enumerators
             // compare this number to notice that the list changed under them.
             EXPECT_EQ(list->m_Version, version + 1);

             // Two slots cannot hold three objects, so this takes the path that swaps in a new
             // backing array.
             ObjectList* shortList = NewList(2, junk);
             ASSERT_TRUE(Scripting::FillManagedList(shortList, CoreClass("GameObject"), m_Objects, 3, &exception));
             EXPECT_EQ(shortList->m_Items->Length(), 3u) << "replaced by one of exactly the needed length";
             EXPECT_EQ((*shortList->m_Items)[2], Wrapper(2));

             // Three arguments that must be refused: a list with int elements, an object that is
             // no list, and null.
             for (ScriptingObjectPtr notAList : {Scripting::NewObject(gKavexClassSlot<IntList>), Wrapper(0),
                                                 static_cast<ScriptingObjectPtr>(nullptr)})
             {
                 // Reset on every round, so an exception left by the previous argument cannot
                 // satisfy the check for this one.
                 exception = nullptr;
                 EXPECT_FALSE(Scripting::FillManagedList(notAList, CoreClass("GameObject"), m_Objects, 3, &exception));
                 ASSERT_NE(exception, nullptr);
                 EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(exception)), "ArgumentException");
             }
         }},
        {"by-reference block with object fields through its native twin",
         [&] {
             ManagedBlock block{4, static_cast<QuarnEngine::Object*>(Wrapper(0)), 0.5f, nullptr};
             {
                 // The constructor translates the two listed fields: the wrapper becomes
                 // m_Objects[0] and the null stays null. Count and weight come across unchanged.
                 Scripting::ScriptingNativeTwin<NativeBlock> twin(&block, kBlockObjectFields);
                 EXPECT_EQ(twin.Get().count, 4);
                 EXPECT_EQ(twin.Get().first, m_Objects[0]);
                 EXPECT_EQ(twin.Get().second, nullptr);
                 EXPECT_EQ(twin.Get().weight, 0.5f);
                 // The edits swap the roles of the two fields, so the way back has to turn an
                 // object into null and a null into an object.
                 twin.Get().first = nullptr;
                 twin.Get().second = m_Objects[1];
                 twin.Get().count = 5;
             }
             // Checked after the twin's scope has closed, because the end of its lifetime is when
             // the edits must have reached the managed block.
             EXPECT_EQ(block.count, 5);
             EXPECT_EQ(block.first, nullptr);
             EXPECT_EQ(static_cast<ScriptingObjectPtr>(block.second), Wrapper(1));
         }},
        {"NoAllocHelpers.ExtractArrayFromList hands over the backing array",
         [&] {
             // The method is looked up and invoked through the runtime, so the call goes by way of
             // the managed declaration and not straight to the native function.
             ScriptingMethodPtr extract =
                 Scripting::GetMethod(Scripting::GetClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine",
                                                                  "NoAllocHelpers"),
                                      "ExtractArrayFromList");
             ASSERT_NE(extract, nullptr);
             ObjectList* list = NewList(4, nullptr);
             // The method is static, hence the null instance. The list reference is its single
             // argument.
             const auto call = [&](ScriptingObjectPtr argument, ScriptingExceptionPtr* exception) {
                 void* arguments[] = {argument};
                 return Scripting::InvokeMethod(extract, nullptr, arguments, 1, exception, 0);
             };
             ScriptingExceptionPtr exception = nullptr;
             // Pointer equality shows that the list's own backing array is returned, not a copy of
             // it.
             EXPECT_EQ(call(list, &exception), reinterpret_cast<ScriptingObjectPtr>(list->m_Items));
             EXPECT_EQ(exception, nullptr);
             // A list of int32 elements is accepted too, unlike in the fill above, since nothing
             // here depends on the element type.
             auto* values = reinterpret_cast<IntList*>(Scripting::NewObject(gKavexClassSlot<IntList>));
             values->m_Items = reinterpret_cast<KavexArrayOf<int32_t>*>(
                 Scripting::NewScriptingArray(GetCommonScriptingClasses()->int32, sizeof(int32_t), 2));
             EXPECT_EQ(call(values, &exception), reinterpret_cast<ScriptingObjectPtr>(values->m_Items));
             EXPECT_EQ(exception, nullptr);
             // A null list yields null and raises nothing, whereas an object that is no list
             // raises an exception.
             EXPECT_EQ(call(nullptr, &exception), nullptr);
             EXPECT_EQ(exception, nullptr);
             call(Wrapper(0), &exception);
             ASSERT_NE(exception, nullptr);
             EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(exception)), "ArgumentException");
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.form);
        // A failed ASSERT leaves just this lambda, so the remaining cases still run. The trace set
        // above names the form in each failure message.
        c.check();
    }
}
} // namespace
} // namespace MarshallingTests
