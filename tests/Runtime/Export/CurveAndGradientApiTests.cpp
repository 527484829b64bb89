// QuarnEngine.AnimationCurve and Gradient through their managed members:
// creation with keys, the equality rules, the "_quarn_self" checks, and
// finalizers that free the native value once.
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/ManagedWrapperNativeValues.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "tests/Runtime/Export/ExportTestSupport.h"

namespace ExportTests
{
// Runs the managed curve and gradient methods by name and checks the native value behind each
// handle. A handle is a managed object whose m_NativePtr points at that value; tests read it
// through NativeOf and sometimes clear it to see how a method treats a handle without one. A
// cleared pointer is put back afterwards, except in the finalizer test, where Finalize itself
// clears it. CallManaged hands back exceptions as names, so a refusal is checked like any other
// result.
class CurveAndGradientApiTest : public ExportTest
{
protected:
    static KavexObject* NewHandle(const char* className) { return Scripting::NewObjectConstructedLogged(CoreModuleClass(className)); }
    // Copies the keys into a managed array, allocates the curve and then runs the constructor on
    // it as a separate step, so the keys take the managed creation path. An empty list gives a
    // zero-length array.
    static KavexObject* NewCurve(std::initializer_list<Keyframe> keys)
    {
        KavexClass* keyframeClass = CoreModuleClass("Keyframe");
        auto* array = static_cast<KavexArrayOf<Keyframe>*>(KavexArrayNew(keyframeClass, keys.size()));
        size_t i = 0;
        for (const Keyframe& key : keys)
            (*array)[i++] = key;
        KavexObject* curve = KavexObjectNew(CoreModuleClass("AnimationCurve"));
        KavexObject* argument = array;
        EXPECT_EQ(CallManaged(FindKavexMethod(CoreModuleClass("AnimationCurve"), ".ctor", 1), curve, {argument}).exception, "");
        return curve;
    }
    // Returns a reference, so a test can clear the pointer as well as read it. Curve handles go
    // through the same cast to Gradient, so both managed types must keep m_NativePtr at the same
    // place.
    static void*& NativeOf(KavexObject* handle) { return static_cast<QuarnEngine::Gradient*>(handle)->m_NativePtr; }
    // The overload number picks between two Equals methods of the object's own class; both take
    // the other object as their single argument.
    static bool Equals(KavexObject* self, KavexObject* other, int32_t overload)
    {
        return Unboxed<bool>(CallManaged(FindKavexMethod(KavexObjectGetClass(self), "Equals", overload), self, {other}));
    }
    // Looks the method up on the runtime class of the handle, so one helper serves curves and
    // gradients. Pointer arguments are passed as the address of a variable that holds them.
    static ManagedCallResult CallExtern(KavexObject* self, const char* name, std::initializer_list<void*> arguments = {})
    {
        return CallManaged(FindKavexMethod(KavexObjectGetClass(self), name), self, arguments);
    }
};

TEST_F(CurveAndGradientApiTest, CurvesAreMadeFromTheKeysAndCompareByValue)
{
    // The keys are given in falling time order: (1, 5) before (0, 2). After sorting, key 0 has
    // time 0 and key 1 has value 5.
    KavexObject* curve = NewCurve({Keyframe(1.0f, 5.0f), Keyframe(0.0f, 2.0f)});
    const auto* native = static_cast<const AnimationCurve*>(NativeOf(curve));
    ASSERT_EQ(native->GetKeyCount(), 2);
    EXPECT_EQ(native->GetKey(0).time, 0.0f) << "sorted by time";
    EXPECT_EQ(native->GetKey(1).value, 5.0f);
    EXPECT_EQ(static_cast<const AnimationCurve*>(NativeOf(NewHandle("AnimationCurve")))->GetKeyCount(), 0);

    // Holds the same keys in rising order, so it equals the first curve only because both end up
    // sorted.
    KavexObject* same = NewCurve({Keyframe(0.0f, 2.0f), Keyframe(1.0f, 5.0f)});
    KavexObject* other = NewCurve({Keyframe(0.0f, 3.0f)});
    KavexObject* none = nullptr;
    for (int32_t overload : {0, 1})
    {
        EXPECT_TRUE(Equals(curve, curve, overload));
        EXPECT_TRUE(Equals(curve, same, overload)) << "equal keys and modes";
        EXPECT_FALSE(Equals(curve, other, overload));
        EXPECT_FALSE(Equals(curve, none, overload));
    }
    EXPECT_FALSE(Equals(curve, NewHandle("Gradient"), 0)) << "another runtime class";
    const auto hash = [](KavexObject* handle) {
        return Unboxed<int32_t>(CallManaged(FindKavexMethod(KavexObjectGetClass(handle), "GetHashCode"), handle));
    };
    // Asks the same handle twice, so this checks only that the hash is stable, not that equal
    // curves share one.
    EXPECT_EQ(hash(curve), hash(curve));
}

TEST_F(CurveAndGradientApiTest, DefaultGradientsAreEqualAndEqualsChecksItsOwnPointer)
{
    KavexObject* a = NewHandle("Gradient");
    KavexObject* b = NewHandle("Gradient");
    // The two native values are distinct, so the equality that follows has to come from their
    // contents.
    EXPECT_NE(NativeOf(a), NativeOf(b));
    EXPECT_TRUE(Equals(a, b, 0));
    EXPECT_TRUE(Equals(a, b, 1));
    // Only the mode changes; the keys stay at their defaults, so the mode alone must make the two
    // unequal.
    static_cast<Gradient*>(NativeOf(b))->SetMode(Gradient::kModeFixed);
    EXPECT_FALSE(Equals(a, b, 1));

    void* nullOther = nullptr;
    void* own = NativeOf(a);
    EXPECT_TRUE(Unboxed<bool>(CallExtern(a, "Internal_Equals", {&own}))) << "itself, without a compare";
    EXPECT_FALSE(Unboxed<bool>(CallExtern(a, "Internal_Equals", {&nullOther})));

    for (KavexObject* handle : {NewHandle("Gradient"), static_cast<KavexObject*>(NewCurve({}))})
    {
        // The pointer is cleared for one call and then restored, so that the handle reaches its
        // native value again.
        void* saved = NativeOf(handle);
        NativeOf(handle) = nullptr;
        const ManagedCallResult refused = CallExtern(handle, "Internal_Equals", {&own});
        EXPECT_EQ(refused.exception, "ArgumentNullException");
        EXPECT_NE(refused.message.find("_quarn_self"), std::string::npos) << refused.message;
        NativeOf(handle) = saved;
    }
    KavexObject* cleared = NewHandle("Gradient");
    void* saved = NativeOf(cleared);
    NativeOf(cleared) = nullptr;
    // A direct Cleanup on a cleared handle throws, whereas Finalize on one raises nothing, as the
    // finalizer test below checks.
    EXPECT_EQ(CallExtern(cleared, "Cleanup").exception, "ArgumentNullException");
    NativeOf(cleared) = saved;
}

TEST_F(CurveAndGradientApiTest, FinalizersFreeTheNativeValueOnce)
{
    for (const char* className : {"Gradient", "AnimationCurve"})
    {
        KavexObject* handle = NewHandle(className);
        // Counted after the handle is made, so its own value is included: with 5 live here, both
        // later checks expect 4. Nothing else may create or free a wrapped value in between.
        const size_t live = GetWrappedNativeValueCount();
        KavexMethod* finalize = FindKavexMethod(KavexObjectGetClass(handle), "Finalize");
        EXPECT_EQ(CallManaged(finalize, handle).exception, "") << className;
        EXPECT_EQ(NativeOf(handle), nullptr) << className;
        EXPECT_EQ(GetWrappedNativeValueCount(), live - 1) << className;
        EXPECT_EQ(CallManaged(finalize, handle).exception, "") << className << ": a second run frees nothing";
        EXPECT_EQ(GetWrappedNativeValueCount(), live - 1) << className;
    }
}
} // namespace ExportTests
