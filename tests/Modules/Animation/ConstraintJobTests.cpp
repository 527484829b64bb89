// The constraint evaluation job on records built from scene objects: source
// weights, the rest path, rotation blending, the scale mean and aiming.
#include <cmath>
#include "Modules/Animation/ConstraintJob.h"
#include "Modules/Animation/ConstraintSetup.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/TransformMath.h"
#include "tests/Modules/Animation/ConstraintTestFixture.h"

// Adds constraints to scene objects, builds a job record from each and evaluates that record
// directly, without the manager. Results are read from the returned ConstraintResult and the
// written bits, so the objects keep their transforms between evaluations. This lets one test put
// several constraints on the same object and evaluate them one by one without one disturbing the
// next. Rotations are checked mostly by what they do to a known axis.
class ConstraintJobTest : public ConstraintTest
{
protected:
    // Runs setup and then evaluation for one constraint. The written bits come back through the
    // reference and tell which parts of the result count. The setup check is an EXPECT because
    // gtest's fatal ASSERT macros cannot be used in a function that returns a value.
    static ConstraintResult Evaluate(const Constraint& constraint, int32_t& written)
    {
        ConstraintJobData record;
        EXPECT_TRUE(SetupConstraint(constraint, record));
        ConstraintResult result;
        written = EvaluateConstraintRecord(record, result);
        return result;
    }
    static Vector3f Rotated(const Quaternionf& q, const Vector3f& v) { return RotateVector(q, v); }
};

TEST_F(ConstraintJobTest, PositionSourcesAreWeightedAndCancellingWeightsTakeTheRestPath)
{
    struct Case
    {
        const char* name;
        float first, second; // second 0: a single source
        Vector3f expected;
    };
    // With sources at x = 2 and x = 4, a lone weight of 0.5 gives 2 * 0.5 = 1, as nothing scales
    // it up to 1. Weights of 1 and 1 do get divided by their sum: (2 + 4) / 2 = 3. Weights of 1
    // and -1 sum to 0, which leaves nothing to divide by, so the rest translation is the answer.
    const Case cases[] = {
        {"one source of 0.5 is not normalised", 0.5f, 0.0f, Vector3f(1, 0, 0)},
        {"two of 0.5", 0.5f, 0.5f, Vector3f(3, 0, 0)},
        {"two of 1", 1.0f, 1.0f, Vector3f(3, 0, 0)},
        {"1 and -1 cancel: the rest translation", 1.0f, -1.0f, Vector3f(7, 8, 9)},
    };
    GameObject* a = MakeObject(Vector3f(2, 0, 0));
    GameObject* b = MakeObject(Vector3f(4, 0, 0));
    for (const Case& c : cases)
    {
        // A new object for each row, starting at y = 5, so an expected y of 0 also shows that the
        // driven axis was replaced.
        GameObject* object = MakeObject(Vector3f(0, 5, 0));
        PositionConstraint& position = c.second == 0.0f
                                           ? AddConstraint<PositionConstraint>(*object, {{&TransformOf(*a), c.first}})
                                           : AddConstraint<PositionConstraint>(*object, {{&TransformOf(*a), c.first}, {&TransformOf(*b), c.second}});
        position.m_RestTranslation = Vector3f(7, 8, 9);
        // The rest path ignores the driven axes; the others keep y from the current value.
        position.m_AxisFlags = c.first + c.second == 0.0f ? 0 : 7;
        int32_t written = 0;
        const ConstraintResult result = Evaluate(position, written);
        EXPECT_EQ(written, kConstraintWrotePosition) << c.name;
        ExpectVectorNear(result.position, c.expected, 1e-5f, c.name);
    }

    // Undriven axes keep the current local position; a parent's space applies.
    GameObject* parent = MakeObject(Vector3f(0, 0, 10));
    TransformOf(*parent).SetLocalScale(Vector3f(2, 2, 2));
    GameObject* child = MakeObject(Vector3f(0, 5, 0), parent);
    PositionConstraint& position = AddConstraint<PositionConstraint>(*child, {{&TransformOf(*b), 1.0f}});
    position.m_AxisFlags = 1 | 4;
    int32_t written = 0;
    // The target (4, 0, 0) is (4, 0, -10) from the parent, and the parent's scale of 2 halves that
    // to (2, 0, -5). Mask 5 drives x and z only, so y stays at the child's own 5.
    ExpectVectorNear(Evaluate(position, written).position, Vector3f(2, 5, -5), 1e-5f, "in the parent's space");
}

