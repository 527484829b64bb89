// Animation clips switch script components on and off through one float
// curve on "m_Enabled"; the binding lives from the class's start-up to its
// clean-up and exists only with an animation module.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexBehaviourAnimationBinding.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// The animation module as far as registration goes: it keeps what it is given.
class AnimationModuleProbe : public IKinoraAnimation
{
public:
    // The three vectors grow together, so one index describes one registration across types, ids
    // and bindings.
    void RegisterCustomBinding(const Type* type, int32_t bindingID, IAnimationBinding* binding) override
    {
        types.push_back(type);
        ids.push_back(bindingID);
        bindings.push_back(binding);
    }
    std::vector<const Type*> types;
    std::vector<int32_t> ids;
    std::vector<IAnimationBinding*> bindings;
};

class KavexBehaviourAnimationBindingTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The module has to be in place before the base SetUp, because the class start-up that
        // runs there registers the binding only when it finds a module.
        SetKinoraAnimation(&m_Module);
        ObjectModelTest::SetUp();
    }
    void TearDown() override
    {
        // The base TearDown comes first, since its class clean-up is what frees the binding. The
        // module is reset last because m_Module is a member of this fixture and is gone once the
        // fixture is destroyed.
        ObjectModelTest::TearDown();
        EXPECT_EQ(GetKavexBehaviourAnimationBinding(), nullptr) << "the class clean-up frees the binding";
        ResetKinoraAnimationForTests();
    }

    // An enabled script component on an active game object.
    static KavexBehaviour* MakeEnabled()
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        gameObject->AddComponentInternal(behaviour);
        gameObject->SetSelfActive(true);
        return behaviour;
    }

    AnimationModuleProbe m_Module;
};

// Sets no module before the inherited SetUp, so the class start-up runs without one.
class KavexBehaviourWithoutAnimationTest : public ObjectModelTest
{
};
} // namespace

TEST_F(KavexBehaviourAnimationBindingTest, RegisteredOnceForKavexBehaviourUnderKind24)
{
    // Other engine classes register their own bindings too.
    auto ours = [this] {
        // Collects positions instead of a count, so that the id and the binding of the same
        // registration can be looked up afterwards.
        std::vector<size_t> found;
        for (size_t i = 0; i < m_Module.types.size(); ++i)
        {
            if (m_Module.types[i] == KavexBehaviour::GetClassType())
                found.push_back(i);
        }
        return found;
    };
    // Must be an ASSERT: the lines below index the first match, which does not exist when nothing
    // was registered.
    ASSERT_EQ(ours().size(), 1u);
    EXPECT_EQ(m_Module.ids[ours()[0]], 24);
    EXPECT_EQ(m_Module.bindings[ours()[0]], GetKavexBehaviourAnimationBinding());
    RegisterKavexBehaviourAnimationBinding();
    EXPECT_EQ(ours().size(), 1u) << "a second start-up registers nothing";
}

TEST_F(KavexBehaviourAnimationBindingTest, BindsOnlyAFloatCurveOnEnabled)
{
    const IAnimationBinding& binding = *GetKavexBehaviourAnimationBinding();
    struct Case
    {
        const char* attribute;
        bool isObjectReference;
        bool bound;
    };
    // The name has to match exactly: another letter case, a ".x" suffix, an empty name and a null
    // pointer are all turned down, as is the right name on an object-reference curve.
    const Case cases[] = {
        {"m_Enabled", false, true},  {"m_Enabled", true, false}, {"m_enabled", false, false},
        {"m_Enabled.x", false, false}, {"m_Script", false, false}, {"", false, false},
        {nullptr, false, false},
    };
    for (const Case& c : cases)
    {
        GenericBinding out;
        EXPECT_EQ(binding.GenerateBinding(c.attribute, c.isObjectReference, out), c.bound) << (c.attribute ? c.attribute : "(null)");
    }
    GenericBinding out;
    ASSERT_TRUE(binding.GenerateBinding("m_Enabled", false, out));
    KavexBehaviour* behaviour = MakeEnabled();
    BoundCurveTarget target;
    EXPECT_EQ(binding.BindValue(*behaviour, out, target), GetMessageParameterType(kMessageParameterBool));
    // BindValue looks at the curve kind again and does not rely on GenerateBinding having accepted
    // it: the same binding with only this flag changed gives no value type.
    out.isPPtrCurve = 1;
    EXPECT_EQ(binding.BindValue(*behaviour, out, target), nullptr);
    EXPECT_TRUE(binding.GetPropertyPathName(out).empty());
    EXPECT_TRUE(binding.GetCurveAttributeName(out).empty());
}

TEST_F(KavexBehaviourAnimationBindingTest, ValuesWithinAThousandthOfZeroDisable)
{
    const IAnimationBinding& binding = *GetKavexBehaviourAnimationBinding();
    KavexBehaviour* behaviour = MakeEnabled();
    BoundCurveTarget curve;
    curve.m_TargetObject = behaviour;
    struct Case
    {
        float value;
        bool enabled;
    };
    // The limit itself counts as zero: 0.001 and -0.001 disable, while 0.002 and -0.002 enable, so
    // the sign plays no part. The cases share one component that starts enabled, so their order
    // matters: after 1.0 has switched it on, the final 0.0005 must switch it off again.
    const Case cases[] = {
        {0.0005f, false}, {0.002f, true},   {0.0f, false},   {-0.0005f, false}, {-0.002f, true},
        {0.001f, false},  {-0.001f, false}, {1.0f, true},    {0.0005f, false},
    };
    for (const Case& c : cases)
    {
        binding.SetFloatValue(curve, c.value);
        EXPECT_EQ(behaviour->GetEnabled(), c.enabled) << c.value;
        EXPECT_EQ(behaviour->IsAddedToManager(), c.enabled) << "switching goes through the component's own enable";
        // Reading gives the component's state and not the number written: after 0.002 the result
        // is 1.0, and after 0.0005 it is 0.0.
        EXPECT_EQ(binding.GetFloatValue(curve), c.enabled ? 1.0f : 0.0f) << c.value;
    }
    // Object-reference access has no effect on this binding: 42 is written and 0 is read back.
    binding.SetPPtrValue(curve, 42);
    EXPECT_EQ(binding.GetPPtrValue(curve), 0);
    // A target without an object must be accepted by both calls; the write is dropped and the read
    // gives 0.0.
    BoundCurveTarget empty;
    binding.SetFloatValue(empty, 1.0f);
    EXPECT_EQ(binding.GetFloatValue(empty), 0.0f);
}

TEST_F(KavexBehaviourWithoutAnimationTest, NoModuleMeansNoBinding)
{
    EXPECT_EQ(GetKavexBehaviourAnimationBinding(), nullptr);
}
