// QuarnEngine.Application, Screen, Cursor, QualitySettings and the iOS
// notifications through the managed classes.
#include <thread>
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "PlatformDependent/iPhonePlayer/NotificationScripting.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ApplicationInfoCache.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/QuarnVersion.h"
#include "tests/Runtime/Export/ExportTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ExportTests
{
// What the application handlers were called with, in order.
std::vector<std::string> gApplicationCalls;

// Marked noreturn because the raise leaves by an exception. Handlers with a result can therefore
// end in this call without a return statement.
[[noreturn]] void RaiseApplicationTestError(const char* message)
{
    KavexRaiseException(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "InvalidOperationException", message));
}

// Handlers are static so that a delegate needs no target object. Each one records its call before
// it answers or throws, so the list shows who was asked even when the call fails.
struct ApplicationListener : KavexObject
{
    static bool AllowQuit()
    {
        gApplicationCalls.push_back("allow");
        return true;
    }
    static bool RefuseQuit()
    {
        gApplicationCalls.push_back("refuse");
        return false;
    }
    static bool ThrowOnQuit()
    {
        gApplicationCalls.push_back("throw");
        RaiseApplicationTestError("quit handler failed");
    }
    // Records the message and the type number, for example "main on main 2"; the second string is
    // ignored.
    static void MainLog(KavexString* message, KavexString*, int32_t type)
    {
        gApplicationCalls.push_back("main " + std::string(Scripting::ScriptingStringToCoreString(message).c_str()) + " " +
                                    std::to_string(type));
    }
    static void ThreadedLog(KavexString* message, KavexString*, int32_t type)
    {
        gApplicationCalls.push_back("threaded " + std::string(Scripting::ScriptingStringToCoreString(message).c_str()) + " " +
                                    std::to_string(type));
    }
    static void FocusChanged(bool focus) { gApplicationCalls.push_back(focus ? "focus true" : "focus false"); }
    static void DeepLink(KavexString* url)
    {
        gApplicationCalls.push_back("deep link " + std::string(Scripting::ScriptingStringToCoreString(url).c_str()));
    }
    // Serves both the low-memory and the quit handler, so the two leave the same text in the list.
    static void Notified() { gApplicationCalls.push_back("notified"); }
    static void BeforeRender() { gApplicationCalls.push_back("before render"); }
    static void BeforeRenderThrows()
    {
        gApplicationCalls.push_back("before render throws");
        RaiseApplicationTestError("render hook failed");
    }
};
// One delegate class is used for handlers of all signatures; the method pointer inside decides
// what is called.
struct ApplicationHandler : System::MulticastDelegate {};

// A platform notification object that counts its releases.
int32_t gNotificationsReleased = 0;
class CountedNotification : public ThreadSharedObject
{
public:
    explicit CountedNotification(MemLabelId label) : ThreadSharedObject(label) {}
    // Runs when the last reference is released, so the counter shows real destruction and not just
    // a dropped reference.
    ~CountedNotification() override { ++gNotificationsReleased; }
};
} // namespace ExportTests

KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "ApplicationListener", ExportTests::ApplicationListener, KavexObject)
    KX_STATIC(AllowQuit)
    KX_STATIC(RefuseQuit)
    KX_STATIC(ThrowOnQuit)
    KX_STATIC(MainLog)
    KX_STATIC(ThreadedLog)
    KX_STATIC(FocusChanged)
    KX_STATIC(DeepLink)
    KX_STATIC(Notified)
    KX_STATIC(BeforeRender)
    KX_STATIC(BeforeRenderThrows)
KX_END()

KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "ApplicationHandler", ExportTests::ApplicationHandler, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

