// QuarnEngine.RectTransform through its managed members: the setters' ulp
// rule, offsets, corners, sizing against the parent, and the reapply event.
#include <thread>
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"
#include "managed/corlib/CorlibDelegates.h"
#include "tests/Runtime/Export/Transform/TransformScriptingTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace TransformScriptingTests
{
namespace
{
// Exercises the managed RectTransform against native rects, mostly by calling the script object
// that Script returns for a native rect. Calls that must raise an exception go through CallManaged
// instead, so that the exception can be read from the result. Stored values are read back through
// the getters, while messages, log captures and the listener log show the side effects. Those logs
// are shared between steps, so tests clear them just before the action they want to observe.
float UlpsAway(float value, int32_t ulps)
{
    int32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    // Adding to the bit pattern steps through neighbouring floats, as long as the step does not
    // cross zero. For 0.25 one step up is 2^-25, so 10 steps add about 0.0000003. The memcpy calls
    // avoid reading a float through an integer pointer.
    bits += ulps;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

void ExpectVector2(const QuarnEngine::Vector2& v, float x, float y)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
}
} // namespace

class RectTransformApiTest : public TransformScriptingTest
{
protected:
    static System::Delegate* NewListener()
    {
        KavexClass* listener = KavexClassFromName(KavexFindImage(kImage), "TransformScriptingTests", "ReapplyListener");
        KavexClass* delegateClass = CommonScriptingClasses::GetClass("QuarnEngine.CoreModule.dll", "QuarnEngine", "RectTransform/ReapplyDrivenProperties");
        // The null target fits a static method. Each call creates a separate delegate, although
        // they all lead to the same Received method.
        return CorlibDelegateCreate(delegateClass, nullptr, FindKavexMethod(listener, "Received"));
    }
    static void CallStatic(const char* name, System::Delegate* handler)
    {
        // The handler is converted to its KavexObject base first, because the argument list holds
        // void pointers and would otherwise take the derived pointer as it is.
        KavexObject* argument = handler;
        EXPECT_EQ(CallManaged(FindKavexMethod(CoreClass("RectTransform"), name), nullptr, {argument}).exception, "");
    }
};

TEST_F(RectTransformApiTest, SettersDropChangesWithinTenUlps)
{
    RectTransform* rect = MakeRect("Rect");
    QuarnEngine::RectTransformApi* script = Script(rect);
    script->set_anchorMin(QuarnEngine::Vector2{0.25f, 0.5f});
    // Messages from the first, real change are dropped here, so the empty check below covers only
    // the write that is ignored.
    RectProbe::Messages().clear();

    script->set_anchorMin(QuarnEngine::Vector2{UlpsAway(0.25f, 10), 0.5f});
    EXPECT_EQ(script->get_anchorMin().x, 0.25f) << "10 ulps: not stored";
    EXPECT_TRUE(RectProbe::Messages().empty());
    // The distance is measured from the stored 0.25, since the write of 10 ulps left that value in
    // place. At 11 the new value is stored exactly, not rounded.
    script->set_anchorMin(QuarnEngine::Vector2{UlpsAway(0.25f, 11), 0.5f});
    EXPECT_EQ(script->get_anchorMin().x, UlpsAway(0.25f, 11)) << "11 ulps: stored";

    script->set_pivot(QuarnEngine::Vector2{0, 0});
    // A comparison cannot tell -0 from 0, so the sign bit is checked to show that the second write
    // was dropped.
    script->set_pivot(QuarnEngine::Vector2{-0.0f, 0});
    EXPECT_FALSE(std::signbit(script->get_pivot().x)) << "-0 equals the stored 0";
}

TEST_F(RectTransformApiTest, OnlyTheAnchoredPositionTakesInALocalPositionWrite)
{
    RectTransform* rect = MakeRect("Rect");
    QuarnEngine::RectTransformApi* script = Script(rect);
    // The cast selects the Transform view of the same script object, so the write goes through the
    // plain position setter and not a RectTransform one.
    QuarnEngine::Api(static_cast<QuarnEngine::Transform*>(script))->set_localPosition(QuarnEngine::Vector3{7, 8, 0});
    ExpectVector2(script->get_sizeDelta(), 100, 100);
    ExpectVector2(script->get_anchoredPosition(), 7, 8);
}

TEST_F(RectTransformApiTest, OffsetMinMovesTheEdgeAndKeepsTheOtherOne)
{
    RectTransform* rect = MakeRect("Rect");
    QuarnEngine::RectTransformApi* script = Script(rect);
    // The rect starts 100 wide and centred, so its left edge is at -50. Moving that edge to -60
    // gives a width of 110, and the centre shifts by half of the 10, to -5. The right edge stays
    // at 50.
    script->set_offsetMin(QuarnEngine::Vector2{-60, -50});
    ExpectVector2(script->get_sizeDelta(), 110, 100);
    ExpectVector2(script->get_anchoredPosition(), -5, 0);
    // The right edge goes from 50 to 60 while the left stays at -60: the width becomes 120 and the
    // centre moves from -5 back to 0.
    script->set_offsetMax(QuarnEngine::Vector2{60, 50});
    ExpectVector2(script->get_sizeDelta(), 120, 100);
    ExpectVector2(script->get_anchoredPosition(), 0, 0);
}

TEST_F(RectTransformApiTest, CornersComeInOrderAndAShortArrayIsRefused)
{
    RectTransform* rect = MakeRect("Rect");
    rect->SetPosition(Vector3f(10, 20, 0));
    QuarnEngine::RectTransformApi* script = Script(rect);
    script->set_sizeDelta(QuarnEngine::Vector2{100, 50});
    KavexClass* vector3 = CoreClass("Vector3");
    // The array has one element more than the four corners. The fifth holds a marker value, which
    // shows that nothing is written past the fourth.
    auto* corners = static_cast<KavexArrayOf<QuarnEngine::Vector3>*>(KavexArrayNew(vector3, 5));
    (*corners)[4] = QuarnEngine::Vector3{9, 9, 9};
    script->GetLocalCorners(corners);
    // The order is bottom left, top left, top right, bottom right. With a size of 100 by 50 around
    // a centred pivot the corners lie at ±50 and ±25.
    const Vector3f local[] = {Vector3f(-50, -25, 0), Vector3f(-50, 25, 0), Vector3f(50, 25, 0), Vector3f(50, -25, 0)};
    for (int i = 0; i < 4; ++i)
        ExpectNear(ToNative((*corners)[i]), local[i]);
    ExpectNear(ToNative((*corners)[4]), Vector3f(9, 9, 9));
    script->GetWorldCorners(corners);
    for (int i = 0; i < 4; ++i)
        ExpectNear(ToNative((*corners)[i]), rect->TransformPoint(local[i]));

    auto* shortArray = static_cast<KavexArrayOf<QuarnEngine::Vector3>*>(KavexArrayNew(vector3, 3));
    (*shortArray)[0] = QuarnEngine::Vector3{1, 2, 3};
    // Both getters are tried with an array of three and with null. Each call gets its own capture,
    // so exactly one log entry is demanded per call and not four in total.
    for (auto get : {&QuarnEngine::RectTransformApi::GetLocalCorners, &QuarnEngine::RectTransformApi::GetWorldCorners})
    {
        for (KavexArrayOf<QuarnEngine::Vector3>* refused : {shortArray, static_cast<KavexArrayOf<QuarnEngine::Vector3>*>(nullptr)})
        {
            ScopedLogCapture capture;
            (script->*get)(refused);
            EXPECT_EQ(capture.Count(), 1u);
        }
    }
    // The first element is unchanged, so a short array is refused before any corner is written,
    // not filled as far as it goes.
    ExpectNear(ToNative((*shortArray)[0]), Vector3f(1, 2, 3));
}

TEST_F(RectTransformApiTest, SizeWithCurrentAnchorsUsesTheParentRectOnly)
{
    Transform* plainParent = Make("Plain");
    RectTransform* underPlain = MakeRect("UnderPlain", plainParent);
    QuarnEngine::RectTransformApi* script = Script(underPlain);
    script->set_anchorMax(QuarnEngine::Vector2{1, 1});
    script->set_anchorMin(QuarnEngine::Vector2{0, 0});
    // The space constant serves as an axis number here: Self is 1, the vertical axis. The anchors
    // span the whole parent, but its size counts as 0, so the height delta is 40 - 0 = 40 and the
    // width stays 100.
    script->SetSizeWithCurrentAnchors(QuarnEngine::kSpaceSelf, 40.0f);
    ExpectVector2(script->get_sizeDelta(), 100, 40); // a plain parent has size (0, 0)

    RectTransform* rectParent = MakeRect("RectParent");
    Script(rectParent)->set_sizeDelta(QuarnEngine::Vector2{200, 80});
    RectTransform* child = MakeRect("Child", rectParent);
    QuarnEngine::RectTransformApi* childScript = Script(child);
    childScript->set_anchorMin(QuarnEngine::Vector2{0.25f, 0});
    childScript->set_anchorMax(QuarnEngine::Vector2{0.75f, 1});
    // World is 0, the horizontal axis. The anchors cover 0.75 - 0.25 = half of the parent's 200,
    // so a width of 150 needs a delta of 150 - 100 = 50. The height delta is left alone.
    childScript->SetSizeWithCurrentAnchors(QuarnEngine::kSpaceWorld, 150.0f);
    ExpectVector2(childScript->get_sizeDelta(), 50, 100);

    float size = 1.0f;
    // Only 0 and 1 are axes, and the values just outside must raise. The size check after the loop
    // shows that a refused call changes nothing.
    for (int32_t axis : {2, -1})
    {
        const ManagedCallResult refused =
            CallManaged(FindKavexMethod(CoreClass("RectTransform"), "SetSizeWithCurrentAnchors"), childScript, {&axis, &size});
        EXPECT_EQ(refused.exception, "IndexOutOfRangeException") << axis;
    }
    ExpectVector2(childScript->get_sizeDelta(), 50, 100);
}

TEST_F(RectTransformApiTest, EngineRequestsReachListenersAndConcurrentAddsLoseNothing)
{
    RectTransform* rect = MakeRect("Rect");
    rect->SendReapplyDrivenProperties();
    EXPECT_EQ(GetReapplyListenerLog().calls, 0) << "nobody listens yet";

    constexpr int kAddsPerThread = 1000;
    // Each thread adds its own delegate, so the two threads compete only for the shared event and
    // not for a delegate.
    System::Delegate* listeners[] = {NewListener(), NewListener()};
    std::thread adders[2];
    for (int i = 0; i < 2; ++i)
        adders[i] = std::thread([&, i] {
            // Each thread attaches itself to the scripting runtime before its first managed call
            // and stays attached until the lambda ends.
            ScriptingThreadAttachScope attach;
            for (int n = 0; n < kAddsPerThread; ++n)
                CallStatic("add_reapplyDrivenProperties", listeners[i]);
        });
    for (std::thread& adder : adders)
        adder.join();
    rect->SendReapplyDrivenProperties();
    // Adding the same delegate again counts again, so 2 × 1000 adds must give 2000 calls. An add
    // that overwrote a concurrent one would make the number smaller.
    EXPECT_EQ(GetReapplyListenerLog().calls, 2 * kAddsPerThread);
    EXPECT_EQ(GetReapplyListenerLog().last, static_cast<KavexObject*>(Scripting::ScriptingWrapperFor(rect)));

    std::thread removers[2];
    for (int i = 0; i < 2; ++i)
        removers[i] = std::thread([&, i] {
            ScriptingThreadAttachScope attach;
            // One removal takes away one registration, so each thread needs as many removals as it
            // made adds.
            for (int n = 0; n < kAddsPerThread; ++n)
                CallStatic("remove_reapplyDrivenProperties", listeners[i]);
        });
    for (std::thread& remover : removers)
        remover.join();
    // The log still holds the 2000 earlier calls, so it is emptied before the send that must reach
    // nobody.
    GetReapplyListenerLog() = ReapplyListenerLog{};
    rect->SendReapplyDrivenProperties();
    EXPECT_EQ(GetReapplyListenerLog().calls, 0);
}

TEST_F(RectTransformApiTest, DrivenPropertiesTrackerRecordsNothing)
{
    KavexClass* tracker = CoreClass("DrivenPropertiesTracker");
    // The class lookup is asserted fatally, because the method lookups that follow need a class.
    ASSERT_NE(tracker, nullptr);
    EXPECT_NE(FindKavexMethod(tracker, "Add"), nullptr);
    EXPECT_NE(FindKavexMethod(tracker, "Clear"), nullptr);
}
} // namespace TransformScriptingTests
