// QuarnEngine.SystemInfo and QuarnEngine.Display as scripts call them, over
// the null device's format capabilities.
#include <sys/utsname.h>
#include <unistd.h>
#include "PlatformDependent/iPhonePlayer/SystemInfo.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullDeviceFormatCaps.h"
#include "managed/CoreModule/CoreSystemInfo.h"
#include "tests/Runtime/Export/ExportTestSupport.h"

namespace ExportTests
{
// Fixture that puts the null device's capabilities into the global graphics table, so the expected
// answers don't depend on the machine's graphics hardware.
class SystemInfoApiTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        FillNullDeviceFormatCaps(GetGraphicsCaps());
    }
    void TearDown() override
    {
        // The table outlives the fixture, so it is reset here; otherwise later tests would see the
        // null device's formats.
        ResetGraphicsCapsForTests();
        ExportTest::TearDown();
    }
    // The number of arguments also selects the overload. The target is null because the members
    // are static, and value arguments are passed as addresses that must stay valid during the
    // call.
    static ManagedCallResult SystemInfoCall(const char* name, std::initializer_list<void*> arguments = {})
    {
        return CallManaged(ManagedMethod(CoreModuleClass("SystemInfo"), name, int32_t(arguments.size())), nullptr, arguments);
    }
};

TEST_F(SystemInfoApiTest, DeviceFactsAndFormatSupportAnswerAsTheTableSays)
{
    struct Case
    {
        // Each row is one call. Only the first `arguments` of the two values are passed, and the
        // others are zero as filler: {"GetGraphicsFormat", 0, 0, 1, 8, ""} calls
        // GetGraphicsFormat(0) and expects 8.
        const char* member;
        int32_t first;
        int32_t second;
        int32_t arguments;
        int32_t expected; // booleans as 0 and 1
        // Empty when the call must not throw. Otherwise it is the exception's class name, and
        // `expected` is not looked at.
        const char* exception;
    };
    const Case cases[] = {
        {"get_operatingSystemFamily", 0, 0, 0, 0, ""},
        {"get_deviceType", 0, 0, 0, 1, ""},
        // Format 0 is never supported, whatever the usage.
        {"IsFormatSupported", 0, 0, 2, 0, ""},
        {"IsFormatSupported", 0, 4, 2, 0, ""},
        {"IsFormatSupported", 0, 15, 2, 0, ""},
        {"IsFormatSupported", 8, 0, 2, 1, ""},
        {"IsFormatSupported", 8, 4, 2, 1, ""},
        // A format without a texture format cannot be sampled as a texture.
        {"IsFormatSupported", 97, 0, 2, 0, ""},
        // Usage 4 needs a render-texture format: 7 (RGB8 UNorm) has none.
        {"IsFormatSupported", 7, 4, 2, 0, ""},
        {"IsFormatSupported", 7, 3, 2, 1, ""},
        {"GetCompatibleFormat", 8, 0, 2, 8, ""},
        {"GetCompatibleFormat", 4, 4, 2, 4, ""},
        // DXT1 cannot be sampled here; its description falls back to RGBA8.
        {"GetCompatibleFormat", 97, 0, 2, 8, ""},
        {"GetGraphicsFormat", 0, 0, 1, 8, ""},
        {"GetGraphicsFormat", 1, 0, 1, 0, ""},
        {"SupportsTextureFormat", 4, 0, 1, 1, ""},
        {"SupportsTextureFormat", 63, 0, 1, 1, ""},
        {"SupportsTextureFormat", 10, 0, 1, 0, ""},
        {"SupportsTextureFormat", 36, 0, 1, 0, "ArgumentException"},
        {"SupportsTextureFormat", 200, 0, 1, 0, "ArgumentException"},
        {"SupportsTextureFormat", -1, 0, 1, 0, "ArgumentException"},
    };
    for (const Case& c : cases)
    {
        // Local copies, because the call takes pointers to mutable values and the row is const.
        int32_t first = c.first;
        int32_t second = c.second;
        const ManagedCallResult result = c.arguments == 0   ? SystemInfoCall(c.member)
                                         : c.arguments == 1 ? SystemInfoCall(c.member, {&first})
                                                            : SystemInfoCall(c.member, {&first, &second});
        const std::string label = std::string(c.member) + "(" + std::to_string(c.first) + ", " + std::to_string(c.second) + ")";
        EXPECT_EQ(result.exception, c.exception) << label;
        // After an exception, or without a returned object, there is nothing to unbox.
        if (*c.exception || !result.value)
            continue;
        // The boxed class decides how many bytes may be read: a Boolean holds one, so reading it
        // as a 32-bit integer would take in bytes that aren't part of the value. True becomes 1
        // and is compared with the same column as the numbers.
        const bool isBool = strcmp(KavexClassGetName(KavexObjectGetClass(result.value)), "Boolean") == 0;
        EXPECT_EQ(isBool ? int32_t(Unboxed<bool>(result)) : Unboxed<int32_t>(result), c.expected) << label;
    }

    // These answers differ from machine to machine, so they are compared with what the system
    // itself reports instead of with fixed text.
    struct utsname system;
    ASSERT_EQ(uname(&system), 0);
    EXPECT_EQ(TextOfManaged(SystemInfoCall("get_operatingSystem")), std::string(systeminfo::GetOperatingSystemString().c_str()));
    // The buffer starts zeroed and its last byte is withheld from gethostname, so the text is
    // terminated even if a long name is cut off.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    EXPECT_EQ(TextOfManaged(SystemInfoCall("get_deviceName")), std::string(host));
    EXPECT_EQ(TextOfManaged(SystemInfoCall("get_deviceModel")), std::string(system.machine));
}