namespace ExportTests
{
// Supplies an identifier and an install mode and leaves the other values null, which forces the
// version to come from somewhere else.
ApplicationBundleValues BundleWithoutVersions()
{
    return ApplicationBundleValues{"com.example.plant", nullptr, nullptr, nullptr, kInstallModeDeveloperBuild};
}

class ApplicationApiTest : public ExportTest
{
protected:
    // Managers are created anew for each test, so a quit request or a changed setting does not
    // carry over to the next one.
    void SetUp() override
    {
        ExportTest::SetUp();
        gApplicationCalls.clear();
        m_Input = NewRegisteredObject<InputManager>();
        SetManagerAtIndex(kManagerInputManager, m_Input);
        m_Settings = NewRegisteredObject<PlayerSettings>();
        // Fills in the defaults that tests rely on, such as the bundle version "1.0" and colour
        // space 0.
        m_Settings->Reset();
        SetManagerAtIndex(kManagerPlayerSettings, m_Settings);
    }
    void TearDown() override
    {
        // The handlers are static fields of the managed class and outlive the test; one left
        // behind would be called by the next test that raises the same notification.
        for (const char* field : {"lowMemoryHandler", "sink", "threadedLogHandler", "focusChangedHandler", "deepLinkHandler",
                                  "quitRequestHandler", "quitHandler"})
            *HandlerField(field) = nullptr;
        SetManagerAtIndex(kManagerInputManager, nullptr);
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        ResetApplicationBundleSource();
        // Drops values read from a test's bundle source, so that the next reader asks the restored
        // source again.
        GetApplicationInfoCache().Clear();
        ExportTest::TearDown();
    }

    static KavexClass* Application() { return CoreModuleClass("Application"); }
    // Picks the overload by the number of arguments. An exception thrown by the method comes back
    // by name in the result, with an empty string for none.
    static ManagedCallResult Call(const char* name, std::initializer_list<void*> arguments = {})
    {
        return CallManaged(ManagedMethod(Application(), name, int32_t(arguments.size())), nullptr, arguments);
    }
    // Looks the method up by name alone, whatever its parameters are.
    static ManagedCallResult CallExtern(KavexClass* klass, const char* name, std::initializer_list<void*> arguments = {})
    {
        return CallManaged(FindKavexMethod(klass, name), nullptr, arguments);
    }
    // Returns the address of the static field, so a test can read, set or clear the handler
    // through it.
    static System::Delegate** HandlerField(const char* name)
    {
        return static_cast<System::Delegate**>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(Application(), name)));
    }
    static System::Delegate* Handler(const char* method)
    {
        return CorlibDelegateCreate(ExportTestClass("ApplicationHandler"), nullptr,
                                    FindKavexMethod(ExportTestClass("ApplicationListener"), method));
    }
    // Combining starts from null, so an empty list gives a null delegate, the same as no handler.
    // Otherwise the handlers are called in the order given.
    static System::Delegate* Handlers(std::initializer_list<const char*> methods)
    {
        System::Delegate* list = nullptr;
        for (const char* method : methods)
            list = CorlibDelegateCombine(list, Handler(method));
        return list;
    }

    InputManager* m_Input = nullptr;
    PlayerSettings* m_Settings = nullptr;
};

