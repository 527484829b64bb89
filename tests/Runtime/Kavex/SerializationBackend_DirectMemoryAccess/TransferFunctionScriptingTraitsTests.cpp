// The traits tables: kind ids, the array of tables, the rows every table
// holds, and the row lookup for a field's class.
#include <set>
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/FieldSerializationTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace FieldSerializationTests
{
namespace
{
// Checks the tables that give each transfer kind its routines: how a kind id finds its table,
// which rows a table holds and in which order, and which row a field's class leads to. The
// engine's own tables are compared with a literal list, while other tests install tables of
// recording routines and inspect the result. The tables sit in one shared array, so a test that
// stores or removes one changes what later lookups find. The last test empties the engine's
// entries and lets the domain set-up fill them again. The references-only remap kind is not listed
// here because it shares the full remap kind's table.
constexpr TransferKindId kEngineTableKinds[] = {kTransferKindBinaryRead, kTransferKindBinaryWrite, kTransferKindSafeBinaryRead,
                                                kTransferKindTypeTreeBuild, kTransferKindRemapAllFields};

// The ready callback is a plain function without arguments, so its result has to travel through a
// global. The test resets it before the set-up runs.
int32_t gEngineTablesAtDomainReady = 0;

void CountEngineTablesAtDomainReady()
{
    // Adds to the total instead of setting it. A callback that ran twice would give 10 and fail
    // the test, as would one that ran before all five tables were stored.
    for (TransferKindId kind : kEngineTableKinds)
        gEngineTablesAtDomainReady += TransferFunctionScriptingTraitsCache::Get(kind) ? 1 : 0;
}

using TransferFunctionScriptingTraitsTest = FieldSerializationTest;

TEST_F(TransferFunctionScriptingTraitsTest, KindsIndexTheTablesByTheirLowByte)
{
    // The two remap kinds have the same index, 7, and differ in their variant. They therefore
    // compare unequal and still find the same table.
    EXPECT_EQ(kTransferKindRemapReferencesOnly.GetIndex(), 7);
    EXPECT_EQ(kTransferKindRemapReferencesOnly.GetVariant(), 1);
    EXPECT_FALSE(kTransferKindRemapReferencesOnly == kTransferKindRemapAllFields);
    EXPECT_TRUE((TransferKindId{3} == kTransferKindBinaryWrite));
    EXPECT_EQ(TransferFunctionScriptingTraitsCache::Get(kTransferKindRemapReferencesOnly),
              TransferFunctionScriptingTraitsCache::Get(kTransferKindRemapAllFields));

    // A table stored past the end grows the array with empty entries.
    EXPECT_EQ(TransferFunctionScriptingTraitsCache::Get(TransferKindId{200}), nullptr);
    const TransferFunctionScriptingTraits& stored = InstallRecordingKind<BinaryReadTransfer>(TransferKindId{20});
    // Index 20 is the highest one stored, so the array has to hold 21 entries, 0 to 20.
    EXPECT_EQ(TransferFunctionScriptingTraitsCache::GetSize(), 21u);
    EXPECT_EQ(TransferFunctionScriptingTraitsCache::Get(TransferKindId{20}), &stored);
    // Indices at which this test expects no table: 0, 2 and 4 lie between engine kinds, and 19
    // sits just before the new entry. Other tests store a table at 10, so this also needs theirs
    // to be gone if they ran earlier.
    for (uint16_t index : {0, 2, 4, 10, 19})
        EXPECT_EQ(TransferFunctionScriptingTraitsCache::Get(TransferKindId{index}), nullptr) << index;
}

TEST_F(TransferFunctionScriptingTraitsTest, TheEngineTablesHoldTheBuiltInRowsInOrder)
{
    struct Row
    {
        const char* nameSpace;
        const char* name;
    };
    const Row expected[] = {
        {"System", "Int32"},       {"System", "Boolean"},     {"System", "Single"},        {"System", "String"},
        {"QuarnEngine", "Vector3"}, {"QuarnEngine", "Vector3Int"}, {"QuarnEngine", "Vector2"}, {"QuarnEngine", "Vector2Int"},
        {"QuarnEngine", "Quaternion"}, {"QuarnEngine", "Color"}, {"QuarnEngine", "Bounds"},   {"QuarnEngine", "BoundsInt"},
        {"System", "Byte"},        {"System", "Int16"},       {"System", "Int64"},         {"System", "Char"},
        {"QuarnEngine", "Vector4"}, {"QuarnEngine", "Rect"},   {"QuarnEngine", "RectInt"},  {"QuarnEngine", "Matrix4x4"},
        {"QuarnEngine", "Color32"}, {"QuarnEngine", "LayerMask"}, {"QuarnEngine", "PropertyName"},
        {"QuarnEngine.Rendering", "SphericalHarmonicsL2"}, {"QuarnEngine", "AnimationCurve"}, {"QuarnEngine", "Gradient"},
        {"QuarnEngine", "RectOffset"}, {"System", "SByte"},    {"System", "UInt16"},        {"System", "UInt32"},
        {"System", "UInt64"},      {"System", "Double"},
    };
    // Ties the literal list to the row numbering: 32 rows come before the style row. The loop
    // below indexes the list by row number, so a row added without its entry here stops the build.
    static_assert(sizeof(expected) / sizeof(expected[0]) == kBuiltinRowGUIStyle);
    for (TransferKindId kind : kEngineTableKinds)
    {
        const TransferFunctionScriptingTraits* traits = TransferFunctionScriptingTraitsCache::Get(kind);
        ASSERT_NE(traits, nullptr) << kind.value;
        // The size equals the number of the style row, so these tables end just before it. This is
        // an ASSERT because the loop indexes the rows up to that number.
        ASSERT_EQ(traits->rows.size(), size_t(kBuiltinRowGUIStyle)) << kind.value;
        for (int32_t row = 0; row < kBuiltinRowGUIStyle; ++row)
        {
            const BuiltinTypeTraits& entry = traits->rows[row];
            ASSERT_NE(entry.klass, nullptr) << row;
            EXPECT_STREQ(Scripting::GetClassNamespace(entry.klass), expected[row].nameSpace) << row;
            EXPECT_STREQ(Scripting::GetClassName(entry.klass), expected[row].name) << row;
            // Boolean and Char are the two rows with flags of their own. The flags belong to the
            // row and not to the routines, since Byte and UInt16 share those routines and have no
            // flags.
            const uint32_t flags = row == kBuiltinRowBoolean ? 0x100u : row == kBuiltinRowChar ? 0x2000000u : 0u;
            EXPECT_EQ(entry.metaFlags, flags) << row;
            EXPECT_FALSE(entry.mayHoldReferences) << row;
        }
        EXPECT_EQ(traits->objectReferenceTraits.klass, GetCoreScriptingClasses()->Object);
        EXPECT_TRUE(traits->objectReferenceTraits.mayHoldReferences);
        EXPECT_FALSE(traits->nestedObjectTraits.mayHoldReferences);
        EXPECT_FALSE(traits->managedReferenceTraits.mayHoldReferences);
        EXPECT_NE(traits->invokeCallback, nullptr);
        EXPECT_NE(traits->transferArrayOrList, nullptr);
        EXPECT_NE(traits->nestedObjectTraits.transferValue, nullptr);
    }
}

TEST_F(TransferFunctionScriptingTraitsTest, FillingGivesEveryTableTheSameShape)
{
    // Any class stands in for the immediate-mode GUI module's style class.
    ScriptingClassPtr style = Class("Unflagged");
    const TransferFunctionScriptingTraits& traits =
        InstallKind(kRecordingKind, MakeRecordingRoutines<BinaryReadTransfer>(), style);
    // With a style class the table gets one more row at its end: 33 instead of 32.
    ASSERT_EQ(traits.rows.size(), size_t(kBuiltinRowCount));
    EXPECT_EQ(traits.rows[kBuiltinRowGUIStyle].klass, style);
    EXPECT_TRUE(traits.rows[kBuiltinRowGUIStyle].mayHoldReferences);

    // Collects the distinct value routines. Two rows borrow the routine of another row, so 33 rows
    // have to leave 31 entries in the set.
    std::set<SerializationCommandRoutine> values;
    int32_t fixedBuffers = 0;
    for (int32_t row = 0; row < kBuiltinRowCount; ++row)
    {
        const BuiltinTypeTraits& entry = traits.rows[row];
        EXPECT_NE(entry.transferValue, nullptr) << row;
        EXPECT_NE(entry.transferArray, nullptr) << row;
        EXPECT_EQ(entry.transferFixedBuffer != nullptr, IsPrimitiveBuiltinRow(row)) << row;
        fixedBuffers += entry.transferFixedBuffer ? 1 : 0;
        values.insert(entry.transferValue);
    }
    // These are the twelve element types C# allows in a fixed-size buffer: bool, char, the eight
    // integer types, float and double. The plain number guards against IsPrimitiveBuiltinRow and
    // the table being wrong in the same way.
    EXPECT_EQ(fixedBuffers, 12);
    // Byte moves as Boolean does and UInt16 as Char does; every other row has routines of its own.
    for (auto [shared, source] : {std::pair{kBuiltinRowByte, kBuiltinRowBoolean}, std::pair{kBuiltinRowUInt16, kBuiltinRowChar}})
    {
        EXPECT_EQ(traits.rows[shared].transferValue, traits.rows[source].transferValue);
        EXPECT_EQ(traits.rows[shared].transferArray, traits.rows[source].transferArray);
        EXPECT_EQ(traits.rows[shared].transferFixedBuffer, traits.rows[source].transferFixedBuffer);
        EXPECT_EQ(traits.rows[shared].metaFlags, 0u);
    }
    EXPECT_EQ(values.size(), size_t(kBuiltinRowCount - 2));
    EXPECT_EQ(traits.nestedObjectTraits.transferFixedBuffer, nullptr);

    // Without the style class the row is left out.
    EXPECT_EQ(InstallRecordingKind<BinaryReadTransfer>(TransferKindId{11}).rows.size(), size_t(kBuiltinRowGUIStyle));
}

TEST_F(TransferFunctionScriptingTraitsTest, RowLookupMapsEnumsAndEngineObjects)
{
    const TransferFunctionScriptingTraits& traits = InstallRecordingKind<BinaryReadTransfer>();
    ScriptingClassPtr holder = Class("EnumHolder");
    // The class decides the row; the field is there to be named in the error message. One default
    // field therefore serves the lookups that are not expected to log.
    auto lookup = [&](ScriptingClassPtr klass, const char* fieldName = "m_Int") {
        return FindBuiltinTypeTraits(traits, klass, Scripting::GetFieldFromName(holder, fieldName));
    };
    // An enum takes the row of its underlying integer type, so it is moved with the same routines
    // as that integer.
    EXPECT_EQ(lookup(Class("SmallEnum")), &traits.rows[kBuiltinRowByte]);
    EXPECT_EQ(lookup(Class("ShortEnum")), &traits.rows[kBuiltinRowInt16]);
    EXPECT_EQ(lookup(Class("IntEnum")), &traits.rows[kBuiltinRowInt32]);
    EXPECT_EQ(lookup(GetCommonScriptingClasses()->string), &traits.rows[kBuiltinRowString]);
    EXPECT_EQ(lookup(Class("LinkedAsset")), &traits.objectReferenceTraits);
    EXPECT_EQ(lookup(GetCoreScriptingClasses()->Object), &traits.objectReferenceTraits);
    EXPECT_EQ(lookup(Class("Triple")), nullptr);
    EXPECT_EQ(lookup(Class("RulesItem")), nullptr);

    ScopedLogCapture capture;
    // Int64 has a row in the table, yet an enum based on it is refused and reported. The real
    // field is passed here because the message names it.
    EXPECT_EQ(lookup(Class("WideEnum"), "m_Wide"), nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Unsupported enum type 'Int64' used for field 'm_Wide' in class 'EnumHolder'");
    EXPECT_EQ(capture.Entry(0).file, "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/EmitSerializationCommandsForField");
    EXPECT_EQ(capture.Entry(0).line, 152);
    EXPECT_EQ(capture.Entry(0).logType, LogType::Error);
}

TEST_F(TransferFunctionScriptingTraitsTest, TheDomainSetUpStoresTheEngineTablesBeforeItsReadyCallbacks)
{
    // Set hands back the table it replaces, and the caller then has to destroy it. Emptying the
    // entries first means that tables seen by the callback were stored by this set-up and not left
    // from the fixture's.
    for (TransferKindId kind : kEngineTableKinds)
        DestroyTransferFunctionScriptingTraits(TransferFunctionScriptingTraitsCache::Set(kind, nullptr));
    gEngineTablesAtDomainReady = 0;
    GlobalCallbacks::Get().scriptingManagerReady.Register(&CountEngineTablesAtDomainReady);
    m_Manager->AwakeFromLoad(0);
    // Unregistered right after the run, so that a later domain set-up does not call into this
    // test's counter.
    GlobalCallbacks::Get().scriptingManagerReady.Unregister(&CountEngineTablesAtDomainReady);
    EXPECT_EQ(gEngineTablesAtDomainReady, 5);
}
} // namespace
} // namespace FieldSerializationTests
