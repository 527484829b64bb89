// Job records built from constraint components: weight, rest values,
// offsets and driven axes by evaluation mode, and the sources that resolve.
#include "Modules/Animation/ConstraintSetup.h"
#include "tests/Modules/Animation/ConstraintTestFixture.h"

// Builds job records from constraint components on scene objects and compares the fields, without
// evaluating them. The settings test runs a table of modes, applied flags and weights through four
// constraint classes at once. The others look at sources: which ones reach the record, whether
// weights and offsets stay with their own source after a gap, and whether a copied record is
// independent of the one it came from.
class ConstraintSetupTest : public ConstraintTest
{
};

TEST_F(ConstraintSetupTest, ModeSettingsAndWeightDecideRestOffsetsAxesAndWeight)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        bool applied;
        float weight;
        bool restKept, offsetsKept, axesKept;
        float expectedWeight;
        float expectedLookAtWeight;
    };
    // Only mode 0 keeps the rest values. Offsets survive in modes 0 and 3, and the axis mask in
    // mode 0 alone, both only while settings are applied. Mode 2 forces the weight to 1, so 0.3
    // becomes 1; otherwise it is clamped to 0..1, so 1.7 becomes 1 and -0.2 becomes 0. The look-at
    // takes its weight as it was set: 0.3, 1.7 and -0.2.
    const Case cases[] = {
        {"normal", 0, true, 0.5f, true, true, true, 0.5f, 0.5f},
        {"full weight", 2, true, 0.3f, false, false, false, 1.0f, 0.3f},
        {"keep offsets", 3, true, 0.5f, false, true, false, 0.5f, 0.5f},
        {"another mode", 5, true, 0.5f, false, false, false, 0.5f, 0.5f},
        {"settings not applied", 0, false, 0.5f, true, false, false, 0.5f, 0.5f},
        {"weight above 1", 0, true, 1.7f, true, true, true, 1.0f, 1.7f},
        {"weight below 0", 0, true, -0.2f, true, true, true, 0.0f, -0.2f},
    };
    GameObject* source = MakeObject(Vector3f(1, 2, 3));
    for (const Case& c : cases)
    {
        GameObject* object = MakeObject();
        PositionConstraint& position = AddConstraint<PositionConstraint>(*object, {{&TransformOf(*source), 1.0f}});
        ScaleConstraint& scale = AddConstraint<ScaleConstraint>(*object, {{&TransformOf(*source), 1.0f}});
        ParentConstraint& parent = AddConstraint<ParentConstraint>(*object, {{&TransformOf(*source), 1.0f}});
        LookAtConstraint& lookAt = AddConstraint<LookAtConstraint>(*object, {{&TransformOf(*source), 1.0f}});
        // Mode, applied flag and weight belong to the common base, so one loop sets them on all
        // four. The rest, offset and axis fields below differ by class, and each gets a value of
        // its own so that a mix-up would show.
        for (Constraint* constraint : std::initializer_list<Constraint*>{&position, &scale, &parent, &lookAt})
        {
            constraint->SetEvaluationMode(c.mode);
            constraint->SetSettingsApplied(c.applied);
            constraint->SetWeight(c.weight);
        }
        position.m_RestTranslation = Vector3f(1, 1, 1);
        position.m_OffsetTranslation = Vector3f(2, 2, 2);
        position.m_AxisFlags = 5;
        scale.m_RestScale = Vector3f(3, 3, 3);
        scale.m_OffsetScale = Vector3f(4, 4, 4);
        scale.m_AxisFlags = 2;
        parent.m_RestTranslation = Vector3f(5, 5, 5);
        parent.m_RestEuler = Vector3f(10, 0, 0);
        // 0x0B is 001011 in binary: the low three bits give translation mask 3 and the next three
        // give rotation mask 1.
        parent.m_AxisFlags = 0x0B;
        lookAt.m_RestEuler = Vector3f(0, 30, 0);
        lookAt.m_OffsetEuler = Vector3f(0, 0, 45);

        const ConstraintJobData p = SetupPositionConstraint(position);
        EXPECT_EQ(p.m_Kind, 1) << c.name;
        EXPECT_FLOAT_EQ(p.m_Weight, c.expectedWeight) << c.name;
        // A dropped rest or offset becomes the value that changes nothing: zero for translations
        // and angles, one for scales.
        EXPECT_EQ(p.m_RestTranslation, c.restKept ? Vector3f(1, 1, 1) : Vector3f::zero) << c.name;
        EXPECT_EQ(p.m_OffsetTranslation, c.offsetsKept ? Vector3f(2, 2, 2) : Vector3f::zero) << c.name;
        EXPECT_EQ(p.m_TranslationMask, c.axesKept ? 5u : 7u) << c.name;
        EXPECT_EQ(p.m_RotationMask, 0u) << c.name;

        const ConstraintJobData s = SetupScaleConstraint(scale);
        EXPECT_EQ(s.m_RestScale, c.restKept ? Vector3f(3, 3, 3) : Vector3f::one) << c.name;
        EXPECT_EQ(s.m_OffsetScale, c.offsetsKept ? Vector3f(4, 4, 4) : Vector3f::one) << c.name;
        EXPECT_EQ(s.m_ScaleMask, c.axesKept ? 2u : 7u) << c.name;

        const ConstraintJobData r = SetupParentConstraint(parent);
        EXPECT_EQ(r.m_Kind, 4) << c.name;
        EXPECT_EQ(r.m_RestTranslation, c.restKept ? Vector3f(5, 5, 5) : Vector3f::zero) << c.name;
        EXPECT_EQ(r.m_RestEuler, c.restKept ? Vector3f(10, 0, 0) : Vector3f::zero) << c.name;
        // Zero in each row, even where offsets are kept, because a parent constraint takes its
        // offsets from the lists that run alongside its sources.
        EXPECT_EQ(r.m_OffsetTranslation, Vector3f::zero) << c.name;
        EXPECT_EQ(r.m_TranslationMask, c.axesKept ? 3u : 7u) << c.name;
        EXPECT_EQ(r.m_RotationMask, c.axesKept ? 1u : 7u) << c.name;

        const ConstraintJobData l = SetupLookAtConstraint(lookAt);
        EXPECT_EQ(l.m_Kind, 6) << c.name;
        EXPECT_FLOAT_EQ(l.m_Weight, c.expectedLookAtWeight) << c.name;
        // The look-at is stricter than the other classes: its rest angles also need the settings
        // to be applied. Only the row with settings not applied tells the two rules apart.
        EXPECT_EQ(l.m_RestEuler, c.restKept && c.applied ? Vector3f(0, 30, 0) : Vector3f::zero) << c.name;
        EXPECT_EQ(l.m_OffsetEuler, c.offsetsKept ? Vector3f(0, 0, 45) : Vector3f::zero) << c.name;
        EXPECT_EQ(l.m_RotationMask, 7u) << c.name;
        EXPECT_EQ(l.m_AimAxis, Vector3f::zAxis) << c.name;
    }
}