TEST_F(ApplicationApiTest, QuitPlatformVersionsAndFixedAnswers)
{
    int32_t code = 3;
    // Value arguments are passed by address, as for a reflective call. This reaches the overload
    // with an exit code, while the call without arguments further down must give exit code 0.
    EXPECT_EQ(CallExtern(Application(), "Quit", {&code}).exception, "");
    EXPECT_TRUE(m_Input->ShouldQuit());
    EXPECT_TRUE(m_Input->ShouldStop());
    EXPECT_EQ(m_Input->GetExitCode(), 3);
    // Clears the first request, or the checks after the second Quit would pass without it doing
    // anything.
    m_Input->ClearQuitRequest();
    EXPECT_EQ(Call("Quit").exception, "");
    EXPECT_TRUE(m_Input->ShouldQuit());
    EXPECT_TRUE(m_Input->ShouldStop());
    EXPECT_EQ(m_Input->GetExitCode(), 0);

    // Asked three times so that an answer which differs between the first call and later ones
    // would be noticed.
    for (int call = 0; call < 3; ++call)
        EXPECT_EQ(Unboxed<int32_t>(CallExtern(Application(), "get_platform")), 8);
    EXPECT_EQ(Unboxed<int32_t>(CallExtern(Application(), "get_systemLanguage")), 42);
    EXPECT_FALSE(Unboxed<bool>(Call("get_runsInEditor")));
    EXPECT_TRUE(Unboxed<bool>(CallExtern(Application(), "get_isPlaying")));

    bool run = true;
    // Starts from false and asks for true: the setter is accepted without an exception but has no
    // effect on the settings.
    m_Settings->m_RunInBackground = false;
    EXPECT_EQ(CallExtern(Application(), "set_runInBackground", {&run}).exception, "");
    EXPECT_FALSE(m_Settings->m_RunInBackground);

    EXPECT_EQ(TextOfManaged(CallExtern(Application(), "get_quarnVersion")), GetQuarnVersionText());
    m_Settings->m_CloudProjectId = "plant-cloud";
    EXPECT_EQ(TextOfManaged(CallExtern(Application(), "get_cloudProjectId")), "plant-cloud");
    // The path depends on the device, so the test only requires that a string comes back.
    EXPECT_NE(TextOfManaged(CallExtern(Application(), "get_persistentDataPath")), "(null)");

    // No short version and no version key: the player settings' bundleVersion.
    SetApplicationBundleSource(&BundleWithoutVersions);
    // The information is cached; without clearing it, a version read earlier could hide the new
    // source.
    GetApplicationInfoCache().Clear();
    EXPECT_EQ(TextOfManaged(CallExtern(Application(), "get_version")), "1.0");
}

