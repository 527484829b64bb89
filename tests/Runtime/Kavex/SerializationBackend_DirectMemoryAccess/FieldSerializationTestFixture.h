#pragma once
// The fixture of the script-field serialization tests: a scripting manager
// over the core module and "KavexTests.dll", empty serialization caches, and a
// recording transfer kind at a free table index whose routines note what ran
// (the shared routines are the engine's own).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/CommandRunContext.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SharedCommandRoutines.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Core/Callbacks/EndOfFrameCallback.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Kavex/KavexTestClasses.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/FieldSerializationTestClasses.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace FieldSerializationTests
{
// Free table indices: no engine or module kind uses them.
inline constexpr TransferKindId kRecordingKind{12};
inline constexpr TransferKindId kRecordingReferencesOnlyKind{0x10C};

// "<routine> <field>" per call, in run order; array routines add the length they were handed.
extern std::vector<std::string> gRecordedRoutines;

// What the recording array routines leave in the slot.
enum class RecordedArrayMode
{
    kLeave, // as handed over
    kReadThree, // a new array of three elements 1, 2, 3
    kNoArray, // length -1: nothing was read
};
extern RecordedArrayMode gRecordedArrayMode;
// The Int32 value routine writes 1, 2, 3 ... into the fields it meets.
extern int32_t gRecordedStamp;

// Every row, the nested array, the managed-reference and object-reference rows record.
void FillRecordingRowRoutines(TransferKindRoutines& routines);

template <class Transfer>
TransferKindRoutines MakeRecordingRoutines()
{
    TransferKindRoutines routines;
    FillRecordingRowRoutines(routines);
    routines.invokeCallback = &InvokeSerializationCallback<Transfer>;
    routines.transferArrayOrList = &TransferArrayOrList<Transfer>;
    routines.nestedObject.transferValue = &TransferNestedObjectField;
    return routines;
}

class FieldSerializationTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        m_Manager = StartKavexManagerForTests(
            {{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {KavexTests::kImage, 0}});
        ResetSerializationCaches();
        gRecordedRoutines.clear();
        gFieldCallbackLog.clear();
        gRecordedArrayMode = RecordedArrayMode::kLeave;
        gRecordedStamp = 0;
        CallbackHost::s_Throw = false;
    }
    void TearDown() override
    {
        for (TransferKindId kind : m_InstalledKinds)
            DestroyTransferFunctionScriptingTraits(TransferFunctionScriptingTraitsCache::Set(kind, nullptr));
        // Tests may replace engine tables: the engine's own come back.
        RegisterEngineTransferFunctionScriptingTraits(nullptr);
        ResetSerializationCaches();
        CallbackHost::s_Throw = false;
        ObjectModelTest::TearDown();
    }

    // Drops every record and runs the deletions queued for the frame ends.
    static void ResetSerializationCaches()
    {
        GlobalCallbacks::Get().clearSerializationCaches.Invoke();
        EndOfFrameCallback::Run();
        EndOfFrameCallback::Run();
    }

    static ScriptingClassPtr Class(const char* name)
    {
        return Scripting::GetClassFromName(KavexFindImage(KavexTests::kImage), kFieldTestsNamespace, name);
    }

    // A table of the kind with these routines, removed again after the test
    // (engine kinds get the engine's tables back).
    TransferFunctionScriptingTraits& InstallKind(TransferKindId kind, const TransferKindRoutines& routines,
                                                 ScriptingClassPtr styleClass = nullptr)
    {
        m_InstalledKinds.push_back(kind);
        return *CreateTransferFunctionScriptingTraits(kind, routines, styleClass);
    }
    template <class Transfer>
    TransferFunctionScriptingTraits& InstallRecordingKind(TransferKindId kind = kRecordingKind)
    {
        return InstallKind(kind, MakeRecordingRoutines<Transfer>());
    }

    // The kind's list for the class, built apart from the cache.
    static SerializationCommandList BuildList(ScriptingClassPtr klass, TransferKindId kind)
    {
        ClassSerializationCommands* record = ClassSerializationCommands::Create();
        bool depthWarningLogged = false;
        BuildSerializationCommandListForKind(kind, klass, *record, depthWarningLogged);
        const SerializationCommandList* list = record->FindList(kind);
        SerializationCommandList copy;
        if (list)
            copy = *list;
        ClassSerializationCommands::Destroy(record);
        return copy;
    }

    static std::vector<std::string> FieldNames(const SerializationCommandList& list)
    {
        std::vector<std::string> names;
        for (const SerializationCommand& command : list)
            names.push_back(command.payload.fieldName ? command.payload.fieldName : "<callback>");
        return names;
    }

    KavexManager* m_Manager = nullptr;
    std::vector<TransferKindId> m_InstalledKinds;
};
} // namespace FieldSerializationTests