TEST_F(ConstraintJobTest, RotationSourcesBelowTheThresholdAreIgnored)
{
    GameObject* a = MakeObject();
    GameObject* b = MakeObject();
    // EulerToQuaternion takes radians here, hence the factor on the 90 degrees. A quarter turn
    // about Y carries Z onto X, which the check below relies on.
    const Quaternionf turn = EulerToQuaternion(Vector3f(0, 90.0f * 0.017453292f, 0), kOrderZXY);
    TransformOf(*a).SetLocalRotation(turn);
    TransformOf(*b).SetLocalRotation(EulerToQuaternion(Vector3f(90.0f * 0.017453292f, 0, 0), kOrderZXY));
    GameObject* object = MakeObject();
    // b's normalised weight is 1e-7: only a counts, and it is taken whole.
    RotationConstraint& rotation = AddConstraint<RotationConstraint>(*object, {{&TransformOf(*a), 1.0f}, {&TransformOf(*b), 1e-7f}});
    int32_t written = 0;
    const ConstraintResult result = Evaluate(rotation, written);
    EXPECT_EQ(written, kConstraintWroteRotation);
    ExpectVectorNear(Rotated(result.rotation, Vector3f::zAxis), Vector3f::xAxis, 1e-4f, "a's turn alone");

    // Two equal sources blend half way.
    RotationConstraint& blend = AddConstraint<RotationConstraint>(*object, {{&TransformOf(*a), 1.0f}, {&TransformOf(*object), 1.0f}});
    const Vector3f half = Rotated(Evaluate(blend, written).rotation, Vector3f::zAxis);
    ExpectVectorNear(half, Vector3f(std::sqrt(0.5f), 0, std::sqrt(0.5f)), 1e-4f, "half way");
}

