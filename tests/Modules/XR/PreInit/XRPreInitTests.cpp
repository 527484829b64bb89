// The pre-initialisation service: its defaults, providers replacing each
// other, the boot option's library of the Plugins folder, and its place
// before discovery on the before-graphics-device list.
#include <filesystem>
#include <thread>
#include "Modules/XR/PreInit/XRPreInit.h"
#include "Modules/XR/Stats/XRStats.h"
#include "Modules/XR/Subsystems/Input/XRInputListeners.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Plugins.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "tests/Modules/XR/XRTestSupport.h"

namespace XRTests
{
namespace
{
// Drives the process-wide pre-init service through its interface table, its direct setter and the
// boot option, and reads the outcome back through its queries. Provider, boot configuration and
// plug-in folder are shared state, so the fixture clears the first two before each test and all
// three after it. The providers are small functions whose answers differ from the defaults, which
// shows who answered. The last test stands apart from the fixture and checks where the service is
// placed in the XR module's start-up.
class XRPreInitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetBootConfig().Clear();
        GetXRPreInit().SetProvider(QuarnXRPreInitProvider{});
    }
    void TearDown() override
    {
        GetBootConfig().Clear();
        GetXRPreInit().SetProvider(QuarnXRPreInitProvider{});
        SetPluginFolderForTests(nullptr);
    }
};

// Writes 7 but returns false, the reverse of the default, which returns true with flags 0. A
// caller can thus tell that both the value and the result come from the provider.
bool Flags7(void*, uint64_t* flags)
{
    *flags = 7;
    return false;
}
// The sum makes the answer depend on both arguments and on the user data: 1 + 2 + 100 gives 103 in
// the replacement test.
bool AdapterOf(void* userData, uint64_t first, uint64_t second, uint64_t* id)
{
    *id = first + second + *static_cast<uint64_t*>(userData);
    return true;
}

TEST_F(XRPreInitTest, WithoutAProviderTheQueriesGiveTheirDefaults)
{
    XRPreInit::RegisterInterface();
    EXPECT_NE(GetPluginInterfaces()->FindInterface(&kXRPreInitGUID), nullptr);
    EXPECT_EQ(GetXRPreInitInterface(), &GetXRPreInit());
    // The values start at 9 so that a query which leaves its output alone is not mistaken for one
    // that writes 0.
    uint64_t flags = 9, id = 9;
    EXPECT_TRUE(GetXRPreInit().GetFlags(&flags));
    EXPECT_EQ(flags, 0u);
    EXPECT_FALSE(GetXRPreInit().GetAdapterId(1, 2, &id));
    EXPECT_EQ(id, 0u);
    uint32_t count = 9;
    char buffer[16] = {'x', 'x'};
    // With capacity 0 the query still succeeds and sets the count, but must not touch the buffer.
    EXPECT_TRUE(GetXRPreInit().GetFirstNameList(0, &count, buffer));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(buffer[0], 'x') << "nothing written";
    // With room for 16 the empty list is its terminator alone: the count is 1, the first character
    // becomes zero and the second keeps its x.
    EXPECT_TRUE(GetXRPreInit().GetSecondNameList(16, &count, buffer));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');
}

TEST_F(XRPreInitTest, ALaterProviderReplacesAllFourFunctionsNullsIncluded)
{
    auto* table = static_cast<IQuarnXRPreInit*>(GetPluginInterfaces()->FindInterface(&kXRPreInitGUID));
    // The interface may not be registered yet when this test runs on its own, so it is registered
    // only if the lookup finds nothing.
    if (!table)
    {
        XRPreInit::RegisterInterface();
        table = static_cast<IQuarnXRPreInit*>(GetPluginInterfaces()->FindInterface(&kXRPreInitGUID));
    }
    ASSERT_NE(table, nullptr);
    uint64_t offset = 100;
    const QuarnXRPreInitProvider first{&offset, &Flags7, &AdapterOf, nullptr, nullptr};
    table->RegisterPreInitProvider(&first);
    // Registering null is ignored: the queries below still get 7 and 103 from the first provider.
    table->RegisterPreInitProvider(nullptr);
    uint64_t flags = 0, id = 0;
    EXPECT_FALSE(GetXRPreInit().GetFlags(&flags));
    EXPECT_EQ(flags, 7u);
    EXPECT_TRUE(GetXRPreInit().GetAdapterId(1, 2, &id));
    EXPECT_EQ(id, 103u);
    // A provider made of nulls replaces the first one as a whole. Nothing of the earlier functions
    // is kept, so each query falls back to its default.
    const QuarnXRPreInitProvider second{nullptr, nullptr, nullptr, nullptr, nullptr};
    table->RegisterPreInitProvider(&second);
    EXPECT_TRUE(GetXRPreInit().GetFlags(&flags));
    EXPECT_EQ(flags, 0u);
    EXPECT_FALSE(GetXRPreInit().GetAdapterId(1, 2, &id));
}

