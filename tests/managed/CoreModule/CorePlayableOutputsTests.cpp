// The output values scripts hold (each kind over one output handle, null to
// start, equal by handle and version), the receiver interface an output
// delivers its notifications to, and the engine objects and records without
// members of their own.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "managed/AudioModule/AudioModuleTypes.h"
#include "managed/CoreModule/CoreEngineRecords.h"
#include "managed/CoreModule/CorePlayables.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/PreloadData.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace CorePlayableOutputsTests
{
using ManagedPlayable = QuarnEngine::Playables::Playable;
using QuarnEngine::Playables::PlayableOutputHandle;

// Keeps what OnNotify was given.
struct NotificationLog
{
    std::vector<ManagedPlayable> origins;
    std::vector<KavexObject*> notifications;
    std::vector<KavexObject*> contexts;
};
// A global, because OnNotify is reached through the engine and has no way to hand anything back to
// the test. SetUp and TearDown both replace it with an empty log, so one test's calls can't be
// counted in the next.
NotificationLog gLog;

struct Receiver : KavexObject
{
    // One call adds one entry to each of the three lists, so the same index in all of them
    // describes the same notification.
    void OnNotify(ManagedPlayable origin, KavexObject* notification, KavexObject* context)
    {
        gLog.origins.push_back(origin);
        gLog.notifications.push_back(notification);
        gLog.contexts.push_back(context);
    }
};
} // namespace CorePlayableOutputsTests

KX_CLASS("CorePlayableOutputsTests.dll", "CorePlayableOutputsTests", "Receiver", CorePlayableOutputsTests::Receiver, KavexObject)
    kx.Implements<QuarnEngine::Playables::INotificationReceiver>();
    // The registered name and the virtual flag let the interface's declared OnNotify be resolved
    // to this method on a receiver object, which the delivery test does before it adds the
    // receiver.
    kx.Method<&Self::OnNotify>("OnNotify", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

namespace CorePlayableOutputsTests
{
class CorePlayableOutputsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // A failed assertion returns from SetUp here, before anything that needs the script domain
        // runs.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        // The audio module is started beside the core one because AudioPlayableOutput is one of
        // the kinds tested below.
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {"QuarnEngine.AudioModule.dll", 2}});
        gLog = NotificationLog();
    }
    void TearDown() override
    {
        // Empties the raw object pointers in the log before the base class tears the test's
        // objects down.
        gLog = NotificationLog();
        ObjectModelTest::TearDown();
    }

    // The kind's null value, its handle back from a value made by its
    // constructor, and its equality.
    template <class Kind>
    static void ExpectOutputValue(PlayableOutputHandle handle)
    {
        KavexClass* klass = gKavexClassSlot<Kind>;
        // ASSERT_NE returns from this helper, not from the test that called it, so the test still
        // goes on to its other kinds.
        ASSERT_NE(klass, nullptr);
        const Kind null = Unboxed<Kind>(CallManaged(ManagedMethod(klass, "get_Null", 0), nullptr));
        EXPECT_EQ(null.m_Handle.m_Handle, nullptr);
        EXPECT_EQ(null.m_Handle.m_Version, 0u);

        Kind made{};
        // The constructor, GetHandle and Equals below all run on this one box, so each step sees
        // the handle the constructor stored in it.
        KavexObject* box = KavexValueBox(klass, &made);
        EXPECT_EQ(CallManaged(ManagedMethod(klass, ".ctor", 1), box, {&handle}).exception, "");
        const auto back = Unboxed<PlayableOutputHandle>(CallManaged(ManagedMethod(klass, "GetHandle", 0), box));
        EXPECT_EQ(back.m_Handle, handle.m_Handle);
        EXPECT_EQ(back.m_Version, handle.m_Version);

        Kind same{handle};
        // Same handle pointer but another version: Equals can return false here only if it looks
        // at the version too. A comparison of pointers alone would pass the check on the first
        // value and fail this one.
        Kind later{{handle.m_Handle, handle.m_Version + 2}};
        KavexMethod* equals = ManagedMethod(klass, "Equals", 1);
        EXPECT_TRUE(Unboxed<bool>(CallManaged(equals, box, {&same})));
        EXPECT_FALSE(Unboxed<bool>(CallManaged(equals, box, {&later})));
    }
};

TEST_F(CorePlayableOutputsTest, ScriptTextureAndAudioOutputValuesWrapTheirHandleStartNullAndCompareByHandleAndVersion)
{
    TestPlayableGraph graph;
    const HPlayableOutput native = graph->CreateOutput<RecordingOutput>(kPlayableDataAny)->GetHandle();
    PlayableOutputHandle handle{};
    // The engine's handle and the script's handle are separate types, so the bytes are copied
    // across. This assertion covers the size only; the order of the fields has to be kept the same
    // by hand.
    static_assert(sizeof(handle) == sizeof(native), "one layout");
    std::memcpy(&handle, &native, sizeof(handle));
    {
        // The three kinds share the helper's checks and so its line numbers. The trace names the
        // kind in a failure, and the braces end it before the next kind starts.
        SCOPED_TRACE("ScriptPlayableOutput");
        ExpectOutputValue<QuarnEngine::Playables::ScriptPlayableOutput>(handle);
    }
    {
        SCOPED_TRACE("TexturePlayableOutput");
        ExpectOutputValue<QuarnEngine::Experimental::Playables::TexturePlayableOutput>(handle);
    }
    {
        SCOPED_TRACE("AudioPlayableOutput");
        ExpectOutputValue<QuarnEngine::Audio::AudioPlayableOutput>(handle);
    }
}