TEST_F(ConstraintJobTest, ScaleIsTheFastWeightedGeometricMean)
{
    struct Case
    {
        const char* name;
        Vector3f source;
        Vector3f expected;
    };
    // The expected values pin the fast approximation, not the exact mean: 1.5 comes out as
    // 1.50805, and the tolerance of 1e-4 would reject an exact 1.5. The error repeats with each
    // power of two, so -3 gives -2 * 1.50805 = -3.01610, while 2 and 4 come out whole.
    const Case cases[] = {
        {"between powers of two, sign restored", Vector3f(1.5f, 2.0f, -3.0f), Vector3f(1.50805f, 2.0f, -3.01610f)},
        {"a zero component", Vector3f(0.0f, 4.0f, 1.0f), Vector3f(0.0f, 4.0f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        GameObject* source = MakeObject();
        TransformOf(*source).SetLocalScale(c.source);
        GameObject* object = MakeObject();
        // Unlike a position, a scale normalises even a single weight. Used as it stands, 0.3 would
        // turn a scale of 4 into 4 ^ 0.3, about 1.52, instead of the expected 4.
        ScaleConstraint& scale = AddConstraint<ScaleConstraint>(*object, {{&TransformOf(*source), 0.3f}});
        int32_t written = 0;
        const ConstraintResult result = Evaluate(scale, written);
        EXPECT_EQ(written, kConstraintWroteScale) << c.name;
        ExpectVectorNear(result.scale, c.expected, 1e-4f, c.name);
    }
    EXPECT_EQ(ConstraintFastLog2(8.0f), 3.0f);
    EXPECT_EQ(ConstraintFastExp2(-2.0f), 0.25f);
    EXPECT_EQ(ConstraintFastLog2(0.0f), -127.0f);
}

TEST_F(ConstraintJobTest, AimTurnsTheAimAxisOntoTheTargetWithTheWorldUpTwist)
{
    GameObject* above = MakeObject(Vector3f(0, 5, 0));
    GameObject* ahead = MakeObject(Vector3f(5, 0, 0));
    GameObject* object = MakeObject();
    int32_t written = 0;

    // Kind 0 with the target straight up: only the minimal rotation.
    AimConstraint& up = AddConstraint<AimConstraint>(*object, {{&TransformOf(*above), 1.0f}});
    const Quaternionf upResult = Evaluate(up, written).rotation;
    EXPECT_EQ(written, kConstraintWroteRotation);
    ExpectVectorNear(Rotated(upResult, Vector3f::zAxis), Vector3f::yAxis, 1e-4f, "aims up");
    const Quaternionf minimalUp = FromToRotation(Vector3f::zAxis, Vector3f::yAxis);
    // The absolute value is needed because a quaternion and its negation are the same rotation,
    // with a dot product of -1.
    EXPECT_NEAR(std::fabs(Dot(upResult, minimalUp)), 1.0f, 1e-4f) << "no twist";

    // Kind 4: the minimal rotation, though its up leans off the world's.
    AimConstraint& none = AddConstraint<AimConstraint>(*object, {{&TransformOf(*ahead), 1.0f}});
    // Not of unit length on purpose of the check: the result must still turn its direction, the
    // normalised vector in from, onto the target.
    none.m_AimAxis = Vector3f(0, 1, 1);
    none.m_WorldUpKind = kWorldUpNone;
    const Quaternionf noneResult = Evaluate(none, written).rotation;
    const Vector3f from(0, std::sqrt(0.5f), std::sqrt(0.5f));
    ExpectVectorNear(Rotated(noneResult, from), Vector3f::xAxis, 1e-4f, "kind 4 aims");
    EXPECT_NEAR(std::fabs(Dot(noneResult, FromToRotation(from, Vector3f::xAxis))), 1.0f, 1e-4f) << "kind 4 is minimal";

    // Kind 0 with a sideways target: the up axis is turned towards the world's up.
    AimConstraint& twisted = AddConstraint<AimConstraint>(*object, {{&TransformOf(*ahead), 1.0f}});
    twisted.m_AimAxis = Vector3f(0, 1, 1);
    const Quaternionf twistedResult = Evaluate(twisted, written).rotation;
    ExpectVectorNear(Rotated(twistedResult, from), Vector3f::xAxis, 1e-4f, "kind 0 aims");
    // The part of the up axis across the aim axis turns onto the world's up.
    ExpectVectorNear(Rotated(twistedResult, Vector3f(0, std::sqrt(0.5f), -std::sqrt(0.5f))), Vector3f::yAxis, 1e-4f, "up twist");

    // A look-at aims Z.
    LookAtConstraint& lookAt = AddConstraint<LookAtConstraint>(*object, {{&TransformOf(*ahead), 1.0f}});
    ExpectVectorNear(Rotated(Evaluate(lookAt, written).rotation, Vector3f::zAxis), Vector3f::xAxis, 1e-4f, "look-at");
}

TEST_F(ConstraintJobTest, ParentFollowsItsSourceWithTheSourcesOffsets)
{
    GameObject* source = MakeObject(Vector3f(1, 0, 0));
    TransformOf(*source).SetLocalRotation(EulerToQuaternion(Vector3f(0, 90.0f * 0.017453292f, 0), kOrderZXY));
    GameObject* object = MakeObject();
    ParentConstraint& parent = AddConstraint<ParentConstraint>(*object, {{&TransformOf(*source), 1.0f}});
    // Offsets sit in lists parallel to the sources, one entry for each. The source's quarter turn
    // about Y carries (0, 0, 2) to (2, 0, 0), and adding its position (1, 0, 0) gives (3, 0, 0).
    // Rotation offsets are in degrees, unlike the radians passed to EulerToQuaternion above.
    parent.m_TranslationOffsets.push_back(Vector3f(0, 0, 2));
    parent.m_RotationOffsets.push_back(Vector3f(0, -90, 0));
    int32_t written = 0;
    const ConstraintResult result = Evaluate(parent, written);
    EXPECT_EQ(written, kConstraintWrotePosition | kConstraintWroteRotation);
    ExpectVectorNear(result.position, Vector3f(3, 0, 0), 1e-4f, "offset turned by the source");
    ExpectVectorNear(Rotated(result.rotation, Vector3f::zAxis), Vector3f::zAxis, 1e-4f, "offset rotation undoes the source's");

    ConstraintJobData record;
    record.m_Kind = 5;
    ConstraintResult untouched;
    EXPECT_EQ(EvaluateConstraintRecord(record, untouched), 0) << "an unknown kind writes nothing";
}
