/*
 * Tests the plug-in code from opening a library to sending events to the functions in the plug-in
 * list. Loading is tried on a real library, a link to the C library placed in a temporary folder,
 * while the event tests add records of plain functions by hand. Those functions append text to one
 * shared log, whose order the tests compare. The plug-in list, the device, the recorded renderer
 * type and the callbacks are global, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Plugins.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Global because the recorders are passed as plain function pointers, which can't carry a
// reference to a test's own data.
std::vector<std::string> gPluginCalls;

class PluginsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The plug-in list is emptied before the device goes away, and the log is cleared last, so
        // entries added during the teardown go too.
        ResetPluginsForTests();
        DestroyGfxDevice();
        ResetGfxDeviceEventsForTests();
        GlobalCallbacks::Get().gfxDeviceEvent.Clear();
        gPluginCalls.clear();
    }
};

// The path of the C library the process has loaded.
std::string CLibraryPath()
{
    std::string path;
    // The walk goes on while the callback returns 0 and stops at the first other value. The lambda
    // has to be free of captures to convert to a C callback, so the result travels through the
    // void pointer; the path stays empty if no library matches.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("/libc.so") == std::string::npos)
                return 0;
            *static_cast<std::string*>(found) = name;
            return 1;
        },
        &path);
    return path;
}

TEST_F(PluginsTest, OnlyPlainNamesOfThePluginsFolderOpen)
{
    // A writable array, as mkdtemp replaces the X characters in place and returns a pointer to
    // this same storage.
    char folderTemplate[] = "/tmp/quarn-plugins-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    ASSERT_NE(folder, nullptr);
    const std::string library = CLibraryPath();
    ASSERT_FALSE(library.empty());
    const std::string link = std::string(folder) + "/libplugin.so";
    ASSERT_EQ(symlink(library.c_str(), link.c_str()), 0);
    SetPluginFolderForTests(folder);

    void* handle = LoadPluginLibrary("libplugin.so", true);
    ASSERT_NE(handle, nullptr);
    // The C library exports strlen, so this lookup proves that the link was followed and a usable
    // handle came back.
    EXPECT_NE(FindPluginSymbol(handle, "strlen"), nullptr);
    EXPECT_EQ(FindPluginSymbol(handle, "no_such_symbol_here"), nullptr);
    dlclose(handle);

    // Names with a folder part, the empty name and the parent folder, then a plain name for which
    // no file exists. All must fail in the same way.
    const char* refused[] = {"", "../libplugin.so", "sub/libplugin.so", "/usr/lib/libplugin.so", "..", "missing.so"};
    for (const char* name : refused)
    {
        SCOPED_TRACE(name);
        ScopedLogCapture capture;
        EXPECT_EQ(LoadPluginLibrary(name, true), nullptr);
        ASSERT_EQ(capture.Count(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves out the system's own error text.
        EXPECT_EQ(capture.Entry(0).message.rfind(std::string("Plugins: Couldn't open ") + name + ", error: ", 0), 0u)
            << capture.Entry(0).message;
        EXPECT_EQ(capture.Entry(0).file, "Runtime/Misc/Plugins");
        ScopedLogCapture quiet;
        EXPECT_EQ(LoadPluginLibrary(name, false), nullptr);
        EXPECT_EQ(quiet.Count(), 0u);
    }
    EXPECT_EQ(LoadPluginLibrary(nullptr, false), nullptr);
    // The link has to go first, since rmdir removes only an empty folder.
    unlink(link.c_str());
    rmdir(folder);
}

// Multiplying by ten makes an answer that can't be mistaken for the 0 expected where no function
// is called.
int32_t AnswerEvent(int32_t eventID) { return eventID * 10; }
void RecordRender(int32_t eventID) { gPluginCalls.push_back("render " + std::to_string(eventID)); }
void RecordDeviceEvent(void* device, int32_t type, int32_t event)
{
    // The pointer is logged as a number so that a null device has a fixed text, "plug-in 0".
    gPluginCalls.push_back("plug-in " + std::to_string(reinterpret_cast<intptr_t>(device)) + " " + std::to_string(type) + " " +
                     std::to_string(event));
}
void RecordListEvent(int32_t event) { gPluginCalls.push_back("list " + std::to_string(event)); }
void RecordPluginBrackets(const GfxDeviceCall& call)
{
    if (call.op == GfxDeviceOp::kBeforePluginRender)
        gPluginCalls.push_back("before");
    if (call.op == GfxDeviceOp::kAfterPluginRender)
        gPluginCalls.push_back("after");
}

TEST_F(PluginsTest, TheEmptyListCallsNothingAndAnswersZero)
{
    EXPECT_EQ(GetPluginCount(), 0);
    EXPECT_EQ(PluginsCallRenderEvent(0, 5), 0);
    PluginsIssueRenderEvent(5);
    EXPECT_TRUE(gPluginCalls.empty());
}

TEST_F(PluginsTest, RenderEventsRunBetweenTheBracketsOnlyWithADevice)
{
    AddPluginRecordForTests({&AnswerEvent, nullptr, &RecordRender});
    // A record without functions: it counts as a plug-in, but events must pass over it.
    AddPluginRecordForTests({nullptr, nullptr, nullptr});
    EXPECT_EQ(GetPluginCount(), 2);
    EXPECT_EQ(PluginsCallRenderEvent(0, 4), 40);
    EXPECT_EQ(PluginsCallRenderEvent(1, 4), 0) << "no event function";
    EXPECT_EQ(PluginsCallRenderEvent(2, 4), 0) << "past the list";
    EXPECT_EQ(PluginsCallRenderEvent(-1, 4), 0);

    PluginsIssueRenderEvent(7);
    EXPECT_TRUE(gPluginCalls.empty()) << "no device";
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(device, nullptr);
    // The cast is right only while the real device is the null device, the one that takes a call
    // listener.
    static_cast<GfxDeviceNull&>(GetRealGfxDevice()).SetCallListener(&RecordPluginBrackets);
    PluginsIssueRenderEvent(7);
    EXPECT_EQ(gPluginCalls, (std::vector<std::string>{"before", "render 7", "after"}));
}

TEST_F(PluginsTest, DeviceEventsRecordTheTypeThenReachTheListThenEachPlugIn)
{
    AddPluginRecordForTests({nullptr, &RecordDeviceEvent, nullptr});
    GlobalCallbacks::Get().gfxDeviceEvent.Register(&RecordListEvent);
    // Only the address of this variable matters, as a device pointer that the plug-in must receive
    // unchanged.
    int device = 0;
    PluginsIssueDeviceEvent(&device, 16, kGfxDeviceEventInitialize);
    EXPECT_EQ(GetGfxDeviceRendererType(), 16);
    PluginsIssueDeviceEvent(nullptr, 11, kGfxDeviceEventShutdown);
    EXPECT_EQ(GetGfxDeviceRendererType(), 16) << "only the initialise event records the type";
    const std::string plugin = "plug-in " + std::to_string(reinterpret_cast<intptr_t>(&device));
    // The callback list gets the event alone, the plug-in also the device and type. The shutdown
    // event passes on its own type 11, though the recorded one stays 16.
    EXPECT_EQ(gPluginCalls, (std::vector<std::string>{"list 0", plugin + " 16 0", "list 1", "plug-in 0 11 1"}));
}
} // namespace