// Each call must log exactly one line. The logged text stops at the question mark, and an address
// without one is logged whole, spaces and semicolon included. An empty string logs just the
// prefix.
TEST_F(ApplicationApiTest, OpenURLHandsTheTextOnOnce)
{
    KavexMethod* openURL = FindKavexMethod(Application(), "OpenURL");
    // The log shows an address without its query.
    const struct
    {
        const char* url;
        const char* logged;
    } cases[] = {
        {"https://example.com/a b?c=1&d=\"2\"", "https://example.com/a b"},
        {"file:///etc/passwd; rm -rf /", "file:///etc/passwd; rm -rf /"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        ScopedLogCapture capture;
        EXPECT_EQ(CallManaged(openURL, nullptr, {KavexStringNew(c.url)}).exception, "");
        ASSERT_EQ(capture.Count(), 1u) << c.url;
        EXPECT_EQ(capture.Entry(0).message, std::string("Opening URL: ") + c.logged);
    }
    ScopedLogCapture capture;
    // A null string is treated as an empty address: no exception, and the same line in the log.
    EXPECT_EQ(CallManaged(openURL, nullptr, {nullptr}).exception, "");
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Opening URL: ");
}

// Handlers run in order and the first refusal ends the round: with allow, refuse, allow the third
// is not asked. An exception is logged and counts as consent, so throw then allow gives true,
// while throw then refuse still gives false. With no handlers the answer is true.
TEST_F(ApplicationApiTest, QuitRequestsAskEveryHandlerUntilOneRefuses)
{
    struct Case
    {
        std::initializer_list<const char*> handlers;
        bool answer;
        std::vector<std::string> called;
        // Number of log lines expected: one for each handler that throws.
        size_t logged;
    };
    const Case cases[] = {
        {{}, true, {}, 0},
        {{"AllowQuit", "RefuseQuit", "AllowQuit"}, false, {"allow", "refuse"}, 0},
        {{"ThrowOnQuit", "AllowQuit"}, true, {"throw", "allow"}, 1},
        {{"ThrowOnQuit", "RefuseQuit"}, false, {"throw", "refuse"}, 1},
    };
    for (const Case& c : cases)
    {
        gApplicationCalls.clear();
        *HandlerField("quitRequestHandler") = Handlers(c.handlers);
        ScopedLogCapture capture;
        const ManagedCallResult result = Call("Internal_ApplicationWantsToQuit");
        // An exception in a handler must not leave the managed method, or the engine would have no
        // answer to use.
        EXPECT_EQ(result.exception, "");
        EXPECT_EQ(Unboxed<bool>(result), c.answer);
        EXPECT_EQ(gApplicationCalls, c.called);
        EXPECT_EQ(capture.Count(), c.logged);
        if (c.logged)
        {
            EXPECT_NE(capture.Entry(0).message.find("quit handler failed"), std::string::npos) << capture.Entry(0).message;
        }
    }
}

TEST_F(ApplicationApiTest, EngineNotificationsReachTheirHandlers)
{
    // With no handler set every notification does nothing.
    int32_t warning = 2;
    // Also passed as the focus argument below; with no handlers set its value does not matter
    // there.
    bool mainThread = true;
    EXPECT_EQ(Call("CallLogCallback", {KavexStringNew("x"), KavexStringNew(""), &warning, &mainThread}).exception, "");
    EXPECT_EQ(Call("CallLowMemory").exception, "");
    EXPECT_EQ(Call("Internal_ApplicationQuit").exception, "");
    EXPECT_EQ(Call("InvokeFocusChanged", {&mainThread}).exception, "");
    EXPECT_EQ(Call("InvokeDeepLinkActivated", {KavexStringNew("plant://x")}).exception, "");
    EXPECT_TRUE(gApplicationCalls.empty());

    *HandlerField("sink") = Handler("MainLog");
    *HandlerField("threadedLogHandler") = Handler("ThreadedLog");
    *HandlerField("lowMemoryHandler") = Handler("Notified");
    *HandlerField("quitHandler") = Handler("Notified");
    *HandlerField("focusChangedHandler") = Handler("FocusChanged");
    *HandlerField("deepLinkHandler") = Handler("DeepLink");
    // The main-thread sink hears only messages of the main thread.
    for (bool onMain : {false, true})
    {
        const std::string text = onMain ? "on main" : "off main";
        // A message from another thread reaches only the threaded handler. One from the main
        // thread reaches both, the main sink first, which gives three entries for two messages.
        EXPECT_EQ(Call("CallLogCallback", {KavexStringNew(text.c_str()), KavexStringNew(""), &warning, &onMain}).exception, "");
    }
    bool focus = false;
    Call("InvokeFocusChanged", {&focus});
    Call("InvokeDeepLinkActivated", {KavexStringNew("plant://greenhouse/3")});
    Call("CallLowMemory");
    Call("Internal_ApplicationQuit");
    // The two "notified" entries at the end are low memory and then quit, in the order they were
    // raised.
    EXPECT_EQ(gApplicationCalls, (std::vector<std::string>{"threaded off main 2", "main on main 2", "threaded on main 2", "focus false",
                                                           "deep link plant://greenhouse/3", "notified", "notified"}));
}

TEST_F(ApplicationApiTest, BeforeRenderCallbacksRunInOrderUnderTheListLock)
{
    KavexClass* listClass = CoreModuleClass("BeforeRenderCallbackList");
    // This is the live list that InvokeOnBeforeRender walks, not a copy, so entries added here are
    // called and stay until removed.
    auto* list = static_cast<System::Collections::ArrayList*>(CallManaged(FindKavexMethod(listClass, "get_list"), nullptr).value);
    ASSERT_NE(list, nullptr);
    KavexMethod* add = FindKavexMethod(KavexObjectGetClass(list), "Add");
    ASSERT_NE(add, nullptr);
    KavexClass* blockClass = nullptr;
    {
        dynamic_array<ScriptingClassPtr> nested;
        // The entry type is nested in the list class and is reached through it. Exactly one nested
        // class is required, so taking the first cannot pick a wrong one.
        Scripting::GetNestedClasses(listClass, nested);
        ASSERT_EQ(nested.size(), 1u);
        blockClass = nested[0];
    }
    auto addEntry = [&](const char* method) {
        auto* block = static_cast<QuarnEngine::OrderBlock*>(KavexObjectNew(blockClass));
        // A reference stored into a managed object goes through the write barrier, so the garbage
        // collector learns of it. A null callback stands for an entry with nothing to call.
        KavexGCWriteBarrier(&block->callback, method ? Handler(method) : nullptr);
        CallManaged(add, list, {block});
    };
    addEntry("BeforeRender");
    addEntry(nullptr); // skipped
    addEntry("BeforeRender");
    EXPECT_EQ(Call("InvokeOnBeforeRender").exception, "");
    EXPECT_EQ(gApplicationCalls, (std::vector<std::string>{"before render", "before render"}));

    // A throwing callback ends the pass, and the lock is free again afterwards.
    addEntry("BeforeRenderThrows");
    addEntry("BeforeRender");
    gApplicationCalls.clear();
    // The three earlier entries are still in the list, so both working callbacks run again before
    // the one that throws. The entry behind it is not reached, and the exception is passed on to
    // the caller.
    const ManagedCallResult thrown = Call("InvokeOnBeforeRender");
    EXPECT_EQ(thrown.exception, "InvalidOperationException");
    EXPECT_EQ(gApplicationCalls, (std::vector<std::string>{"before render", "before render", "before render throws"}));
    bool otherThreadRan = false;
    // A second thread is needed: a lock that its owner may enter again would look free from this
    // thread even if the failed pass still held it. If the lock were held, the call would block
    // and the join would not return.
    std::thread other([&] {
        // A thread not created by the runtime has to be attached before it runs managed code.
        KavexThreadAttach(KavexDomainGet());
        CallManaged(ManagedMethod(Application(), "InvokeOnBeforeRender", 0), nullptr);
        otherThreadRan = true;
    });
    // Joining before the flag is read also makes the plain bool safe to share between the two
    // threads.
    other.join();
    EXPECT_TRUE(otherThreadRan);
    // The list is shared by the whole process; entries left in it would run, and throw, in later
    // tests.
    list->m_Size = 0;
}

// The attribute's message is what a caller sees as advice, so the exact text is compared and not
// only the presence of the attribute.
TEST_F(ApplicationApiTest, LevelLoadersAreMarkedObsolete)
{
    KavexClass* obsolete = KavexClassFromName(KavexGetCorlib(), "System", "ObsoleteAttribute");
    ASSERT_NE(obsolete, nullptr);
    const std::pair<const char*, const char*> loaders[] = {{"LoadSceneByName", "Use SceneManager.LoadScene"},
                                                          {"LoadSceneByNameAsync", "Use SceneManager.LoadSceneAsync"}};
    for (const auto& [name, advice] : loaders)
    {
        // Asks for the overload with one parameter, the one that carries the attribute checked
        // here.
        KavexCustomAttrInfo* info = KavexCustomAttrsFromMethod(ManagedMethod(Application(), name, 1));
        ASSERT_NE(info, nullptr) << name;
        auto* attribute = static_cast<System::ObsoleteAttribute*>(KavexCustomAttrsGet(info, obsolete));
        KavexCustomAttrsFree(info);
        ASSERT_NE(attribute, nullptr) << name;
        EXPECT_EQ(Scripting::ScriptingStringToCoreString(attribute->_message), core::string(advice));
    }
}

TEST_F(ApplicationApiTest, ScreenCursorAndColourSpaceReadTheScreenManagerAndSettings)
{
    KavexClass* screen = CoreModuleClass("Screen");
    KavexClass* cursor = CoreModuleClass("Cursor");
    KavexClass* quality = CoreModuleClass("QualitySettings");
    // Without a screen manager every answer is zero.
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    EXPECT_EQ(Unboxed<int32_t>(CallExtern(screen, "get_width")), 0);
    EXPECT_EQ(Unboxed<int32_t>(CallExtern(cursor, "get_lockState")), 0);

    CreateScreenManager();
    ScreenManager& manager = GetScreenManager();
    // Size and orientation are set in one call; the orientation kScreenLandscapeLeft is read back
    // from the script side as 3.
    EngineUpdateScreenSize(1334, 750, kScreenLandscapeLeft);
    manager.SetDPI(326.0f);
    manager.SetCursorLockState(1);
    EXPECT_EQ(Unboxed<int32_t>(CallExtern(screen, "get_width")), 1334);
    EXPECT_EQ(Unboxed<int32_t>(CallExtern(screen, "get_height")), 750);
    EXPECT_EQ(Unboxed<float>(CallExtern(screen, "get_dpi")), 326.0f);
    EXPECT_EQ(Unboxed<int32_t>(CallManaged(ManagedMethod(screen, "get_screenOrientation", 0), nullptr)), 3);
    EXPECT_EQ(Unboxed<int32_t>(CallExtern(cursor, "get_lockState")), 1);
    // The manager is global. Leaving it alive would break the check above that none exists if this
    // test ran again in the same process.
    DestroyScreenManager();

    // The colour space comes from the player settings, so it can still be read after the screen
    // manager is gone.
    EXPECT_EQ(Unboxed<int32_t>(CallExtern(quality, "get_activeColorSpace")), 0);
    m_Settings->m_ActiveColorSpace = 1;
    EXPECT_EQ(Unboxed<int32_t>(CallExtern(quality, "get_activeColorSpace")), 1);
}

// The wrapper owns its native record, and the record owns the platform notification, so finalizing
// the wrapper must release both. The cases cover a full record of each class, a record without a
// notification, and a wrapper without a record.
TEST_F(ApplicationApiTest, NotificationRecordsAreFreedWithTheirWrappers)
{
    // The counter is global and may hold counts from an earlier run.
    gNotificationsReleased = 0;
    KavexClass* local = CoreModuleClass("LocalNotification", "QuarnEngine.iOS");
    KavexClass* remote = CoreModuleClass("RemoteNotification", "QuarnEngine.iOS");
    const auto* reference = static_cast<const int64_t*>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(local, "referenceDateTicks")));
    EXPECT_EQ(*reference, 631139040000000000ll);

    struct Case
    {
        KavexClass* klass;
        void* record;
    };
    RemoteNotificationRecord* remoteRecord = NewRemoteNotificationRecord(NewThreadShared<CountedNotification>(kMemDefault, __FILE__, __LINE__));
    remoteRecord->alertBody = "Water the ferns";
    const Case cases[] = {
        {local, NewLocalNotificationRecord(NewThreadShared<CountedNotification>(kMemDefault, __FILE__, __LINE__))},
        {remote, remoteRecord},
        {local, NewLocalNotificationRecord(nullptr)},
        {local, nullptr},
    };
    for (const Case& c : cases)
    {
        KavexObject* wrapper = KavexObjectNew(c.klass);
        *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + 16) = c.record;
        KavexMethod* finalize = FindKavexMethod(c.klass, "Finalize");
        EXPECT_EQ(CallManaged(finalize, wrapper).exception, "");
        // The first call must clear the wrapper's pointer; otherwise this one would free the same
        // record again.
        EXPECT_EQ(CallManaged(finalize, wrapper).exception, "") << "finalized again: nothing left to free";
    }
    // Four wrappers are finalized twice each, but only the first two records carry a notification,
    // so exactly two are released.
    EXPECT_EQ(gNotificationsReleased, 2);
}
} // namespace ExportTests
