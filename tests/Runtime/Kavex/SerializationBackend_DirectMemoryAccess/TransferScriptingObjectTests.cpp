// Running a class's command list over a managed object: the kind each
// transfer runs, the record kept in the script cache, nested ranges and
// embedded offsets, objects and lists made on the way, and the callbacks.
#include <functional>
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/FieldSerializationTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace FieldSerializationTests
{
namespace
{
using Calls = std::vector<std::string>;

// Runs command lists over managed objects and judges them by the trace they leave: the names noted
// by recording routines, the callback log and the fields of the object afterwards.
// RunEngineTransfer makes a real transfer and lets the engine's entry point choose the kind from
// the transfer and its options. Tests that need a particular table name the kind themselves
// through TransferScriptingObjectWithKind. The trace and the array mode are globals, so a test
// clears the one between runs and sets the other before a run. Tables are installed before the
// first run that uses them.
enum class EngineTransfer
{
    kWrite,
    kRead,
    kTypeTree,
    kSafeRead,
    // A tolerant read against the class's own tree over zero bytes: every field is stored.
    kSafeReadOwnTree,
    kRemap,
};

// The engine entry point of one transfer, with a transfer made for the run.
void RunEngineTransfer(EngineTransfer which, uint32_t options, bool writeBack, ScriptingObjectPtr object,
                       ScriptingClassPtr klass, KavexScriptCache* scriptCache = nullptr)
{
    // Not every argument reaches every transfer: writeBack matters to the remapper alone, and the
    // plain tolerant read does not take the options, because its reader is never given them.
    switch (which)
    {
        case EngineTransfer::kWrite:
        {
            // The written bytes are thrown away; the buffer just has to outlive the transfer that
            // fills it.
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            BinaryWriteTransfer transfer(options, bytes);
            TransferScriptingObject(transfer, object, klass, scriptCache);
            break;
        }
        case EngineTransfer::kRead:
        {
            BinaryReadTransfer transfer(options);
            TransferScriptingObject(transfer, object, klass, scriptCache);
            break;
        }
        case EngineTransfer::kTypeTree:
        {
            TypeTree tree(kMemTypeTree);
            TypeTreeBuildTransfer transfer(tree, options);
            TransferScriptingObject(transfer, object, klass, scriptCache);
            break;
        }
        case EngineTransfer::kSafeRead:
        {
            SafeBinaryRead transfer;
            TransferScriptingObject(transfer, object, klass, scriptCache);
            break;
        }
        case EngineTransfer::kSafeReadOwnTree:
        {
            TypeTree tree(kMemTypeTree);
            {
                // Describes the class by running the type tree transfer without an object, so the
                // tree holds the fields the class itself would store and the read below finds each
                // one. The inner scope ends this transfer before the tree is read.
                TypeTreeBuildTransfer describe(tree, 0);
                describe.BeginTransfer("Base", "Base", nullptr, 0);
                TransferScriptingObject(describe, nullptr, klass, nullptr);
                describe.EndTransfer();
            }
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            // The buffer has to cover all the tree describes. A class with more than 256 bytes of
            // stored data needs a larger one here.
            bytes.resize_zeroed(256);
            MemoryCacheReader source(bytes);
            SafeBinaryRead transfer;
            transfer.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), options, kMemSerialization).InitRead(&source, 0, bytes.size());
            // Enters the node under the same name the description opened, so that the fields are
            // looked up among its children.
            transfer.BeginTransfer("Base", "Base", nullptr, true);
            TransferScriptingObject(transfer, object, klass, scriptCache);
            transfer.EndTransfer();
            break;
        }
        case EngineTransfer::kRemap:
        {
            PPtrRemapTransfer transfer(options, writeBack);
            TransferScriptingObject(transfer, object, klass, scriptCache);
            break;
        }
    }
}

// Each index gives a function of its own with the plain routine signature. A routine gets no
// argument for the table it came from, so the index is built into its type and written to the
// trace, as in "kind 3 m_Value".
template <uint16_t Index>
void RecordKindIndex(const SerializationCommandPayload& command, CommandRunContext&)
{
    gRecordedRoutines.push_back("kind " + std::to_string(Index) + " " + command.fieldName);
}

