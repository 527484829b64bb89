/*
 * Takes the rect transform's animation binding through the stages a curve goes through: a path
 * string is turned into a GenericBinding, that is bound to a rect transform as a BoundCurveTarget,
 * and floats are then read and written through the target. The animation module pointer and the
 * binding are global state. One fixture installs a recording module before the base set-up, so the
 * registration made during set-up lands in it; the other starts with no module and therefore no
 * binding. Tear-down runs in the reverse order, so the binding is gone before the module pointer
 * is cleared.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/Transform/RectTransformAnimationBinding.h"
#include "Runtime/Utilities/Crc32.h"
#include "tests/Runtime/Transform/RectTransformTestSupport.h"

namespace
{
// Stands in for the animation module: records what is registered with it.
class RecordingAnimationModule : public IKinoraAnimation
{
public:
    // The arguments of one call, kept as plain pointers; the recorder owns none of them.
    struct Registration
    {
        const Type* type;
        int32_t bindingID;
        IAnimationBinding* binding;
    };
    void RegisterCustomBinding(const Type* type, int32_t bindingID, IAnimationBinding* binding) override
    {
        // Repeated registrations are not merged, so a second one for the same type shows up as an
        // extra entry.
        registrations.push_back(Registration{type, bindingID, binding});
    }
    std::vector<Registration> registrations;
};

// The order matters: a path's index here is the target index the binding must report, so
// "m_AnchorMin.x" has to come out as 3.
const char* const kPaths[] = {
    "m_LocalPosition.z", "m_AnchoredPosition.x", "m_AnchoredPosition.y", "m_AnchorMin.x", "m_AnchorMin.y", "m_AnchorMax.x",
    "m_AnchorMax.y",     "m_SizeDelta.x",        "m_SizeDelta.y",        "m_Pivot.x",     "m_Pivot.y",
};

class RectTransformAnimationBindingTest : public RectTransformTest
{
protected:
    void SetUp() override
    {
        // Has to come before the base set-up, which registers the classes; with no module in place
        // at that point there would be no binding to test.
        SetKinoraAnimation(&m_Module);
        RectTransformTest::SetUp();
    }
    void TearDown() override
    {
        // The base tear-down cleans up the classes while the module is still installed, and the
        // check after it relies on that having happened.
        RectTransformTest::TearDown();
        EXPECT_EQ(GetRectTransformAnimationBinding(), nullptr) << "class clean-up releases the binding";
        // The global pointer refers to a member of this fixture and must not outlive it.
        ResetKinoraAnimationForTests();
    }

    // Goes from path to usable curve target in one call. The checks are EXPECT because ASSERT
    // needs a function returning void, so a path that fails is reported and an unbound target is
    // still returned.
    BoundCurveTarget Bind(RectTransform* target, const char* path)
    {
        GenericBinding binding;
        EXPECT_TRUE(GetRectTransformAnimationBinding()->GenerateBinding(path, false, binding)) << path;
        BoundCurveTarget curve;
        // GetFloatValue and SetFloatValue receive just the curve, so the object has to be put in
        // it here.
        curve.m_TargetObject = target;
        EXPECT_NE(GetRectTransformAnimationBinding()->BindValue(*target, binding, curve), nullptr) << path;
        return curve;
    }

    RecordingAnimationModule m_Module;
};

class RectTransformWithoutAnimationTest : public RectTransformTest
{
};
}

TEST_F(RectTransformAnimationBindingTest, RegisteredOnceForRectTransformUnderId28)
{
    // Other classes (script components) register their own bindings as well.
    std::vector<RecordingAnimationModule::Registration> ours;
    for (const RecordingAnimationModule::Registration& registration : m_Module.registrations)
    {
        if (registration.type == RectTransform::GetClassType())
            ours.push_back(registration);
    }
    // Stops the test before ours[0] is read from an empty vector.
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours[0].bindingID, 28);
    EXPECT_EQ(ours[0].binding, GetRectTransformAnimationBinding());
}

TEST_F(RectTransformAnimationBindingTest, ElevenFloatPathsInOrderFoundByCrc32)
{
    const IAnimationBinding& binding = *GetRectTransformAnimationBinding();
    RectTransform* t = MakeRect("t");
    for (uint32_t i = 0; i < sizeof(kPaths) / sizeof(kPaths[0]); ++i)
    {
        GenericBinding bound;
        ASSERT_TRUE(binding.GenerateBinding(kPaths[i], false, bound)) << kPaths[i];
        // Rebuilds the hash from the CRC primitives over strlen bytes, so the terminating zero is
        // not part of it.
        EXPECT_EQ(bound.attribute, Crc32Finish(Crc32UpdateWithTable(Crc32Init(), kPaths[i], std::strlen(kPaths[i]))));
        EXPECT_EQ(bound.isIntCurve, 0);
        BoundCurveTarget target;
        EXPECT_EQ(binding.BindValue(*t, bound, target), GetMessageParameterType(kMessageParameterFloat));
        EXPECT_EQ(target.GetTargetIndex(), i) << kPaths[i];
    }
    // The zlib checksum of the text.
    EXPECT_EQ(ComputeAnimationPathHash("m_AnchoredPosition.x"), 0x571305a5u);
}

TEST_F(RectTransformAnimationBindingTest, OnlyTheZOfTheLocalPositionAndNoReferencesBind)
{
    const IAnimationBinding& binding = *GetRectTransformAnimationBinding();
    GenericBinding bound;
    EXPECT_FALSE(binding.GenerateBinding("m_LocalPosition.x", false, bound));
    EXPECT_FALSE(binding.GenerateBinding("m_LocalPosition.y", false, bound));
    EXPECT_FALSE(binding.GenerateBinding("m_Position.x", false, bound));
    // This path binds when the flag is false, so it is the flag that makes it fail here.
    EXPECT_FALSE(binding.GenerateBinding("m_AnchoredPosition.x", true, bound));
    EXPECT_FALSE(binding.GenerateBinding(nullptr, false, bound));
    EXPECT_EQ(binding.GetPPtrValue(BoundCurveTarget{}), 0);
    EXPECT_TRUE(binding.GetCurveAttributeName(GenericBinding{}).empty());
}

TEST_F(RectTransformAnimationBindingTest, WritingTheCurrentValueChangesNothing)
{
    RectTransform* t = MakeRect("t");
    t->SetAnchoredPosition(Vector2f(12, 34));
    const IAnimationBinding& binding = *GetRectTransformAnimationBinding();
    const BoundCurveTarget x = Bind(t, "m_AnchoredPosition.x");
    EXPECT_EQ(binding.GetFloatValue(x), 12);
    // Making and placing the rect may already have sent messages and requests; clearing the list
    // and noting the count leaves just the effect of the writes below.
    RectProbe::Messages().clear();
    const uint64_t requests = GetReapplyDrivenPropertiesRequestCount();

    binding.SetFloatValue(x, 12);
    EXPECT_EQ(t->GetAnchoredPosition(), Vector2f(12, 34));
    EXPECT_EQ(GetReapplyDrivenPropertiesRequestCount(), requests);
    EXPECT_TRUE(RectProbe::Messages().empty());

    binding.SetFloatValue(x, 20);
    EXPECT_EQ(t->GetAnchoredPosition(), Vector2f(20, 34));
    // The rect has no parent, so its anchor reference point is the origin and the local x equals
    // the anchored x.
    EXPECT_EQ(t->GetLocalPosition().x, 20);
    EXPECT_EQ(GetReapplyDrivenPropertiesRequestCount(), requests + 1);
}

TEST_F(RectTransformAnimationBindingTest, EachPathReachesItsValueThroughTheSetters)
{
    RectTransform* parent = MakeRect("parent");
    RectTransform* t = MakeRect("t", parent);
    const IAnimationBinding& binding = *GetRectTransformAnimationBinding();
    struct Case
    {
        const char* path;
        float value;
        // Reads the value back through the public getter, independently of the binding. A lambda
        // without captures converts to this pointer type.
        float (*read)(RectTransform&);
    };
    const Case cases[] = {
        {"m_LocalPosition.z", 3, [](RectTransform& r) { return r.GetLocalPosition().z; }},
        {"m_AnchoredPosition.y", 4, [](RectTransform& r) { return r.GetAnchoredPosition().y; }},
        {"m_AnchorMin.x", 0.1f, [](RectTransform& r) { return r.GetAnchorMin().x; }},
        {"m_AnchorMin.y", 0.2f, [](RectTransform& r) { return r.GetAnchorMin().y; }},
        {"m_AnchorMax.x", 0.8f, [](RectTransform& r) { return r.GetAnchorMax().x; }},
        {"m_AnchorMax.y", 0.9f, [](RectTransform& r) { return r.GetAnchorMax().y; }},
        {"m_SizeDelta.x", 5, [](RectTransform& r) { return r.GetSizeDelta().x; }},
        {"m_SizeDelta.y", 6, [](RectTransform& r) { return r.GetSizeDelta().y; }},
        {"m_Pivot.x", 0, [](RectTransform& r) { return r.GetPivot().x; }},
        {"m_Pivot.y", 1, [](RectTransform& r) { return r.GetPivot().y; }},
    };
    // The cases share one rect and their values pile up; the rect checked after the loop depends
    // on the anchors, size delta and pivot they leave.
    for (const Case& c : cases)
    {
        const BoundCurveTarget curve = Bind(t, c.path);
        binding.SetFloatValue(curve, c.value);
        EXPECT_EQ(c.read(*t), c.value) << c.path;
        EXPECT_EQ(binding.GetFloatValue(curve), c.value) << c.path;
    }
    // The rect follows: anchors 0.1-0.8 by 0.2-0.9 of 100 plus the size delta.
    const Rectf rect = t->GetRect();
    EXPECT_NEAR(rect.width, 75, 1e-4f);
    EXPECT_NEAR(rect.height, 76, 1e-4f);
    // Pivot y ends up as 1, which puts the pivot on the top edge: the rect starts a full height of
    // 76 below it.
    EXPECT_NEAR(rect.y, -76, 1e-4f);
}

TEST_F(RectTransformWithoutAnimationTest, NothingIsCreatedOrFreed)
{
    ASSERT_EQ(GetKinoraAnimation(), nullptr);
    EXPECT_EQ(GetRectTransformAnimationBinding(), nullptr);
    // Releasing with nothing registered has to be a harmless no-op.
    ReleaseRectTransformAnimationBinding();
    EXPECT_EQ(GetRectTransformAnimationBinding(), nullptr);
}

TEST_F(RectTransformWithoutAnimationTest, ReleaseFreesWhatRegistrationMade)
{
    RecordingAnimationModule module;
    // Set-up has already run without a module, so the registration below is the first one to
    // create a binding.
    SetKinoraAnimation(&module);
    RegisterRectTransformAnimationBinding();
    // The second call must find the existing binding and register nothing, which keeps the count
    // at 1.
    RegisterRectTransformAnimationBinding();
    EXPECT_EQ(module.registrations.size(), 1u);
    EXPECT_NE(GetRectTransformAnimationBinding(), nullptr);
    ReleaseRectTransformAnimationBinding();
    EXPECT_EQ(GetRectTransformAnimationBinding(), nullptr);
    // The module is a local variable, so the global pointer has to be cleared before it goes out
    // of scope.
    ResetKinoraAnimationForTests();
}
