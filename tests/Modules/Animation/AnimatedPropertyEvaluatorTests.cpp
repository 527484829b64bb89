// Property evaluators: which float curves bind to which fields of a managed
// class, and what each kind of field is written.
#include <gtest/gtest.h>
#include "Modules/Animation/AnimatedPropertyEvaluator.h"
#include "Modules/Animation/KinoraAnimation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Modules/Animation/AnimationCurveFixtures.h"
#include "tests/Modules/Animation/AnimationScriptTestFixture.h"

namespace
{
using AnimationTests::KeySpec;
using AnimationTests::MakeCurve;

// Evaluators are made by the module and have to be given back to it.
class AnimatedPropertyEvaluatorTest : public AnimationScriptTest
{
protected:
    // The curves share path, class and an unset script reference, so only the attribute name
    // decides which field a curve may bind to.
    static AnimationClip* ClipOf(std::initializer_list<std::pair<const char*, AnimationCurve>> curves)
    {
        AnimationClip* clip = AnimationTests::NewClip(true);
        for (const auto& [attribute, curve] : curves)
            clip->AddFloatCurve(curve, core::string(""), KavexBehaviour::GetClassType(), core::string(attribute), PPtr<KavexScript>());
        return clip;
    }
    // The fields of a fresh AnimatedFields instance and the instance itself.
    AnimationTests::AnimatedFields* NewFields()
    {
        return static_cast<AnimationTests::AnimatedFields*>(KavexObjectNew(gKavexClassSlot<AnimationTests::AnimatedFields>));
    }
    // Evaluate expects the address where the object's fields begin, 16 bytes past the start of the
    // object, and not the object itself.
    static void* FieldData(void* object) { return static_cast<char*>(object) + 16; }
    // Two keys of equal value at times 0 and 1, so a sample at either key gives the value.
    static AnimationCurve Constant(float value) { return MakeCurve<float>({KeySpec<float>{0.0f, value}, KeySpec<float>{1.0f, value}}); }

    KinoraAnimation m_Module;
};
} // namespace

TEST_F(AnimatedPropertyEvaluatorTest, OnlyBooleanAndFloatFieldsBindAndEachKindIsWrittenItsWay)
{
    AnimationTests::AnimatedFields* fields = NewFields();
    // Three of the six curves find no field to write: an unknown name, an int field and a value
    // type named as a whole. The speed curve rises from 0 to 2 in one second with a slope of 2 at
    // both keys, a straight line that gives 1 at 0.5.
    AnimationClip* clip = ClipOf({{"m_Missing", Constant(5.0f)},
                                  {"m_Count", Constant(5.0f)},
                                  {"m_Speed", MakeCurve<float>({KeySpec<float>{0.0f, 0.0f, 2.0f}, KeySpec<float>{1.0f, 2.0f, 2.0f}})},
                                  {"m_Nested.m_Value", Constant(1.5f)},
                                  {"m_Flag", Constant(0.0005f)},
                                  {"m_Nested", Constant(1.0f)}});
    IAnimatedPropertyEvaluator* evaluator = m_Module.CreatePropertyEvaluator(clip, fields);
    ASSERT_NE(evaluator, nullptr);
    EXPECT_EQ(static_cast<AnimatedPropertyEvaluator*>(evaluator)->GetEntryCount(), 3u) << "speed, the nested value and the flag";
    // Set to something other than the curve's 5, so a write to the int field would show.
    fields->m_Count = 9;
    evaluator->Evaluate(FieldData(fields), 0.5f);
    EXPECT_FLOAT_EQ(fields->m_Speed, 1.0f);
    EXPECT_FLOAT_EQ(fields->m_Nested.m_Value, 1.5f) << "a dotted path goes into the value type";
    EXPECT_FLOAT_EQ(fields->m_Nested.m_Hidden, 0.0f);
    EXPECT_FALSE(fields->m_Flag);
    EXPECT_EQ(fields->m_Count, 9) << "an int field does not bind";
    // Evaluating without field data must be harmless.
    evaluator->Evaluate(nullptr, 0.5f);
    m_Module.DestroyPropertyEvaluator(evaluator);
    EXPECT_EQ(evaluator, nullptr);
    // The first call set the pointer to null, and destroying a null evaluator must do nothing.
    m_Module.DestroyPropertyEvaluator(evaluator);

    // A flag turns true by the size of the value, whatever its sign: -0.5 sets it, while 0.0005
    // and -0.0009 count as zero. The limit lies somewhere between 0.0009 and 0.002.
    struct Case
    {
        float value;
        bool flag;
    };
    for (const Case& c : {Case{0.0005f, false}, Case{0.002f, true}, Case{-0.5f, true}, Case{-0.0009f, false}})
    {
        SCOPED_TRACE(c.value);
        AnimationClip* single = AnimationTests::NewClip(true);
        single->AddFloatCurve(MakeCurve<float>({KeySpec<float>{3.0f, c.value}}), core::string(""), KavexBehaviour::GetClassType(),
                              core::string("m_Flag"), PPtr<KavexScript>());
        IAnimatedPropertyEvaluator* flag = m_Module.CreatePropertyEvaluator(single, fields);
        // The field starts as the opposite of the expected result, so a write that never happens
        // fails the check.
        fields->m_Flag = !c.flag;
        // Time 50 is far behind the only key, at time 3.
        flag->Evaluate(FieldData(fields), 50.0f);
        EXPECT_EQ(fields->m_Flag, c.flag) << "a single key holds at every time";
        m_Module.DestroyPropertyEvaluator(flag);
    }
}

TEST_F(AnimatedPropertyEvaluatorTest, AnythingButAClipGivesNoEvaluatorAndTheCopiesOutliveTheClip)
{
    AnimationTests::AnimatedFields* fields = NewFields();
    // A game object is a valid object of the wrong type; it is refused in the same way as null.
    EXPECT_EQ(m_Module.CreatePropertyEvaluator(MakeGameObject(), fields), nullptr);
    EXPECT_EQ(m_Module.CreatePropertyEvaluator(nullptr, fields), nullptr);
    AnimationClip* clip = ClipOf({{"m_Speed", Constant(4.0f)}});
    IAnimatedPropertyEvaluator* evaluator = m_Module.CreatePropertyEvaluator(clip, fields);
    // A missing target object is no reason for refusal: the evaluator exists but has no entries.
    IAnimatedPropertyEvaluator* unbound = m_Module.CreatePropertyEvaluator(clip, nullptr);
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(static_cast<AnimatedPropertyEvaluator*>(unbound)->GetEntryCount(), 0u) << "no object, no fields";
    // The clip goes before the first evaluation, so the evaluator has to work from its own copy of
    // the curve.
    DestroySingleObject(clip);
    evaluator->Evaluate(FieldData(fields), 0.0f);
    EXPECT_FLOAT_EQ(fields->m_Speed, 4.0f);
    m_Module.DestroyPropertyEvaluator(evaluator);
    // A playable releases the evaluator it holds through the same path.
    m_Module.ReleaseAnimatedPropertyEvaluator(static_cast<AnimatedPropertyEvaluator*>(unbound));
}