TEST_F(ConstraintSetupTest, UnresolvedSourcesAreLeftOutAndTheRecordNamesItsOwnTransform)
{
    GameObject* a = MakeObject(Vector3f(1, 0, 0));
    GameObject* c = MakeObject(Vector3f(3, 0, 0));
    GameObject* object = MakeObject();
    // The empty entry sits in the middle, so sources after it move up one place in the record and
    // their weights must move with them: the second gathered weight is 0.75, not the skipped 0.5.
    RotationConstraint& rotation = AddConstraint<RotationConstraint>(*object, {{&TransformOf(*a), 0.25f}, {nullptr, 0.5f}, {&TransformOf(*c), 0.75f}});
    ConstraintJobData record;
    ASSERT_TRUE(SetupConstraint(rotation, record));
    EXPECT_EQ(record.m_Kind, 2);
    ASSERT_EQ(record.m_Sources.size(), 2u);
    EXPECT_EQ(record.m_Sources[0], TransformOf(*a).GetTransformAccess());
    EXPECT_EQ(record.m_Sources[1], TransformOf(*c).GetTransformAccess());
    ASSERT_EQ(record.m_SourceWeights.size(), 2u);
    EXPECT_FLOAT_EQ(record.m_SourceWeights[0], 0.25f);
    EXPECT_FLOAT_EQ(record.m_SourceWeights[1], 0.75f);
    // The offset lists are filled to the number of gathered sources even for a rotation
    // constraint, which keeps the arrays of a record the same length.
    EXPECT_EQ(record.m_TranslationOffsets.size(), 2u);
    EXPECT_EQ(record.m_RotationOffsets.size(), 2u);
    EXPECT_EQ(record.m_Constrained, TransformOf(*object).GetTransformAccess());

    // A world-up target that does not resolve means none.
    AimConstraint& aim = AddConstraint<AimConstraint>(*object, {{&TransformOf(*a), 1.0f}});
    // An instance ID that belongs to no object in this test. The target then resolves to an access
    // with a null hierarchy, which is how a record says it has no world-up target.
    aim.m_WorldUpTarget.SetInstanceID(987654321);
    aim.m_WorldUpKind = kWorldUpObjectUp;
    EXPECT_EQ(SetupAimConstraint(aim).m_WorldUpTarget.hierarchy, nullptr);
    aim.m_WorldUpTarget.SetInstanceID(TransformOf(*c).GetInstanceID());
    const ConstraintJobData aimed = SetupAimConstraint(aim);
    EXPECT_EQ(aimed.m_WorldUpTarget, TransformOf(*c).GetTransformAccess());
    EXPECT_EQ(aimed.m_WorldUpKind, kWorldUpObjectUp);
}

