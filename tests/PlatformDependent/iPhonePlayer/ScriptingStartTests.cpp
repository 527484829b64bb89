// The platform's scripting start over the real runtime: a metadata file that
// does not match ends the process with the fixed message; a good one starts
// the root domain with every internal call registered.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "PlatformDependent/iPhonePlayer/ScriptingStart.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Platform/Kavex/KavexMetadataFile.h"
#include "Runtime/Misc/ProcessExit.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/ScriptStackTrace.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingProfiler.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingRoot_Kavex.h"
#include "Runtime/Containers/CoreString.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The hooks are plain function pointers without a context argument, so what they record has to
// live at file scope.
std::vector<int32_t> gExitStatuses;
std::set<std::string> gRegisteredNames;
std::set<const void*> gRegisteredFunctions;

void RecordExit(int32_t status) { gExitStatuses.push_back(status); }

// Sets drop repeats. If two names shared one function, gRegisteredFunctions would end up smaller
// than gRegisteredNames.
void RecordRegistration(const char* name, const void* function)
{
    gRegisteredNames.insert(name);
    gRegisteredFunctions.insert(function);
}

// Never needs to do anything: its address only gives the shutdown a callback to clear.
void IgnoreTrace(const char*, core::string&, core::string&, core::string&, int32_t&, int32_t, int32_t, int32_t) {}

class ScriptingStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root domain belongs to the process. One left by another test would make the checks
        // for a null domain meaningless, so the test stops here.
        ASSERT_EQ(KavexDomainGet(), nullptr) << "this suite starts the root domain itself";
        // The process id keeps test runs at the same time apart. The folder is removed first
        // because an id can be reused after a run that did not clean up.
        m_Data = std::filesystem::temp_directory_path() / ("quarn-scripting-start-" + std::to_string(getpid())) / "Data";
        std::filesystem::remove_all(m_Data.parent_path());
        std::filesystem::create_directories(m_Data / "Managed" / kKavexMetadataFolder);
        gExitStatuses.clear();
        // Exit requests are recorded instead of ending the process, which lets a test go on after
        // EngineInitScripting fails.
        SetProcessExitHook(&RecordExit);
    }
    void TearDown() override
    {
        // Also runs when no domain was started or the test has already shut it down, so the call
        // has to cope with both.
        ShutdownScriptingRoot();
        ResetProcessExitHookForTests();
        std::filesystem::remove_all(m_Data.parent_path());
    }
    std::string MetadataPath() const
    {
        return (m_Data / "Managed" / kKavexMetadataFolder / kKavexMetadataFileName).string();
    }

    std::filesystem::path m_Data;
};

TEST_F(ScriptingStartTest, CorruptMetadataFailsTheStartAndTheEntryExitsWithOne)
{
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the start reads it.
    std::ofstream(MetadataPath(), std::ios::binary) << "not a metadata file at all";
    // Both the list and the runtime's table are reset before the listener is added, so the counts
    // below cover a full registration.
    ResetRegisterAllInternalCallsForTests();
    KavexResetInternalCalls();
    AddInternalCallRegistrationListener(&RecordRegistration);
    {
        ScopedLogCapture logs;
        EXPECT_FALSE(StartScriptingRuntime(m_Data.string().c_str()));
        EXPECT_EQ(logs.CountContaining("rejected"), 1u);
    }
    // A failed start only returns false. Ending the process is left to the engine's entry, tried
    // next.
    EXPECT_TRUE(gExitStatuses.empty());
    {
        // The engine's entry over the same Data folder: the reader's entry
        // names the failed check; the start's own line comes last.
        const char* arguments[] = {"quarn-player"};
        // EngineInitScripting takes no arguments and works on the Data folder given here, so this
        // call must come first. The captures open after it and hold only the output of the
        // scripting start.
        EngineStartRuntime(1, arguments, m_Data.string().c_str());
        ScopedLogCapture logs;
        ScopedConsoleCapture console;
        EngineInitScripting();
        // Only the end of the text is compared, because the metadata reader's own message may
        // stand before it.
        const std::string text = console.Text();
        const std::string line = "   KAVEX initialization failed\n";
        ASSERT_GE(text.size(), line.size());
        EXPECT_EQ(text.substr(text.size() - line.size()), line);
        // Undoes what EngineStartRuntime left in the process: data folder, command line and boot
        // configuration.
        ResetDataFolderPathForTests();
        ResetCommandLineForTests();
        GetBootConfig().Clear();
    }
    // One status for two failed starts: the direct one added none.
    EXPECT_EQ(gExitStatuses, std::vector<int32_t>{1});
    EXPECT_EQ(KavexDomainGet(), nullptr);

    // The list ran first, before the runtime was asked to start.
    EXPECT_EQ(gRegisteredNames.size(), 845u);
    EXPECT_EQ(gRegisteredFunctions.size(), 845u);
    EXPECT_EQ(KavexInternalCallCount(), 845);
    EXPECT_NE(KavexLookupInternalCall("QuarnEngine.Transform::GetParent"), nullptr);
}

TEST_F(ScriptingStartTest, GoodMetadataStartsTheRootDomainFromTheManagedFolder)
{
    // Writes a valid file to the same path the other test fills with text, so the metadata is what
    // decides between the two outcomes.
    ASSERT_TRUE(KavexMetadataWriteFile(MetadataPath().c_str()));
    const std::string managed = (m_Data / "Managed").string();
    ASSERT_TRUE(StartScriptingRuntime(m_Data.string().c_str()));
    EXPECT_TRUE(gExitStatuses.empty());
    ASSERT_NE(KavexDomainGet(), nullptr);
    EXPECT_STREQ(KavexDomainGetName(KavexDomainGet()), "KAVEX Root Domain");
    // Both folders are Data/Managed, although the start was given Data.
    EXPECT_EQ(std::string(KavexGetConfigFolder()), managed);
    EXPECT_EQ(std::string(KavexGetDataFolder()), managed);
    // One empty argument.
    EXPECT_EQ(KavexGetCommandLineArgumentCount(), 1);
    EXPECT_STREQ(KavexGetCommandLineArgument(0), "");
    EXPECT_EQ(KavexGetUnhandledExceptionPolicy(), 0);
    EXPECT_EQ(GetScriptingClassUserDataOffset(), Scripting::GetClassUserDataOffset());
    EXPECT_TRUE(ScriptingProfiler::IsInitialized());

    // A call is reached through its managed declaration, whose
    // parameter types are the managed classes rather than the engine's.
    ScriptingInvocation isBehaviour(Scripting::GetClassFromImage("QuarnEngine.CoreModule.dll", "QuarnEngine", "KavexBehaviour"),
                                    "IsObjectKavexBehaviour");
    ASSERT_NE(isBehaviour.GetMethod(), nullptr);
    // A null object is a valid argument here: the answer must be false with no exception raised.
    isBehaviour.Arguments().AddObject(nullptr);
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_FALSE(isBehaviour.InvokeBool(&exception));
    EXPECT_EQ(exception, nullptr);

    // Set just before the shutdown, so the null check below shows that the shutdown cleared it.
    SetScriptStackTraceCallback(&IgnoreTrace);
    // Called here rather than left to TearDown so that its effects can be checked.
    ShutdownScriptingRoot();
    EXPECT_EQ(KavexDomainGet(), nullptr);
    EXPECT_EQ(GetScriptStackTraceCallback(), nullptr);
    EXPECT_FALSE(ScriptingProfiler::IsInitialized());
}
} // namespace