template <uint16_t Index>
TransferKindRoutines KindTaggingRoutines()
{
    TransferKindRoutines routines;
    // Sets the value routine of the Int32 row and leaves the others as they are. Such a table
    // suits a class like RulesItem, whose one recorded field is an int.
    routines.rows[kBuiltinRowInt32].transferValue = &RecordKindIndex<Index>;
    return routines;
}

template <class T>
T* As(ScriptingObjectPtr object)
{
    // The cast checks nothing: the caller has to know that the object is of the class whose layout
    // T mirrors.
    return static_cast<T*>(object);
}

using TransferScriptingObjectTest = FieldSerializationTest;

TEST_F(TransferScriptingObjectTest, EachTransferRunsItsKind)
{
    // Each table is tagged with the index of the kind it is stored under, so the number in the
    // trace tells which table the transfer reached.
    InstallKind(kTransferKindBinaryRead, KindTaggingRoutines<1>());
    InstallKind(kTransferKindBinaryWrite, KindTaggingRoutines<3>());
    InstallKind(kTransferKindSafeBinaryRead, KindTaggingRoutines<5>());
    InstallKind(kTransferKindTypeTreeBuild, KindTaggingRoutines<6>());
    InstallKind(kTransferKindRemapAllFields, KindTaggingRoutines<7>());
    struct Case
    {
        EngineTransfer transfer;
        uint32_t options;
        Calls calls;
    };
    // The references-only remap list leaves the int out.
    const Case cases[] = {
        {EngineTransfer::kWrite, 0, {"kind 3 m_Value"}},  {EngineTransfer::kRead, 0, {"kind 1 m_Value"}},
        {EngineTransfer::kTypeTree, 0, {"kind 6 m_Value"}}, {EngineTransfer::kSafeRead, 0, {"kind 5 m_Value"}},
        {EngineTransfer::kRemap, 1, {"kind 7 m_Value"}},  {EngineTransfer::kRemap, 0, {}},
    };
    ScriptingObjectPtr object = Scripting::NewObject(Class("RulesItem"));
    for (const Case& testCase : cases)
    {
        // The trace grows across runs, so without this each case would also see the calls of the
        // cases before it.
        gRecordedRoutines.clear();
        // The remap rows differ in their options alone. With 1 the full list runs and leaves "kind
        // 7 m_Value"; with 0 the references-only list runs, which has no command for the int, and
        // the trace stays empty.
        RunEngineTransfer(testCase.transfer, testCase.options, true, object, Class("RulesItem"));
        EXPECT_EQ(gRecordedRoutines, testCase.calls) << int(testCase.transfer) << " " << testCase.options;
    }
}

TEST_F(TransferScriptingObjectTest, TheScriptCacheKeepsTheRecordForLaterRuns)
{
    InstallRecordingKind<BinaryReadTransfer>();
    KavexScriptCache* scriptCache = KavexScriptCache::PopulateMethods(Class("Item"), nullptr, 0);
    ScriptingObjectPtr object = Scripting::NewObject(Class("Item"));
    BinaryReadTransfer transfer;
    TransferScriptingObjectWithKind(transfer, kRecordingKind, object, Class("Item"), scriptCache);
    // Compares pointers: the slot holds the very record the shared cache keeps, not a copy, so the
    // script cache must not be taken as its owner.
    EXPECT_EQ(scriptCache->serializationCommands, SerializationCache::GetCommandsForClass(Class("Item")));
    EXPECT_EQ(gRecordedRoutines, (Calls{"value m_Value", "value a", "value b", "value c"}));

    // A record in the slot is used as it is, without a lookup.
    ClassSerializationCommands* other = ClassSerializationCommands::Create();
    bool depthWarningLogged = false;
    // The planted record is built from RulesItem, whose list leaves one entry where Item's leaves
    // four. The trace therefore shows which of the two records the next run used.
    BuildSerializationCommandListForKind(kRecordingKind, Class("RulesItem"), *other, depthWarningLogged);
    scriptCache->serializationCommands = other;
    gRecordedRoutines.clear();
    TransferScriptingObjectWithKind(transfer, kRecordingKind, object, Class("Item"), scriptCache);
    EXPECT_EQ(gRecordedRoutines, (Calls{"value m_Value"}));
    // The test owns the planted record, so the slot is emptied before the record is destroyed.
    // Otherwise the script cache would still point to it when it is released.
    scriptCache->serializationCommands = nullptr;
    ClassSerializationCommands::Destroy(other);
    scriptCache->Release();
}

