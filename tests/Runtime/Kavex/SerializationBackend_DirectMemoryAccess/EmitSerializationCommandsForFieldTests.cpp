// The commands each kind of field gets, in the full list and in the
// references-only list.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/CommandListBuilding.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/FieldSerializationTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace FieldSerializationTests
{
namespace
{
using Names = std::vector<std::string>;

// A routine of the recording table, named by its place there.
struct ExpectedRoutine
{
    // The case table names routines by place instead of by pointer, since the pointers come from
    // the table that SetUp installs; Resolve turns a place into the pointer to compare.
    enum Which
    {
        kNone,
        kArrayOrList,
        kNested,
        kNestedArray,
        kReference,
        kReferenceArray,
        kObject,
        kRowValue,
        kRowArray,
        kRowFixedBuffer,
    };
    Which which = kNone;
    // Index into the rows of the built-in types; Resolve reads it for the three row kinds alone,
    // and it stays 0 for the others.
    int32_t row = 0;
};
constexpr ExpectedRoutine kNoRoutine{};
constexpr ExpectedRoutine kArrayOrList{ExpectedRoutine::kArrayOrList};
constexpr ExpectedRoutine kNested{ExpectedRoutine::kNested};
constexpr ExpectedRoutine kNestedArray{ExpectedRoutine::kNestedArray};
constexpr ExpectedRoutine kReference{ExpectedRoutine::kReference};
constexpr ExpectedRoutine kReferenceArray{ExpectedRoutine::kReferenceArray};
constexpr ExpectedRoutine kObject{ExpectedRoutine::kObject};
// The three row helpers pair a built-in type's index with one of that row's routines: single
// value, array or fixed buffer.
constexpr ExpectedRoutine RowValue(int32_t row) { return {ExpectedRoutine::kRowValue, row}; }
constexpr ExpectedRoutine RowArray(int32_t row) { return {ExpectedRoutine::kRowArray, row}; }
constexpr ExpectedRoutine RowFixedBuffer(int32_t row) { return {ExpectedRoutine::kRowFixedBuffer, row}; }

// Installs a recording transfer table for each test and offers the two lookups the tests share:
// from an expected place to a routine, and from a field name to its command.
class EmitSerializationCommandsTest : public FieldSerializationTest
{
protected:
    void SetUp() override
    {
        FieldSerializationTest::SetUp();
        // The base set-up runs first. The returned table is kept because the commands' routine
        // pointers are compared with its entries.
        m_Traits = &InstallRecordingKind<BinaryReadTransfer>();
    }

    // Each place maps to exactly one entry of the installed table, so a command passes only if it
    // holds that very pointer.
    SerializationCommandRoutine Resolve(ExpectedRoutine expected) const
    {
        switch (expected.which)
        {
            // Null is a real expectation for an element routine: a command that is not for an
            // array or list must carry none.
            case ExpectedRoutine::kNone: return nullptr;
            case ExpectedRoutine::kArrayOrList: return m_Traits->transferArrayOrList;
            case ExpectedRoutine::kNested: return m_Traits->nestedObjectTraits.transferValue;
            case ExpectedRoutine::kNestedArray: return m_Traits->nestedObjectTraits.transferArray;
            case ExpectedRoutine::kReference: return m_Traits->managedReferenceTraits.transferValue;
            case ExpectedRoutine::kReferenceArray: return m_Traits->managedReferenceTraits.transferArray;
            case ExpectedRoutine::kObject: return m_Traits->objectReferenceTraits.transferValue;
            case ExpectedRoutine::kRowValue: return m_Traits->rows[expected.row].transferValue;
            case ExpectedRoutine::kRowArray: return m_Traits->rows[expected.row].transferArray;
            case ExpectedRoutine::kRowFixedBuffer: return m_Traits->rows[expected.row].transferFixedBuffer;
        }
        // Reached only with a value outside the enum, as each enumerator returns above.
        return nullptr;
    }

    // The first command of the field; null when the list has none.
    static const SerializationCommand* Find(const SerializationCommandList& list, const char* field)
    {
        // The list is flat and holds nested fields too, so the first match may be a nested one. In
        // the full list of Lists, m_Triple is found at index 4, inside m_Items, ahead of the field
        // of the same name at index 8; both are nested structs with three commands.
        for (const SerializationCommand& command : list)
        {
            // The null test has to come first, because a std::string must not be built from a null
            // pointer.
            if (command.payload.fieldName && std::string(command.payload.fieldName) == field)
                return &command;
        }
        return nullptr;
    }

    const TransferFunctionScriptingTraits* m_Traits = nullptr;
};

TEST_F(EmitSerializationCommandsTest, EachFieldGetsTheCommandOfItsCase)
{
    struct Case
    {
        const char* className;
        bool referencesOnly;
        const char* field;
        ExpectedRoutine routine; // kNoRoutine: no command
        // Set for arrays and lists, whose own routine is the shared one; this second routine tells
        // what moves the elements.
        ExpectedRoutine elementRoutine;
        // Counts the commands of all deeper levels, not just the direct fields. An Item gives 5:
        // m_Value, m_Triple and, below that, a, b and c.
        int32_t nestedCommandCount;
        bool isManagedReference;
        uint32_t metaFlags;
    };
    // Comparing the two References groups shows the filter. A nested field stays in the
    // references-only list when something inside it does, with a smaller count: m_Buffers drops
    // from 2 to 1 as m_After goes, m_Exposed from 2 to 1 as exposedName goes. m_PlainStruct holds
    // only integers and disappears whole. The attribute for references does not decide alone
    // either: m_ReferenceInt still moves as an integer and m_ReferenceEngine as an engine object,
    // neither flagged as a managed reference.
    const Case cases[] = {
        // Arrays and lists of built-in types and of nested objects; the counts include deeper levels.
        {"Lists", false, "m_Ints", kArrayOrList, RowArray(kBuiltinRowInt32), 0, false, 0},
        {"Lists", false, "m_IntList", kArrayOrList, RowArray(kBuiltinRowInt32), 0, false, 0},
        {"Lists", false, "m_Items", kArrayOrList, kNestedArray, 5, false, 0},
        {"Lists", false, "m_ItemList", kArrayOrList, kNestedArray, 5, false, 0},
        {"Lists", false, "m_Triple", kNested, kNoRoutine, 3, false, 0},
        {"Lists", false, "m_Item", kNested, kNoRoutine, 5, false, 0},
        {"Lists", false, "m_Jagged", kNoRoutine, kNoRoutine, 0, false, 0},
        {"Lists", false, "m_TextList", kArrayOrList, RowArray(kBuiltinRowString), 0, false, 0},
        {"Lists", true, "m_TextList", kNoRoutine, kNoRoutine, 0, false, 0},
        {"Lists", true, "m_Ints", kNoRoutine, kNoRoutine, 0, false, 0},
        // References, fixed buffers and exposed references, in the full list...
        {"References", false, "m_Int", RowValue(kBuiltinRowInt32), kNoRoutine, 0, false, 0},
        {"References", false, "m_Engine", kObject, kNoRoutine, 0, false, 0},
        {"References", false, "m_PlainStruct", kNested, kNoRoutine, 3, false, 0},
        {"References", false, "m_Single", kReference, kNoRoutine, 0, true, 0},
        {"References", false, "m_Many", kArrayOrList, kReferenceArray, 0, true, 0},
        {"References", false, "m_Buffers", kNested, kNoRoutine, 2, false, 0},
        {"References", false, "m_Buffer", RowFixedBuffer(kBuiltinRowInt32), kNoRoutine, 0, false, kFieldMetaFlagFixedBuffer},
        {"References", false, "m_Abstract", kReference, kNoRoutine, 0, true, 0},
        {"References", false, "m_ReferenceInt", RowValue(kBuiltinRowInt32), kNoRoutine, 0, false, 0},
        {"References", false, "m_ReferenceEngine", kObject, kNoRoutine, 0, false, 0},
        {"References", false, "m_Unserializable", kNoRoutine, kNoRoutine, 0, false, 0},
        {"References", false, "m_Exposed", kNested, kNoRoutine, 2, false, 0},
        {"References", false, "exposedName", RowValue(kBuiltinRowPropertyName), kNoRoutine, 0, false, 0},
        {"References", false, "m_TopLevelBuffer", kNoRoutine, kNoRoutine, 0, false, 0},
        // ...and in the references-only list.
        {"References", true, "m_Int", kNoRoutine, kNoRoutine, 0, false, 0},
        {"References", true, "m_Engine", kObject, kNoRoutine, 0, false, 0},
        {"References", true, "m_PlainStruct", kNoRoutine, kNoRoutine, 0, false, 0},
        {"References", true, "m_Single", kReference, kNoRoutine, 0, true, 0},
        {"References", true, "m_Many", kNoRoutine, kNoRoutine, 0, false, 0},
        {"References", true, "m_Buffers", kNested, kNoRoutine, 1, false, 0},
        {"References", true, "m_Buffer", RowFixedBuffer(kBuiltinRowInt32), kNoRoutine, 0, false, kFieldMetaFlagFixedBuffer},
        {"References", true, "m_Abstract", kReference, kNoRoutine, 0, true, 0},
        {"References", true, "m_ReferenceInt", kNoRoutine, kNoRoutine, 0, false, 0},
        {"References", true, "m_ReferenceEngine", kObject, kNoRoutine, 0, false, 0},
        {"References", true, "m_Exposed", kNested, kNoRoutine, 1, false, 0},
        {"References", true, "exposedName", kNoRoutine, kNoRoutine, 0, false, 0},
        {"References", true, "defaultValue", kObject, kNoRoutine, 0, false, 0},
        // Enums move as their integer; a 64-bit one gets nothing.
        {"EnumHolder", false, "m_Small", RowValue(kBuiltinRowByte), kNoRoutine, 0, false, 0},
        {"EnumHolder", false, "m_Short", RowValue(kBuiltinRowInt16), kNoRoutine, 0, false, 0},
        {"EnumHolder", false, "m_Int", RowValue(kBuiltinRowInt32), kNoRoutine, 0, false, 0},
        {"EnumHolder", false, "m_Wide", kNoRoutine, kNoRoutine, 0, false, 0},
        {"EnumHolder", false, "m_ShortArray", kArrayOrList, RowArray(kBuiltinRowInt16), 0, false, 0},
    };
    for (const Case& testCase : cases)
    {
        // The list is built afresh for each row, from the class and the kind the row asks for.
        const SerializationCommandList list =
            BuildList(Class(testCase.className), testCase.referencesOnly ? kRecordingReferencesOnlyKind : kRecordingKind);
        // Goes into each message, since all rows share the same checks and a failure would not
        // otherwise tell which row it came from.
        const std::string where = std::string(testCase.className) + "." + testCase.field +
                                  (testCase.referencesOnly ? " (references only)" : "");
        const SerializationCommand* command = Find(list, testCase.field);
        if (testCase.routine.which == ExpectedRoutine::kNone)
        {
            EXPECT_EQ(command, nullptr) << where;
            // With no command expected there is no payload to look at, so the remaining checks are
            // left out.
            continue;
        }
        // The lines below dereference the command, so a missing one ends the test here, later rows
        // included.
        ASSERT_NE(command, nullptr) << where;
        EXPECT_EQ(command->routine, Resolve(testCase.routine)) << where;
        EXPECT_EQ(command->payload.elementRoutine, Resolve(testCase.elementRoutine)) << where;
        EXPECT_EQ(command->payload.nestedCommandCount, testCase.nestedCommandCount) << where;
        EXPECT_EQ(command->payload.isManagedReference != 0, testCase.isManagedReference) << where;
        EXPECT_EQ(command->payload.metaFlags, testCase.metaFlags) << where;
    }
}

TEST_F(EmitSerializationCommandsTest, NestedCommandsFollowTheirFieldWithItsDescription)
{
    const SerializationCommandList list = BuildList(Class("Lists"), kRecordingKind);
    // The order is depth first: a field's command is followed directly by those of its type.
    // m_Items at index 2 owns indexes 3 to 7, so the next field of Lists, m_Triple, is at 8, and
    // m_Item at 12 owns 13 to 17.
    ASSERT_EQ(FieldNames(list), (Names{"m_Ints", "m_IntList", "m_Items", "m_Value", "m_Triple", "a", "b", "c", "m_Triple", "a",
                                       "b", "c", "m_Item", "m_Value", "m_Triple", "a", "b", "c", "m_ItemList", "m_Value",
                                       "m_Triple", "a", "b", "c", "m_TextList"}));
    ScriptingClassPtr int32Class = GetCommonScriptingClasses()->int32;
    // An int array is described by its one-dimensional array class, while the list in the next
    // entry has its own generic class; both name int32 as the element class.
    EXPECT_EQ(list[0].payload.typeClass, Scripting::GetArrayClass(int32Class, 1));
    EXPECT_EQ(list[0].payload.typeKind, kScriptingTypeKindSZArray);
    EXPECT_EQ(list[0].payload.elementClass, int32Class);
    EXPECT_EQ(list[1].payload.typeClass, gKavexClassSlot<List<int32_t>>);
    EXPECT_EQ(list[1].payload.elementClass, int32Class);
    EXPECT_STREQ(list[2].payload.elementTypeName, "Item");
    EXPECT_EQ(list[2].payload.elementClass, Class("Item"));
    // Index 8 is the struct field m_Triple and index 12 the class field m_Item. Both get the
    // nested routine, so this flag is what tells an inline value from an object behind a pointer.
    EXPECT_TRUE(list[8].payload.isValueType);
    EXPECT_FALSE(list[12].payload.isValueType);
    // Nested offsets are relative to Triple itself and include the 16-byte object header: a is at
    // 16, b at 20, c at 24. The position of m_Triple inside Lists is not added in.
    EXPECT_EQ(list[9].payload.fieldOffset, 16);
    EXPECT_EQ(list[11].payload.fieldOffset, 24);

    // The capture starts just before the build, so the single message counted belongs to this one
    // list; a second warning for the same field would fail the check.
    ScopedLogCapture capture;
    BuildList(Class("EnumHolder"), kRecordingKind);
    EXPECT_EQ(capture.CountContaining("Unsupported enum type 'Int64' used for field 'm_Wide'"), 1u);
}

TEST_F(EmitSerializationCommandsTest, CallbacksFrameEachObjectTheyImplement)
{
    const SerializationCommandList list = BuildList(Class("CallbackHost"), kRecordingKind);
    // Each object is framed by its own pair: the host by indexes 0 and 7, the struct by 3 and 6.
    // Both pairs are in the one list, whichever way the data moves.
    ASSERT_EQ(FieldNames(list), (Names{"<callback>", "m_Value", "m_Struct", "<callback>", "m_Before", "m_After", "<callback>",
                                       "<callback>"}));
    // The struct's two callbacks count as nested commands along with its two fields, so indexes 3
    // to 6 belong to m_Struct and skipping them lands on the host's closing callback.
    EXPECT_EQ(list[2].payload.nestedCommandCount, 4);
    const size_t callbacks[] = {0, 3, 6, 7};
    // All four share one routine; only the payload tells whose method a command calls and on which
    // side of the fields.
    for (size_t index : callbacks)
        EXPECT_EQ(list[index].routine, m_Traits->invokeCallback) << index;
    EXPECT_TRUE(list[0].payload.isBeforeSerialize);
    // The method's class proves that the inner pair belongs to the struct and not to the host
    // around it.
    EXPECT_EQ(Scripting::GetMethodClass(list[3].payload.callbackMethod), Class("CallbackStruct"));
    EXPECT_TRUE(list[3].payload.isBeforeSerialize);
    EXPECT_TRUE(list[6].payload.isAfterDeserialize);
    EXPECT_EQ(Scripting::GetMethodClass(list[7].payload.callbackMethod), Class("CallbackHost"));
    EXPECT_TRUE(list[7].payload.isAfterDeserialize);
}
} // namespace
} // namespace FieldSerializationTests