// The display list is static and survives the test, which is why the steps run in this order and
// the last one restores the starting state.
TEST_F(SystemInfoApiTest, DisplaysStartAsOneWithoutHandleUntilTheEngineReportsItsOwn)
{
    QuarnEngine::Display* main = QuarnEngine::Display::get_main();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->nativeDisplay, nullptr);
    EXPECT_EQ(QuarnEngine::Display::GetDisplays()->Length(), 1u);
    EXPECT_EQ(main->get_renderingWidth(), 0);
    EXPECT_EQ(main->get_renderingHeight(), 0);
    EXPECT_EQ(main->get_systemWidth(), 0);
    // A position with non-zero x and y, so the zeros below come from the call and aren't just the
    // input handed back.
    const QuarnEngine::Vector3 relative = QuarnEngine::Display::RelativeMouseAt(QuarnEngine::Vector3{300.7f, 41.2f, 0.0f});
    EXPECT_EQ(relative.x, 0.0f);
    EXPECT_EQ(relative.y, 0.0f);
    EXPECT_EQ(relative.z, 0.0f);

    KavexClass* display = CoreModuleClass("Display");
    // An empty list changes nothing: main is still the very same object afterwards. A null list,
    // by contrast, throws.
    auto* none = static_cast<KavexArrayOf<void*>*>(KavexArrayNew(GetCommonScriptingClasses()->intPtr, 0));
    EXPECT_EQ(CallManaged(FindKavexMethod(display, "RecreateDisplayList"), nullptr, {none}).exception, "");
    EXPECT_EQ(QuarnEngine::Display::get_main(), main);
    EXPECT_EQ(CallManaged(FindKavexMethod(display, "RecreateDisplayList"), nullptr, {nullptr}).exception, "NullReferenceException");

    // Only the addresses matter. They serve as two distinct non-null handles, and the integers are
    // never read here.
    int handles[2];
    auto* two = static_cast<KavexArrayOf<void*>*>(KavexArrayNew(GetCommonScriptingClasses()->intPtr, 2));
    (*two)[0] = &handles[0];
    (*two)[1] = &handles[1];
    ASSERT_EQ(CallManaged(FindKavexMethod(display, "RecreateDisplayList"), nullptr, {two}).exception, "");
    ASSERT_EQ(QuarnEngine::Display::GetDisplays()->Length(), 2u);
    // The order of the handles is kept, and the first one becomes the main display.
    EXPECT_EQ(QuarnEngine::Display::get_main()->nativeDisplay, &handles[0]);
    EXPECT_EQ((*QuarnEngine::Display::GetDisplays())[1]->nativeDisplay, &handles[1]);
    EXPECT_EQ(CallManaged(FindKavexMethod(display, "FireDisplaysUpdated"), nullptr).exception, "");

    // Back to one display without a handle for the tests that follow.
    auto* one = static_cast<KavexArrayOf<void*>*>(KavexArrayNew(GetCommonScriptingClasses()->intPtr, 1));
    (*one)[0] = nullptr;
    // One null handle is needed for this; an empty array would leave both displays in place, as
    // the earlier call showed.
    CallManaged(FindKavexMethod(display, "RecreateDisplayList"), nullptr, {one});
}
} // namespace ExportTests