TEST_F(TransferScriptingObjectTest, NestedRangesRunOnceAtTheirEmbeddedOffsets)
{
    InstallRecordingKind<BinaryReadTransfer>();
    ScriptingObjectPtr object = Scripting::NewObject(Class("Embedding"));
    BinaryReadTransfer transfer;
    TransferScriptingObjectWithKind(transfer, kRecordingKind, object, Class("Embedding"), nullptr);
    // Nested structs and the class field leave no entry of their own, only the values inside them.
    // The repeated names are fields at different levels, not commands run twice.
    const Calls expected{"value m_First", "value m_Pad", "value m_Pad", "value m_Value", "value m_Value"};
    EXPECT_EQ(gRecordedRoutines, expected);
    const Embedding* embedding = As<Embedding>(object);
    // The recording routine stores a running number when it reads, so a field holds the position
    // of its command in the trace. The first command writes 1 to m_First and the fourth writes 4
    // to the innermost m_Value. A wrong embedded offset would put a number into another field or
    // lose it.
    EXPECT_EQ(embedding->m_First, 1);
    EXPECT_EQ(embedding->m_Outer.m_Pad, 2);
    EXPECT_EQ(embedding->m_Outer.m_Middle.m_Pad, 3);
    EXPECT_EQ(embedding->m_Outer.m_Middle.m_Inner.m_Value, 4);
    ASSERT_NE(embedding->m_Class, nullptr);
    // The recorded commands write 1 to 5, so the 7 cannot come from them. It shows that the object
    // made for the null field was constructed and not merely allocated.
    EXPECT_EQ(embedding->m_Class->m_Constructed, 7);
    EXPECT_EQ(embedding->m_Class->m_Value, 5);

    // Without an object every command still runs once.
    gRecordedRoutines.clear();
    // Describing a class for a type tree depends on this: RunEngineTransfer passes no object there
    // either, and nested fields must still be visited.
    TransferScriptingObjectWithKind(transfer, kRecordingKind, nullptr, Class("Embedding"), nullptr);
    EXPECT_EQ(gRecordedRoutines, expected);
}

TEST_F(TransferScriptingObjectTest, EveryKindStoresANewObjectInANullClassField)
{
    for (EngineTransfer transfer : {EngineTransfer::kWrite, EngineTransfer::kRead, EngineTransfer::kTypeTree,
                                    EngineTransfer::kSafeRead, EngineTransfer::kRemap})
    {
        // A new object for each kind, because the first run fills m_Class and the later ones would
        // find nothing left to create.
        ScriptingObjectPtr object = Scripting::NewObject(Class("Embedding"));
        // The options are 1 for the sake of the remapper, which then runs its full list. The
        // references-only list leaves plain ints out and might never come to m_Class.
        RunEngineTransfer(transfer, 1, true, object, Class("Embedding"));
        const NestedClass* created = As<Embedding>(object)->m_Class;
        ASSERT_NE(created, nullptr) << int(transfer);
        EXPECT_EQ(created->m_Constructed, 7) << int(transfer);
    }
}

