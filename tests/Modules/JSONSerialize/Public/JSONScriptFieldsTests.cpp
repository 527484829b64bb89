// Kinds 8 and 9 of script fields: the module's registration, the scalar,
// array, list and fixed-buffer routines, callbacks, and the written forms of
// nested objects and nulls.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Modules/ModuleList.h"
#include "tests/Modules/JSONSerialize/ScriptJSONTestFixture.h"

namespace ScriptJSONTests
{
namespace
{
// Tests how script objects are written to and read from JSON through per-class command records and
// per-kind tables of transfer functions. A record holds a list for each registered kind, so
// RecordHasKind and ModuleSlotKinds build a new one to see what is registered at that moment. The
// tables live in a shared cache, and the module's startup, its shutdown and the scripting-ready
// callback decide when they and the hooks exist. The remaining tests use the fixture's FromJSON
// and ToJSON on managed objects and compare fields, array identity and text.
bool RecordHasKind(ScriptingClassPtr klass, TransferKindId kind)
{
    // This record belongs to the caller and must be destroyed here, after the last use of its
    // lists.
    ClassSerializationCommands* record = SerializationCache::BuildClassCommands(klass);
    const bool found = record->FindList(kind) != nullptr;
    ClassSerializationCommands::Destroy(record);
    return found;
}

// The slots of a new record after the engine's six kinds.
std::vector<uint16_t> ModuleSlotKinds(ScriptingClassPtr klass)
{
    ClassSerializationCommands* record = SerializationCache::BuildClassCommands(klass);
    std::vector<uint16_t> kinds;
    // With no module started the count stops at the engine's kinds and the result is empty.
    for (int32_t i = 6; i < record->count; ++i)
        kinds.push_back(record->slots[i].kind.value);
    ClassSerializationCommands::Destroy(record);
    return kinds;
}
} // namespace

TEST_F(ScriptJSONTest, ModuleRegistersListsAndTablesOnceAndShutdownRemovesTheHooksOnly)
{
    ScriptingClassPtr klass = Class("JOneInt");
    JSONSerializeModuleShutdown(); // not started: nothing happens
    EXPECT_TRUE(ModuleSlotKinds(klass).empty());
    // A record built before the module started is served by a list of the run's own.
    JOneInt* object = New<JOneInt>("JOneInt");
    object->a = 4;
    // Puts a record into the cache while the JSON kinds are still unregistered. ToJSON and
    // FromJSON below must work although that record has no lists for them.
    SerializationCache::GetCommandsForClass(klass);

    JSONSerializeModuleStartup();
    // The second startup must not register again: a new record gets one read and one write slot,
    // not two of each.
    JSONSerializeModuleStartup();
    EXPECT_EQ(ModuleSlotKinds(klass), (std::vector<uint16_t>{kTransferKindJSONRead.value, kTransferKindJSONWrite.value}));
    EXPECT_EQ(ToJSON(object), "{\"a\":4}");
    FromJSON(object, "{\"a\":9}");
    EXPECT_EQ(object->a, 9);

    // The tables are made when the scripting manager is ready.
    DestroyTransferFunctionScriptingTraits(TransferFunctionScriptingTraitsCache::Set(kTransferKindJSONRead, nullptr));
    // Set returns the table it replaces, and the caller has to destroy it. Both entries are
    // emptied so that the callback below is what fills them again.
    DestroyTransferFunctionScriptingTraits(TransferFunctionScriptingTraitsCache::Set(kTransferKindJSONWrite, nullptr));
    GlobalCallbacks::Get().scriptingManagerReady.Invoke();
    ASSERT_NE(TransferFunctionScriptingTraitsCache::Get(kTransferKindJSONRead), nullptr);
    ASSERT_NE(TransferFunctionScriptingTraitsCache::Get(kTransferKindJSONWrite), nullptr);

    JSONSerializeModuleShutdown();
    JSONSerializeModuleShutdown();
    // Records built after shutdown no longer get the JSON lists.
    EXPECT_FALSE(RecordHasKind(klass, kTransferKindJSONRead));
    // Only the read table is removed. When the callback fires again it stays null, which shows
    // that the hook is gone, while the write table left in place shows that shutdown does not
    // clear the cache.
    DestroyTransferFunctionScriptingTraits(TransferFunctionScriptingTraitsCache::Set(kTransferKindJSONRead, nullptr));
    GlobalCallbacks::Get().scriptingManagerReady.Invoke();
    EXPECT_EQ(TransferFunctionScriptingTraitsCache::Get(kTransferKindJSONRead), nullptr) << "the hook is gone";
    EXPECT_NE(TransferFunctionScriptingTraitsCache::Get(kTransferKindJSONWrite), nullptr) << "tables stay";
}

// Compares each kind with the binary reader's table, row by row. Class, meta flags and reference
// information must agree, so a row index means the same class in all of these tables; the transfer
// functions themselves may differ.
TEST_F(ScriptJSONTest, TablesOfAllKindsHoldTheSameRows)
{
    const TransferFunctionScriptingTraits* reference = TransferFunctionScriptingTraitsCache::Get(kTransferKindBinaryRead);
    ASSERT_NE(reference, nullptr);
    for (TransferKindId kind : {kTransferKindBinaryWrite, kTransferKindSafeBinaryRead, kTransferKindTypeTreeBuild,
                                kTransferKindRemapAllFields, kTransferKindJSONWrite, kTransferKindJSONRead})
    {
        const TransferFunctionScriptingTraits* traits = TransferFunctionScriptingTraitsCache::Get(kind);
        ASSERT_NE(traits, nullptr) << kind.value;
        // The row counts must match before the loop, which indexes both tables with the same
        // number.
        ASSERT_EQ(traits->rows.size(), reference->rows.size()) << kind.value;
        for (uint64_t row = 0; row < reference->rows.size(); ++row)
        {
            EXPECT_EQ(traits->rows[row].klass, reference->rows[row].klass) << kind.value << " row " << row;
            EXPECT_EQ(traits->rows[row].metaFlags, reference->rows[row].metaFlags) << kind.value << " row " << row;
            EXPECT_EQ(traits->rows[row].mayHoldReferences, reference->rows[row].mayHoldReferences) << kind.value << " row " << row;
            // A row has a fixed-buffer function exactly when it is a primitive built-in row.
            EXPECT_EQ(traits->rows[row].transferFixedBuffer != nullptr, IsPrimitiveBuiltinRow(static_cast<int32_t>(row)));
        }
        EXPECT_EQ(traits->objectReferenceTraits.klass, reference->objectReferenceTraits.klass);
        EXPECT_TRUE(traits->objectReferenceTraits.mayHoldReferences);
    }
}

TEST_F(ScriptJSONTest, ArraysListsAndFixedBuffersFollowTheirMembers)
{
    JEverything* object = New<JEverything>("JEverything");
    // Kept so that the identity of the array can be checked: three values reuse it, while two
    // values make the field point to another array of length 2.
    JArray<int32_t>* three = NewCorlibArray<int32_t>("Int32", 3);
    object->m_Ints = three;
    FromJSON(object, "{\"m_Ints\":[7,8,9]}");
    EXPECT_EQ(object->m_Ints, three) << "an equal count fills the array in place";
    EXPECT_EQ((*object->m_Ints)[2], 9);
    FromJSON(object, "{\"m_Ints\":[1,2]}");
    EXPECT_NE(object->m_Ints, three);
    EXPECT_EQ(object->m_Ints->Length(), 2u);

    // An empty field: absent keeps it empty, null and [] give an empty array.
    struct EmptyCase
    {
        const char* text;
        bool hasArray;
    };
    for (const EmptyCase& c : {EmptyCase{"{}", false}, EmptyCase{"{\"m_Ints\":null}", true}, EmptyCase{"{\"m_Ints\":[]}", true}})
    {
        // Each case starts from a null field; otherwise the array left by the case before would
        // hide the difference between absent and empty.
        object->m_Ints = nullptr;
        FromJSON(object, c.text);
        ASSERT_EQ(object->m_Ints != nullptr, c.hasArray) << c.text;
        if (c.hasArray)
        {
            EXPECT_EQ(object->m_Ints->Length(), 0u) << c.text;
        }
    }

    // The field was not set before, so the list has to be created as well as filled.
    FromJSON(object, "{\"m_IntList\":[1,2,3,4,5]}");
    ASSERT_NE(object->m_IntList, nullptr);
    EXPECT_EQ(object->m_IntList->m_Size, 5);

    // The buffer has four elements, FixedElementField followed by the three in m_Rest. All are set
    // to 1 so that untouched ones can be seen.
    object->m_Buffers.m_Buffer = JFixedInts{1, {1, 1, 1}};
    // Six values for four places: 2, 3, 4 and 5 are stored, and 6 and 7 are dropped rather than
    // written past the end.
    FromJSON(object, "{\"m_Buffers\":{\"m_Buffer\":[2,3,4,5,6,7]}}");
    EXPECT_EQ(object->m_Buffers.m_Buffer.FixedElementField, 2);
    EXPECT_EQ(object->m_Buffers.m_Buffer.m_Rest[2], 5) << "the first four of six";
    object->m_Buffers.m_Buffer = JFixedInts{1, {1, 1, 1}};
    FromJSON(object, "{\"m_Buffers\":{\"m_Buffer\":[8,9]}}");
    EXPECT_EQ(object->m_Buffers.m_Buffer.m_Rest[0], 9);
    EXPECT_EQ(object->m_Buffers.m_Buffer.m_Rest[1], 1) << "the rest keep their values";
    // Writing does not depend on how many values were read: all four elements go out, including
    // the two old ones.
    EXPECT_NE(ToJSON(object).find("\"m_Buffer\":[8,9,1,1]"), std::string::npos) << "written whole";
}

TEST_F(ScriptJSONTest, ScalarsTakeTheirRowsRules)
{
    JEverything* object = New<JEverything>("JEverything");
    // The same true gives 1 in the bool field and 0 in the byte field, so the two are told apart
    // by their type even though each is one byte wide.
    FromJSON(object, "{\"m_Bool\":true,\"m_Byte\":true,\"m_Char\":65,\"m_Int\":-3,\"m_Double\":2.5}");
    EXPECT_EQ(object->m_Bool.m_Byte, 1);
    EXPECT_EQ(object->m_Byte, 0) << "a byte is no boolean";
    EXPECT_EQ(object->m_Char, u'A');
    EXPECT_EQ(object->m_Int, -3);
    EXPECT_EQ(object->m_Double, 2.5);
    const std::string text = ToJSON(object);
    // A character is written as its number, not as text, and a string field that was not set is
    // written as "".
    for (const char* part : {"\"m_Bool\":true", "\"m_Char\":65", "\"m_Byte\":0", "\"m_String\":\"\""})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
}

TEST_F(ScriptJSONTest, CallbacksRunAroundReadsAndWritesUnlessSuppressed)
{
    JCallbacks* object = New<JCallbacks>("JCallbacks");
    FromJSON(object, "{\"m_Value\":6}");
    ToJSON(object);
    // The logged 6 shows that OnAfterDeserialize runs once the field is filled. Reading does not
    // call OnBeforeSerialize, and writing does not call OnAfterDeserialize.
    EXPECT_EQ(gScriptJSONCallbackLog, (std::vector<std::string>{"OnAfterDeserialize 6", "OnBeforeSerialize"}));
    gScriptJSONCallbackLog.clear();
    // The flag has to be given to each call; it silences the callback after reading as well as the
    // one before writing.
    FromJSON(object, "{\"m_Value\":1}", kJSONNoSerializationCallbacks);
    ToJSON(object, kJSONNoSerializationCallbacks);
    EXPECT_TRUE(gScriptJSONCallbackLog.empty());
}

TEST_F(ScriptJSONTest, NestedObjectsAndNullsAreWrittenAsFreshInstances)
{
    JEverything* object = New<JEverything>("JEverything");
    object->m_Triple = JTriple{1, 2, 3};
    // Element 0 is left null on purpose and element 1 gets an object, so the array covers both
    // cases.
    object->m_NestedArray = NewArray<JNested*>(Class("JNested"), 2);
    (*object->m_NestedArray)[1] = New<JNested>("JNested");
    (*object->m_NestedArray)[1]->v = 4;
    const std::string text = ToJSON(object);
    EXPECT_NE(text.find("\"m_Triple\":{\"a\":1,\"b\":2,\"c\":3}"), std::string::npos) << text;
    // A null object field is written as a default object, and the field itself stays null. A null
    // array element is treated differently: the new object is stored in the array.
    EXPECT_NE(text.find("\"m_Nested\":{\"v\":0}"), std::string::npos) << "a fresh instance";
    EXPECT_EQ(object->m_Nested, nullptr) << "which is not stored";
    EXPECT_NE(text.find("\"m_NestedArray\":[{\"v\":0},{\"v\":4}]"), std::string::npos) << text;
    ASSERT_NE((*object->m_NestedArray)[0], nullptr) << "a null element is replaced";
    // Nothing in the test assigns this 7, so it shows that the replacement was really constructed
    // and not just zeroed memory.
    EXPECT_EQ((*object->m_NestedArray)[0]->m_Constructed, 7);
    EXPECT_EQ(object->m_Curve, nullptr);
    // Null fields of engine types are written with the defaults of that type, here an empty curve
    // with its version and infinity modes.
    EXPECT_NE(text.find("\"m_Curve\":{\"serializedVersion\":\"2\",\"m_Curve\":[],\"m_PreInfinity\":2"), std::string::npos) << text;
    EXPECT_NE(text.find("\"m_Offset\":{\"m_Left\":0,\"m_Right\":0,\"m_Top\":0,\"m_Bottom\":0}"), std::string::npos);
    // Null arrays and lists come out as [], not as null. A null object reference is written with
    // both of its IDs at 0.
    EXPECT_NE(text.find("\"m_Ints\":[],\"m_IntList\":[],\"m_Strings\":[]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"m_GameObject\":{\"m_FileID\":0,\"m_PathID\":0}"), std::string::npos) << text;
}
} // namespace ScriptJSONTests