TEST_F(XRPreInitTest, TheBootOptionsLibraryOfThePluginsFolderRegistersItsProviderAndARefusedNameCallsNothing)
{
    const std::filesystem::path library(QUARN_XR_PREINIT_PLUGIN);
    // The folder is set to the library's own directory and the option holds just the file name,
    // the form that is accepted. RegisterInterface reads the option, so both settings must come
    // before it.
    SetPluginFolderForTests(library.parent_path().c_str());
    GetBootConfig().Set(kXRPreInitLibraryOption, library.filename().c_str());
    XRPreInit::RegisterInterface();
    uint64_t flags = 0;
    EXPECT_TRUE(GetXRPreInit().GetFlags(&flags));
    EXPECT_EQ(flags, 42u) << "XRSDKPreInit registered its provider";

    // The provider from the successful load is removed first; otherwise its 42 would still answer
    // and hide whether the refused names called anything.
    GetXRPreInit().SetProvider(QuarnXRPreInitProvider{});
    // Both names, the full path and the one that climbs out of the folder and back in, lead to the
    // library that has just loaded. The refusal is therefore due to the form of the name and not
    // to a missing file.
    for (const std::string& name : {library.string(), "../" + library.parent_path().filename().string() + "/" + library.filename().string()})
    {
        GetBootConfig().Set(kXRPreInitLibraryOption, name.c_str());
        ScopedLogCapture log;
        XRPreInit::RegisterInterface();
        EXPECT_EQ(log.CountContaining("Plugins: Couldn't open "), 1u) << name;
        EXPECT_TRUE(GetXRPreInit().GetFlags(&flags));
        EXPECT_EQ(flags, 0u) << name << ": nothing was called";
    }
}

TEST_F(XRPreInitTest, ProvidersAndQueriesFromTwoThreadsSeeWholeProviders)
{
    // Static, because the last provider registered keeps pointing at these values after the test
    // body ends, until TearDown replaces it.
    static uint64_t offsets[2] = {10, 20};
    const QuarnXRPreInitProvider providers[2] = {{&offsets[0], &Flags7, &AdapterOf, nullptr, nullptr},
                                                 {&offsets[1], nullptr, &AdapterOf, nullptr, nullptr}};
    // The writer switches between the two providers while this thread queries, so a query can fall
    // in the middle of a replacement.
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i)
            RegisterPreInitProvider(&providers[i % 2]);
    });
    bool whole = true;
    for (int i = 0; i < 200; ++i)
    {
        uint64_t id = 0;
        const bool answered = GetXRPreInit().GetAdapterId(1, 2, &id);
        // The allowed answers are 1 + 2 + 10 = 13, 1 + 2 + 20 = 23, or no answer with id 0 before
        // the first registration. Anything else would be a mix of two providers.
        whole = whole && (!answered ? id == 0 : (id == 13 || id == 23));
    }
    writer.join();
    EXPECT_TRUE(whole) << "each answer comes from one provider's user data and function";
}

TEST(XRModuleStartup, PreInitRegistrationPrecedesDiscoveryBeforeTheGraphicsDevice)
{
    XRStats::Shutdown(); // the start-up creates the statistics service afresh
    GlobalCallbacks::ResetForTests();
    // The module flags are cleared so that the start-up really runs here, even if something
    // earlier in the process has already run it.
    ResetModuleFlagsForTests();
    XRModuleStartup();
    // The second call must change nothing: the counts below are those of a single start-up.
    XRModuleStartup();
    const CallbackArray<>& list = GlobalCallbacks::Get().initializedGfxDevice;
    ASSERT_EQ(list.GetCount(), 2u);
    // Entry 0 runs first, so a pre-init provider is in place before the second entry, discovery.
    // The cast is needed because the list stores its functions under one common pointer type.
    EXPECT_EQ(list.GetEntry(0).function, reinterpret_cast<CallbackArrayBase::AnyFunction>(&XRPreInit::RegisterInterface));
    // The manager's clean-up, the input registry's listener reset, the input
    // listeners' clean-up, the statistics shutdown.
    EXPECT_EQ(GlobalCallbacks::Get().beforeEngineCleanup.GetCount(), 4u);
    EXPECT_EQ(GetXRSubsystemManager().GetPrototypes().size(), 12u) << "one start-up, once";
    ASSERT_TRUE(XRInputDeviceRegistry::Exists());
    EXPECT_EQ(GetXRFrameCallbacks().update.GetCount(), 1u) << "the registry's per-frame update";
    // The engine's clean-up takes the input registry with its listeners and
    // leaves nothing of theirs on the frame callback lists.
    GlobalCallbacks::Get().beforeEngineCleanup.Invoke();
    XRModuleShutdown();
    EXPECT_FALSE(XRInputDeviceRegistry::Exists());
    EXPECT_EQ(GetXRInputManager(), nullptr);
    EXPECT_EQ(GetXRFrameCallbacks().update.GetCount(), 0u);
    EXPECT_EQ(GetXRFrameCallbacks().frameStarted.GetCount(), 0u);
    // The test has changed process-wide lists, so it ends by shutting the statistics down,
    // resetting the lists and then installing the frame functions for the tests that follow.
    XRStats::Shutdown();
    GlobalCallbacks::ResetForTests();
    XRFrameCallbacks::InstallFrameFunctions();
}
} // namespace
} // namespace XRTests