TEST_F(TransferScriptingObjectTest, ListsAndArraysAreReplacedOnlyByReaders)
{
    // The same holder class is run under three kinds, one for each type of transfer, because the
    // treatment of a null or replaced array depends on whether the transfer reads, writes or
    // remaps.
    InstallRecordingKind<BinaryReadTransfer>(kRecordingKind);
    InstallRecordingKind<BinaryWriteTransfer>(TransferKindId{11});
    InstallRecordingKind<PPtrRemapTransfer>(TransferKindId{10});
    ScriptingClassPtr holderClass = Class("ListHolder");

    // A reader's array becomes the list's backing array (+16) with its count (+24).
    ScriptingObjectPtr read = Scripting::NewObject(holderClass);
    // The mode tells the recording array routine what to hand back, here a new array of three
    // elements, and has to be set before the run.
    gRecordedArrayMode = RecordedArrayMode::kReadThree;
    BinaryReadTransfer reader;
    TransferScriptingObjectWithKind(reader, kRecordingKind, read, holderClass, nullptr);
    // A null list is handed over as the new, empty list; a null array as no array.
    EXPECT_EQ(gRecordedRoutines, (Calls{"array m_List 0", "array m_Array -1"}));
    const ListHolder* holder = As<ListHolder>(read);
    ASSERT_NE(holder->m_List, nullptr);
    ASSERT_NE(holder->m_List->m_Items, nullptr);
    EXPECT_EQ(holder->m_List->m_Size, 3);
    EXPECT_EQ((*holder->m_List->m_Items)[2], 3);
    ASSERT_NE(holder->m_Array, nullptr);
    EXPECT_EQ(holder->m_Array->Length(), 3u);

    // The list's count, not its capacity, is the length handed over.
    auto* backing = static_cast<Array<int32_t>*>(Scripting::NewScriptingArray(GetCommonScriptingClasses()->int32, 4, 8));
    // The array is stored into a managed object, so the store goes through the write barrier to
    // let the garbage collector learn of the reference. The count set after it is a plain integer
    // and needs none. The array has more room than the two elements the count reports, so the 2 in
    // the trace can only come from the count.
    Scripting::GCWriteBarrier(&holder->m_List->m_Items, reinterpret_cast<ScriptingObjectPtr>(backing));
    holder->m_List->m_Size = 2;
    gRecordedRoutines.clear();
    gRecordedArrayMode = RecordedArrayMode::kLeave;
    TransferScriptingObjectWithKind(reader, kRecordingKind, read, holderClass, nullptr);
    EXPECT_EQ(gRecordedRoutines, (Calls{"array m_List 2", "array m_Array 3"}));
    // The routine left the array as it was, so the list still has the same backing array and not a
    // copy trimmed to two elements.
    EXPECT_EQ(holder->m_List->m_Items, backing);

    // Nothing read: a null list stays null.
    ScriptingObjectPtr absent = Scripting::NewObject(holderClass);
    gRecordedArrayMode = RecordedArrayMode::kNoArray;
    // The reader is again handed a new list for the null field, but as the routine returns no
    // array, that list is dropped and not stored.
    TransferScriptingObjectWithKind(reader, kRecordingKind, absent, holderClass, nullptr);
    EXPECT_EQ(As<ListHolder>(absent)->m_List, nullptr);
    EXPECT_EQ(As<ListHolder>(absent)->m_Array, nullptr);

    // Writers and the remapper get an empty array for null and store nothing,
    // unless the remapper writes its results back.
    gRecordedArrayMode = RecordedArrayMode::kLeave;
    // One object serves the writer and both remappers. The run that writes back has to come last,
    // since it fills the null fields the others must find and leave null.
    ScriptingObjectPtr written = Scripting::NewObject(holderClass);
    gRecordedRoutines.clear();
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        BinaryWriteTransfer writer(0, bytes);
        TransferScriptingObjectWithKind(writer, TransferKindId{11}, written, holderClass, nullptr);
        PPtrRemapTransfer remapper(0, false);
        TransferScriptingObjectWithKind(remapper, TransferKindId{10}, written, holderClass, nullptr);
    }
    // The first two entries are the writer's and the last two the remapper's. A null array shows
    // as 0 here and as -1 for a reader, because these transfers get an empty array in its place.
    EXPECT_EQ(gRecordedRoutines, (Calls{"array m_List 0", "array m_Array 0", "array m_List 0", "array m_Array 0"}));
    EXPECT_EQ(As<ListHolder>(written)->m_List, nullptr);
    EXPECT_EQ(As<ListHolder>(written)->m_Array, nullptr);
    PPtrRemapTransfer writingBack(0, true);
    TransferScriptingObjectWithKind(writingBack, TransferKindId{10}, written, holderClass, nullptr);
    ASSERT_NE(As<ListHolder>(written)->m_List, nullptr);
    EXPECT_EQ(As<ListHolder>(written)->m_List->m_Size, 0);
    ASSERT_NE(As<ListHolder>(written)->m_Array, nullptr);
    EXPECT_EQ(As<ListHolder>(written)->m_Array->Length(), 0u);
}

