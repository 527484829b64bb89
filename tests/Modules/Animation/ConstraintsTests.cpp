// The constraint components' stored fields and their registration with the
// constraint manager while enabled on an active game object.
#include "tests/Modules/Animation/ConstraintTestFixture.h"
#include "tests/Support/StoredObjectRoundTrip.h"

// Sends constraint components through a write and a read, then counts what the manager gathers
// while one constraint is switched off and on. In the first test one byte buffer goes to two
// readers, the second of which also gets a type tree built from the same component, and both
// results must pass the same checks. The second test changes one condition at a time, so that each
// drop to zero has a single cause.
class ConstraintsTest : public ConstraintTest
{
};

TEST_F(ConstraintsTest, StoredFieldsComeBackThroughBothReaders)
{
    GameObject* object = MakeObject();
    GameObject* up = MakeObject();
    // The second source has a null transform, for which the fixture stores an instance ID meant
    // not to resolve. The check for two sources below thus also shows that an unresolved reference
    // keeps its entry and its weight.
    AimConstraint& aim = AddConstraint<AimConstraint>(*object, {{&TransformOf(*up), 0.25f}, {nullptr, 2.0f}});
    aim.SetWeight(0.75f);
    aim.SetSettingsApplied(false);
    aim.SetEvaluationMode(kConstraintKeepOffsets);
    aim.m_RestEuler = Vector3f(1, 2, 3);
    aim.m_OffsetEuler = Vector3f(4, 5, 6);
    aim.m_AimAxis = Vector3f(1, 0, 0);
    aim.m_WorldUpDirection = Vector3f(0, 0, 1);
    aim.m_WorldUpTarget.SetInstanceID(TransformOf(*up).GetInstanceID());
    aim.m_WorldUpKind = kWorldUpVector;
    aim.m_AxisFlags = 6;
    const dynamic_array<uint8_t> bytes = WriteStoredObject(aim);

    // The tree comes from the component's own transfer method, so it describes the same fields in
    // the same order as the bytes written above.
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    aim.VirtualTransfer(builder);
    AimConstraint* binary = NewRegisteredObject<AimConstraint>();
    AimConstraint* tolerant = NewRegisteredObject<AimConstraint>();
    ReadStoredObject(*binary, bytes);
    ReadStoredObjectTolerant(*tolerant, tree, bytes);
    for (AimConstraint* read : {binary, tolerant})
    {
        EXPECT_FLOAT_EQ(read->GetWeight(), 0.75f);
        EXPECT_FALSE(read->AreSettingsApplied());
        EXPECT_TRUE(read->IsConstraintActive());
        EXPECT_EQ(read->GetEvaluationMode(), kConstraintKeepOffsets);
        ASSERT_EQ(read->GetSources().size(), 2u);
        EXPECT_EQ(read->GetSources()[0].sourceTransform.GetInstanceID(), TransformOf(*up).GetInstanceID());
        EXPECT_FLOAT_EQ(read->GetSources()[1].weight, 2.0f);
        EXPECT_EQ(read->m_RestEuler, Vector3f(1, 2, 3));
        EXPECT_EQ(read->m_OffsetEuler, Vector3f(4, 5, 6));
        EXPECT_EQ(read->m_AimAxis, Vector3f(1, 0, 0));
        // Not set above, so this checks that a default survives the round trip too.
        EXPECT_EQ(read->m_UpAxis, Vector3f::yAxis);
        EXPECT_EQ(read->m_WorldUpDirection, Vector3f(0, 0, 1));
        EXPECT_EQ(read->m_WorldUpTarget.GetInstanceID(), TransformOf(*up).GetInstanceID());
        EXPECT_EQ(read->m_WorldUpKind, kWorldUpVector);
        EXPECT_EQ(read->m_AxisFlags, 6);
    }

    ParentConstraint& parent = AddConstraint<ParentConstraint>(*object, {{&TransformOf(*up), 1.0f}});
    parent.m_TranslationOffsets.push_back(Vector3f(1, 2, 3));
    parent.m_RotationOffsets.push_back(Vector3f(0, 90, 0));
    ParentConstraint* copy = NewRegisteredObject<ParentConstraint>();
    ReadStoredObject(*copy, WriteStoredObject(parent));
    ASSERT_EQ(copy->m_TranslationOffsets.size(), 1u);
    EXPECT_EQ(copy->m_TranslationOffsets[0], Vector3f(1, 2, 3));
    EXPECT_EQ(copy->m_RotationOffsets[0], Vector3f(0, 90, 0));
    EXPECT_EQ(copy->m_AxisFlags, 0x3F);
}

TEST_F(ConstraintsTest, AConstraintIsGatheredOnlyWhileEnabledOnAnActiveObject)
{
    GameObject* source = MakeObject();
    GameObject* object = MakeObject();
    ScaleConstraint& scale = AddConstraint<ScaleConstraint>(*object, {{&TransformOf(*source), 1.0f}});
    EXPECT_TRUE(scale.Is<Constraint>());
    auto gathered = [] {
        // A new array on each call keeps an earlier count from adding to this one.
        dynamic_array<Constraint*> out(kMemTempAlloc);
        Manager().GatherConstraints(out);
        return out.size();
    };
    EXPECT_EQ(gathered(), 1u);
    scale.SetEnabled(false);
    EXPECT_EQ(gathered(), 0u);
    // Enabled again before the object is deactivated, so the next zero can come from the object
    // alone.
    scale.SetEnabled(true);
    object->SetSelfActive(false);
    EXPECT_EQ(gathered(), 0u);
    object->SetSelfActive(true);
    EXPECT_EQ(gathered(), 1u);
    scale.GetSources().clear();
    EXPECT_EQ(gathered(), 0u) << "no sources";
}