TEST_F(CorePlayableOutputsTest, AnOutputDeliversItsNotificationsToTheReceiversOnNotify)
{
    TestPlayableGraph graph;
    ::Playable* origin = graph->CreatePlayable<::Playable>(kPlayableDataAny);
    PlayableOutput* output = graph->CreateOutput<RecordingOutput>(kPlayableDataAny);
    KavexObject* receiver = KavexObjectNew(gKavexClassSlot<Receiver>);
    // Finds the interface's own three-parameter declaration. It has no body to call; the
    // receiver's class supplies that when the method is resolved against the object below.
    KavexMethod* declared = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<QuarnEngine::Playables::INotificationReceiver>, "OnNotify", 3);
    ASSERT_NE(declared, nullptr);
    ASSERT_TRUE(KavexClassIsSubclassOf(gKavexClassSlot<Receiver>, gKavexClassSlot<QuarnEngine::Playables::INotificationReceiver>, true));
    // The output is given the method already resolved for this object, so the receiver's override
    // is what the delivery calls.
    output->AddNotificationReceiver(receiver, KavexObjectGetVirtualMethod(receiver, declared));
    KavexObject* notification = KavexStringNew("Alarm");
    KavexObject* context = KavexStringNew("Plant");
    output->PushNotification(origin->GetHandle(), notification, context);
    graph->DeliverNotifications();
    // Stops the test unless exactly one notification arrived, which also makes index 0 valid in
    // the lines that follow.
    ASSERT_EQ(gLog.origins.size(), 1u);
    const HPlayable expected = origin->GetHandle();
    // The script's handle keeps the engine's node as an untyped pointer, hence the cast before the
    // comparison.
    EXPECT_EQ(gLog.origins[0].m_Handle.m_Handle, static_cast<void*>(expected.m_Node));
    EXPECT_EQ(gLog.notifications[0], notification);
    EXPECT_EQ(gLog.contexts[0], context);
}

TEST_F(CorePlayableOutputsTest, ThePreloadTableAndTheBlitTextureHaveTheirOwnScriptClassesAndAResolutionReadsItsThreeValues)
{
    PreloadData* preload = NewRegisteredObject<PreloadData>();
    KavexObject* preloadWrapper = Scripting::ScriptingWrapperFor(preload);
    ASSERT_NE(preloadWrapper, nullptr);
    // Compares the exact class, so a wrapper made with a base class would fail.
    EXPECT_EQ(KavexObjectGetClass(preloadWrapper), gKavexClassSlot<QuarnEngine::PreloadData>);
    LowerResBlitTexture* blit = NewRegisteredObject<LowerResBlitTexture>();
    KavexObject* blitWrapper = Scripting::ScriptingWrapperFor(blit);
    ASSERT_NE(blitWrapper, nullptr);
    EXPECT_EQ(KavexObjectGetClass(blitWrapper), gKavexClassSlot<QuarnEngine::LowerResBlitTexture>);
    EXPECT_TRUE(KavexClassIsSubclassOf(gKavexClassSlot<QuarnEngine::LowerResBlitTexture>, gKavexClassSlot<QuarnEngine::Texture>, false));
    for (KavexClass* klass : {gKavexClassSlot<QuarnEngine::PreloadData>, gKavexClassSlot<QuarnEngine::LowerResBlitTexture>})
    {
        // The method's name is put together from the class's name: PreloadData gives
        // PreloadDataDontStripMe.
        const std::string method = std::string(KavexClassGetName(klass)) + "DontStripMe";
        EXPECT_EQ(CallManaged(ManagedMethod(klass, method.c_str(), 0), nullptr).exception, "") << method;
    }

    // Three different numbers, so a getter that read a neighbouring field would return a wrong
    // value and be caught.
    QuarnEngine::Resolution resolution{1334, 750, 60};
    KavexObject* box = KavexValueBox(gKavexClassSlot<QuarnEngine::Resolution>, &resolution);
    const struct
    {
        const char* getter;
        int32_t value;
    } values[] = {{"get_width", 1334}, {"get_height", 750}, {"get_refreshRate", 60}};
    for (const auto& v : values)
        EXPECT_EQ(Unboxed<int32_t>(CallManaged(ManagedMethod(gKavexClassSlot<QuarnEngine::Resolution>, v.getter, 0), box)), v.value) << v.getter;
}
} // namespace CorePlayableOutputsTests
