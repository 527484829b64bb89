// The commands each kind of field gets, in the full list and in the
// references-only list.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/CommandListBuilding.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/FieldSerializationTestFixture.h"
#include "artifacts/iOS/codegenerator/CoreScriptingClasses.h"
#include "tests/Support/LogCapture.h"

namespace FieldSerializationTests
{
namespace
{
using Names = std::vector<std::string>;

class EmitSerializationCommandsTest : public FieldSerializationTest
{
protected:
    void SetUp() override
    {
        FieldSerializationTest::SetUp();
        m_Traits = &InstallRecordingKind<BinaryReadTransfer>();
    }

    // The command of that field name; the first when several have it.
    static const SerializationCommandPayload& Command(const SerializationCommandList& list, const char* name)
    {
        for (const SerializationCommand& command : list)
        {
            if (command.payload.fieldName && std::string(command.payload.fieldName) == name)
                return command.payload;
        }
        ADD_FAILURE() << "no command for " << name;
        static const SerializationCommandPayload kNone{};
        return kNone;
    }
    const SerializationCommandRoutine& RowRoutine(int32_t row) const { return m_Traits->rows[row].transferValue; }

    const TransferFunctionScriptingTraits* m_Traits = nullptr;
};

TEST_F(EmitSerializationCommandsTest, ArraysListsAndNestedObjects)
{
    const SerializationCommandList list = BuildList(Class("Lists"), kRecordingKind);
    // The jagged array gets nothing; nested objects are followed by their commands.
    ASSERT_EQ(FieldNames(list), (Names{"m_Ints", "m_IntList", "m_Items", "m_Value", "m_Triple", "a", "b", "c", "m_Triple", "a",
                                       "b", "c", "m_Item", "m_Value", "m_Triple", "a", "b", "c", "m_ItemList", "m_Value",
                                       "m_Triple", "a", "b", "c"}));
    ScriptingClassPtr int32Class = GetCommonScriptingClasses()->int32;

    const SerializationCommandPayload& ints = list[0].payload;
    EXPECT_EQ(list[0].routine, m_Traits->transferArrayOrList);
    EXPECT_EQ(ints.elementRoutine, m_Traits->rows[kBuiltinRowInt32].transferArray);
    EXPECT_EQ(ints.elementClass, int32Class);
    EXPECT_EQ(ints.typeClass, Scripting::GetArrayClass(int32Class, 1));
    EXPECT_EQ(ints.typeKind, kScriptingTypeKindSZArray);

    const SerializationCommandPayload& intList = list[1].payload;
    EXPECT_EQ(list[1].routine, m_Traits->transferArrayOrList);
    EXPECT_EQ(intList.elementRoutine, m_Traits->rows[kBuiltinRowInt32].transferArray);
    EXPECT_EQ(intList.elementClass, int32Class);
    EXPECT_EQ(intList.typeClass, gKavexClassSlot<List<int32_t>>);

    const SerializationCommandPayload& items = list[2].payload;
    EXPECT_EQ(items.elementRoutine, m_Traits->nestedObjectTraits.transferArray);
    EXPECT_STREQ(items.elementTypeName, "Item");
    EXPECT_EQ(items.nestedCommandCount, 5);
    EXPECT_EQ(list[4].payload.nestedCommandCount, 3);

    const SerializationCommandPayload& triple = list[8].payload;
    EXPECT_EQ(list[8].routine, m_Traits->nestedObjectTraits.transferValue);
    EXPECT_EQ(triple.nestedCommandCount, 3);
    EXPECT_TRUE(triple.isValueType);
    EXPECT_EQ(list[9].routine, RowRoutine(kBuiltinRowInt32));
    EXPECT_EQ(list[9].payload.fieldOffset, 16);
    EXPECT_EQ(list[11].payload.fieldOffset, 24);

    // A nested class's count covers its own nested struct.
    EXPECT_EQ(list[12].payload.nestedCommandCount, 5);
    EXPECT_FALSE(list[12].payload.isValueType);
    EXPECT_EQ(list[18].payload.elementRoutine, m_Traits->nestedObjectTraits.transferArray);
    EXPECT_EQ(list[18].payload.nestedCommandCount, 5);
}

TEST_F(EmitSerializationCommandsTest, ReferencesFixedBuffersAndExposedReferences)
{
    const SerializationCommandList all = BuildList(Class("References"), kRecordingKind);
    ASSERT_EQ(FieldNames(all), (Names{"m_Int", "m_Engine", "m_PlainStruct", "a", "b", "c", "m_Single", "m_Many", "m_Buffers",
                                      "m_Buffer", "m_After", "m_Abstract", "m_ReferenceInt", "m_ReferenceEngine", "m_Exposed",
                                      "exposedName", "defaultValue"}));
    EXPECT_EQ(Command(all, "m_Engine").elementClass, GetCoreScriptingClasses()->Object);
    struct Case
    {
        const char* field;
        SerializationCommandRoutine routine;
        bool isManagedReference;
    };
    const Case cases[] = {
        {"m_Engine", m_Traits->objectReferenceTraits.transferValue, false},
        {"m_Single", m_Traits->managedReferenceTraits.transferValue, true},
        {"m_Abstract", m_Traits->managedReferenceTraits.transferValue, true},
        // Built-in and engine types held by reference are moved as themselves.
        {"m_ReferenceInt", RowRoutine(kBuiltinRowInt32), false},
        {"m_ReferenceEngine", m_Traits->objectReferenceTraits.transferValue, false},
        {"m_Buffer", m_Traits->rows[kBuiltinRowInt32].transferFixedBuffer, false},
        {"m_Exposed", m_Traits->nestedObjectTraits.transferValue, false},
        {"exposedName", RowRoutine(kBuiltinRowPropertyName), false},
    };
    for (const Case& testCase : cases)
    {
        const SerializationCommand* command = nullptr;
        for (const SerializationCommand& candidate : all)
        {
            if (std::string(candidate.payload.fieldName) == testCase.field)
                command = &candidate;
        }
        ASSERT_NE(command, nullptr) << testCase.field;
        EXPECT_EQ(command->routine, testCase.routine) << testCase.field;
        EXPECT_EQ(command->payload.isManagedReference != 0, testCase.isManagedReference) << testCase.field;
    }
    const SerializationCommandPayload& many = Command(all, "m_Many");
    EXPECT_EQ(many.elementRoutine, m_Traits->managedReferenceTraits.transferArray);
    EXPECT_STREQ(many.elementTypeName, "RulesItem");
    EXPECT_TRUE(many.isManagedReference);
    EXPECT_EQ(Command(all, "m_Buffer").metaFlags, uint32_t(kFieldMetaFlagFixedBuffer));
    EXPECT_EQ(Command(all, "m_Buffers").nestedCommandCount, 2);
    EXPECT_EQ(Command(all, "m_Exposed").nestedCommandCount, 2);

    // Only what can hold an engine reference, single references and fixed buffers stay.
    const SerializationCommandList referencesOnly = BuildList(Class("References"), kRecordingReferencesOnlyKind);
    EXPECT_EQ(FieldNames(referencesOnly), (Names{"m_Engine", "m_Single", "m_Buffers", "m_Buffer", "m_Abstract",
                                                 "m_ReferenceEngine", "m_Exposed", "defaultValue"}));
    EXPECT_EQ(Command(referencesOnly, "m_Buffers").nestedCommandCount, 1);
    EXPECT_EQ(Command(referencesOnly, "m_Exposed").nestedCommandCount, 1);
}

TEST_F(EmitSerializationCommandsTest, EnumsMoveAsTheirIntegerAndCallbacksFrameEachObject)
{
    ScopedLogCapture capture;
    const SerializationCommandList enums = BuildList(Class("EnumHolder"), kRecordingKind);
    EXPECT_EQ(capture.CountContaining("Unsupported enum type 'Int64' used for field 'm_Wide'"), 1u);
    ASSERT_EQ(FieldNames(enums), (Names{"m_Small", "m_Short", "m_Int", "m_ShortArray"}));
    EXPECT_EQ(enums[0].routine, RowRoutine(kBuiltinRowByte));
    EXPECT_EQ(enums[1].routine, RowRoutine(kBuiltinRowInt16));
    EXPECT_EQ(enums[2].routine, RowRoutine(kBuiltinRowInt32));
    EXPECT_EQ(enums[3].payload.elementRoutine, m_Traits->rows[kBuiltinRowInt16].transferArray);

    const SerializationCommandList callbacks = BuildList(Class("CallbackHost"), kRecordingKind);
    ASSERT_EQ(FieldNames(callbacks), (Names{"<callback>", "m_Value", "m_Struct", "<callback>", "m_Before", "m_After",
                                            "<callback>", "<callback>"}));
    EXPECT_EQ(callbacks[2].payload.nestedCommandCount, 4);
    EXPECT_EQ(Scripting::GetMethodClass(callbacks[3].payload.callbackMethod), Class("CallbackStruct"));
    EXPECT_TRUE(callbacks[3].payload.isBeforeSerialize);
    EXPECT_TRUE(callbacks[6].payload.isAfterDeserialize);
    EXPECT_EQ(Scripting::GetMethodClass(callbacks[7].payload.callbackMethod), Class("CallbackHost"));
    for (const SerializationCommand& command : callbacks)
    {
        if (!command.payload.fieldName)
        {
            EXPECT_EQ(command.routine, m_Traits->invokeCallback);
        }
    }
}
} // namespace
} // namespace FieldSerializationTests