// Each gathered source keeps its own entry's offsets, whatever was skipped
// before it; entries past the end of a shorter offset list are zero.
TEST_F(ConstraintSetupTest, ParentOffsetsFollowTheirGatheredSources)
{
    GameObject* a = MakeObject(Vector3f(1, 0, 0));
    GameObject* c = MakeObject(Vector3f(3, 0, 0));
    GameObject* object = MakeObject();
    // Offsets are looked up by an entry's place in the source list, not by its place in the
    // record. Source a is entry 1, so it takes (1, 2, 3) although it becomes source 0; c is entry
    // 2, past the end of both two-entry lists, and gets zero.
    ParentConstraint& parent = AddConstraint<ParentConstraint>(*object, {{nullptr, 1.0f}, {&TransformOf(*a), 1.0f}, {&TransformOf(*c), 1.0f}});
    parent.m_TranslationOffsets.push_back(Vector3f(9, 9, 9));
    parent.m_TranslationOffsets.push_back(Vector3f(1, 2, 3));
    parent.m_RotationOffsets.push_back(Vector3f(90, 0, 0));
    parent.m_RotationOffsets.push_back(Vector3f(0, 45, 0));
    const ConstraintJobData record = SetupParentConstraint(parent);
    // Fatal, because the checks below index both gathered sources and their offsets.
    ASSERT_EQ(record.m_Sources.size(), 2u);
    ASSERT_EQ(record.m_TranslationOffsets.size(), 2u);
    ASSERT_EQ(record.m_RotationOffsets.size(), 2u);
    EXPECT_EQ(record.m_TranslationOffsets[0], Vector3f(1, 2, 3)) << "a's own entry, not the skipped source's";
    EXPECT_EQ(record.m_RotationOffsets[0], Vector3f(0, 45, 0));
    EXPECT_EQ(record.m_TranslationOffsets[1], Vector3f::zero) << "c has no entry";
    EXPECT_EQ(record.m_RotationOffsets[1], Vector3f::zero);
}

TEST_F(ConstraintSetupTest, DefaultsDriveEveryAxisAndCopiesOfARecordOwnTheirArrays)
{
    GameObject* a = MakeObject(Vector3f(1, 0, 0));
    GameObject* object = MakeObject();
    ParentConstraint& parent = AddConstraint<ParentConstraint>(*object, {{&TransformOf(*a), 1.0f}});
    const ConstraintJobData record = SetupParentConstraint(parent);
    EXPECT_EQ(record.m_TranslationMask, 7u);
    EXPECT_EQ(record.m_RotationMask, 7u);
    EXPECT_FLOAT_EQ(record.m_Weight, 1.0f);
    // Emptying the copy's source array must leave the original's single source in place, so
    // records can be copied and changed independently.
    ConstraintJobData copy = record;
    copy.m_Sources.clear();
    EXPECT_EQ(record.m_Sources.size(), 1u);
}