TEST_F(TransferScriptingObjectTest, CallbacksRunPerKindOnObjectsAndStructsInPlace)
{
    struct Case
    {
        const char* name;
        std::function<void(ScriptingObjectPtr)> run;
        bool before;
        bool after;
    };
    const ScriptingClassPtr hostClass = Class("CallbackHost");
    // The returned function runs after this one has ended, so it captures its arguments by value;
    // references to them would dangle.
    auto engine = [hostClass](EngineTransfer transfer, uint32_t options, bool writeBack) {
        return [=](ScriptingObjectPtr object) { RunEngineTransfer(transfer, options, writeBack, object, hostClass); };
    };
    // A remap that writes back runs both callbacks with options 0, but loses the second with
    // options 1, because the full remap list holds no after-deserialize command. Without writing
    // back, the references-only list holds that command but it does not run. The option against
    // callbacks stops both for writers and readers, while for the remapper it stops just the one
    // before.
    const Case cases[] = {
        {"write", engine(EngineTransfer::kWrite, 0, true), true, false},
        {"write without callbacks", engine(EngineTransfer::kWrite, kTransferOptionNoSerializationCallbacks, true), false,
         false},
        {"read", engine(EngineTransfer::kRead, 0, true), false, true},
        {"read without callbacks", engine(EngineTransfer::kRead, kTransferOptionNoSerializationCallbacks, true), false,
         false},
        {"tolerant read", engine(EngineTransfer::kSafeReadOwnTree, 0, true), false, true},
        {"type tree", engine(EngineTransfer::kTypeTree, 0, true), false, false},
        {"remap writing back", engine(EngineTransfer::kRemap, 0, true), true, true},
        {"remap", engine(EngineTransfer::kRemap, 0, false), true, false},
        {"remap for a file", engine(EngineTransfer::kRemap, 1, true), true, false},
        {"remap without callbacks", engine(EngineTransfer::kRemap, kTransferOptionNoSerializationCallbacks, true), false,
         true},
    };
    for (const Case& testCase : cases)
    {
        gFieldCallbackLog.clear();
        // The callback counters live in the object's struct, so each case needs a new object to
        // start from zero.
        ScriptingObjectPtr object = Scripting::NewObject(hostClass);
        testCase.run(object);
        // The log is expected to name the host's callbacks alone. Those of the struct are checked
        // through its own counters instead.
        Calls expected;
        if (testCase.before)
            expected.push_back("CallbackHost.OnBeforeSerialize");
        if (testCase.after)
            expected.push_back("CallbackHost.OnAfterDeserialize");
        EXPECT_EQ(gFieldCallbackLog, expected) << testCase.name;
        // The struct's callbacks ran on the struct inside the object.
        const CallbackStruct& inPlace = As<CallbackHost>(object)->m_Struct;
        // The counters are read from the struct's place inside the object. Had the callbacks been
        // run on a boxed copy, the counts would have gone to that copy and these would still be 0.
        EXPECT_EQ(inPlace.m_Before, testCase.before ? 1 : 0) << testCase.name;
        EXPECT_EQ(inPlace.m_After, testCase.after ? 1 : 0) << testCase.name;
    }

    // A throwing callback is logged and the run goes on.
    CallbackHost::s_Throw = true;
    ScopedLogCapture capture;
    ScriptingObjectPtr object = Scripting::NewObject(hostClass);
    RunEngineTransfer(EngineTransfer::kWrite, 0, true, object, hostClass);
    EXPECT_EQ(capture.CountContaining("OnBeforeSerialize failed"), 1u);
    // The host's callback comes first in the list and throws, so a count of 1 in the struct shows
    // that the commands after it still ran.
    EXPECT_EQ(As<CallbackHost>(object)->m_Struct.m_Before, 1);
}
} // namespace
} // namespace FieldSerializationTests
