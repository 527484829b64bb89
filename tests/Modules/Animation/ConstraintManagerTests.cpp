// The constraint manager's frame: which constraints it evaluates, their
// ranks and groups, and the write-back of each group before the next.
#include <algorithm>
#include <vector>
#include "Modules/Animation/ConstraintManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "tests/Modules/Animation/ConstraintTestFixture.h"

// Drives the manager through whole frames on scene objects and checks what it selects, how it
// orders it and what it writes back. Groups shows the order without evaluating anything, while the
// update tests count scheduled groups and read the transforms afterwards. The last test listens to
// the transform change dispatch to see which transforms a frame marks. Constraints on active
// objects take part in each later order, so a test that asks for several orders must deactivate
// the objects it is done with.
class ConstraintManagerTest : public ConstraintTest
{
protected:
    // The frame's constraints as groups, in evaluation order.
    static std::vector<std::vector<Constraint*>> Groups()
    {
        ConstraintManager::EvaluationOrder order;
        Manager().ComputeEvaluationOrder(order);
        std::vector<std::vector<Constraint*>> groups;
        for (uint64_t g = 0; g < order.groupStarts.size(); ++g)
            groups.emplace_back(order.constraints.begin() + order.groupStarts[g], order.constraints.begin() + order.GroupEnd(g));
        return groups;
    }
    static std::vector<std::vector<Constraint*>> Expected(std::initializer_list<std::vector<Constraint*>> groups) { return groups; }

    // Turns the accesses reported for one system into Transform pointers, looked up by index in
    // their hierarchy, so they can be compared with the objects made by a test.
    static std::vector<Transform*> Changed(int32_t system)
    {
        dynamic_array<TransformAccess> out(kMemTempAlloc);
        GetTransformChangeDispatch().GetChangedTransforms(system, out);
        std::vector<Transform*> result;
        for (const TransformAccess& access : out)
            result.push_back(access.hierarchy->transforms[access.index]);
        return result;
    }
};

TEST_F(ConstraintManagerTest, OnlyActiveEnabledConstraintsWithSourcesAreEvaluated)
{
    ASSERT_NE(GetConstraintManager(), nullptr);
    EXPECT_NE(FindPlayerLoopSystem("PreLateUpdate/ConstraintManagerUpdate"), nullptr);
    GameObject* source = MakeObject(Vector3f(1, 0, 0));
    GameObject* object = MakeObject();
    // Each of the four constraints fails for one reason of its own: no source, not active, not
    // enabled, or an inactive game object. The source at x = 1 would move the object if one of the
    // middle two were let through.
    AddConstraint<PositionConstraint>(*object);
    AddConstraint<PositionConstraint>(*object, {{&TransformOf(*source), 1.0f}}).SetConstraintActive(false);
    AddConstraint<PositionConstraint>(*object, {{&TransformOf(*source), 1.0f}}).SetEnabled(false);
    GameObject* hidden = MakeObject();
    AddConstraint<PositionConstraint>(*hidden, {{&TransformOf(*source), 1.0f}});
    hidden->SetSelfActive(false);

    // The group count keeps growing from frame to frame, so only its difference is meaningful.
    const uint64_t before = Manager().GetScheduledGroupCount();
    FindPlayerLoopSystem("PreLateUpdate/ConstraintManagerUpdate")();
    EXPECT_EQ(Manager().GetScheduledGroupCount(), before) << "no eligible constraint schedules no job";
    EXPECT_EQ(TransformOf(*object).GetLocalPosition(), Vector3f::zero);
}

TEST_F(ConstraintManagerTest, RanksOrderConstraintsOnOneObjectParentsAndSourcesIntoGroups)
{
    GameObject* source = MakeObject(Vector3f(1, 0, 0));
    {
        GameObject* object = MakeObject();
        Constraint* first = &AddConstraint<PositionConstraint>(*object, {{&TransformOf(*source), 1.0f}});
        Constraint* second = &AddConstraint<RotationConstraint>(*object, {{&TransformOf(*source), 1.0f}});
        EXPECT_EQ(Groups(), Expected({{first}, {second}})) << "ranks 2 and 1 on one object";
        // Takes this block's constraints out of the orders computed below, which compare the
        // complete list of groups.
        object->SetSelfActive(false);
    }
    {
        GameObject* parent = MakeObject();
        GameObject* child = MakeObject(Vector3f::zero, parent);
        // The child's constraint is added first, so creation order alone would give the wrong
        // answer. A child's local result depends on where its parent ends up, hence the parent's
        // group comes first.
        Constraint* onChild = &AddConstraint<PositionConstraint>(*child, {{&TransformOf(*source), 1.0f}});
        Constraint* onParent = &AddConstraint<PositionConstraint>(*parent, {{&TransformOf(*source), 1.0f}});
        EXPECT_EQ(Groups(), Expected({{onParent}, {onChild}})) << "a parent's before its child's";
        // Deactivating the parent also makes the child inactive in the hierarchy, so one call
        // removes both constraints.
        parent->SetSelfActive(false);
    }
    {
        GameObject* a = MakeObject();
        GameObject* b = MakeObject();
        // Again the dependent one is added first. It reads a, which the other constraint moves, so
        // it has to wait for that write.
        Constraint* readsA = &AddConstraint<PositionConstraint>(*b, {{&TransformOf(*a), 1.0f}});
        Constraint* movesA = &AddConstraint<PositionConstraint>(*a, {{&TransformOf(*source), 1.0f}});
        EXPECT_EQ(Groups(), Expected({{movesA}, {readsA}})) << "the one driving a source first";
        a->SetSelfActive(false);
        b->SetSelfActive(false);
    }
    {
        GameObject* a = MakeObject();
        GameObject* b = MakeObject();
        // Each constraint reads the object the other one drives, so neither can be put first. They
        // share one group, and since no order within it is promised, the check accepts both.
        Constraint* onA = &AddConstraint<PositionConstraint>(*a, {{&TransformOf(*b), 1.0f}});
        Constraint* onB = &AddConstraint<PositionConstraint>(*b, {{&TransformOf(*a), 1.0f}});
        const auto groups = Groups();
        ASSERT_EQ(groups.size(), 1u) << "mutual constraints share a group";
        EXPECT_EQ(groups[0].size(), 2u);
        EXPECT_TRUE((groups[0] == std::vector<Constraint*>{onA, onB}) || (groups[0] == std::vector<Constraint*>{onB, onA}));
    }
}

// Each group is written back before the next is set up, so a constraint
// reads its source as the earlier group left it; groups run on the workers.
TEST_F(ConstraintManagerTest, LaterGroupsReadTheTransformsEarlierOnesWrote)
{
    // A queue that already exists is used as it is and left running. Only one created here is
    // destroyed at the end, and the checks in between are non-fatal so that this point is reached.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Constraint worker", 3);
    GameObject* a = MakeObject(Vector3f(2, 0, 0));
    GameObject* b = MakeObject(Vector3f(4, 0, 0));
    GameObject* follower = MakeObject();
    AddConstraint<PositionConstraint>(*follower, {{&TransformOf(*a), 0.5f}, {&TransformOf(*b), 0.5f}});
    std::vector<GameObject*> chain;
    for (int i = 0; i < 40; ++i)
    {
        // The objects do not follow one another: all 40 read the follower directly, so they share
        // one rank and form the second of two groups. Their different y values must all give way
        // to the follower's 0.
        chain.push_back(MakeObject(Vector3f(0, float(i), 0)));
        AddConstraint<PositionConstraint>(*chain.back(), {{&TransformOf(*follower), 1.0f}});
    }
    const uint64_t before = Manager().GetScheduledGroupCount();
    Manager().Update();
    EXPECT_EQ(Manager().GetScheduledGroupCount() - before, 2u);
    // Half of 2 plus half of 4 gives x = 3. Had the second group been set up before the first was
    // written back, its objects would have read the follower at the origin and ended at x = 0.
    EXPECT_EQ(TransformOf(*follower).GetLocalPosition(), Vector3f(3, 0, 0));
    for (GameObject* object : chain)
        EXPECT_EQ(TransformOf(*object).GetLocalPosition(), Vector3f(3, 0, 0));

    // The sources move: the next frame follows.
    TransformOf(*a).SetLocalPosition(Vector3f(2, 2, 0));
    Manager().Update();
    // The first source is now at y = 2 with weight 0.5, so the follower moves to y = 1 and the
    // second group picks that up in the same frame.
    EXPECT_EQ(TransformOf(*chain.back()).GetLocalPosition(), Vector3f(3, 1, 0));
    if (ownQueue)
        DestroyJobQueue();
}

TEST_F(ConstraintManagerTest, WriteBackNormalisesUnwrittenRotationsAndMarksOnlyWhatChanged)
{
    // Two systems, each masked to one kind of change, allow moves and turns to be told apart after
    // the update.
    const int32_t positions = GetTransformChangeDispatch().RegisterSystem("ConstraintTestPositions", 1u << kTransformChangeTranslation);
    const int32_t rotations = GetTransformChangeDispatch().RegisterSystem("ConstraintTestRotations", 1u << kTransformChangeRotation);
    ASSERT_GE(positions, 0);
    ASSERT_GE(rotations, 0);
    auto interest = [&](GameObject* object) {
        const TransformAccess access = TransformOf(*object).GetTransformAccess();
        GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, access.index, positions, true);
        GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, access.index, rotations, true);
    };

    GameObject* source = MakeObject(Vector3f(1, 0, 0));
    // Already where its source is, so the write changes nothing and neither system may report it.
    GameObject* still = MakeObject(Vector3f(1, 0, 0));
    AddConstraint<PositionConstraint>(*still, {{&TransformOf(*source), 1.0f}});
    GameObject* scaled = MakeObject(Vector3f(1, 0, 0));
    AddConstraint<PositionConstraint>(*scaled, {{&TransformOf(*source), 1.0f}});
    const TransformAccess scaledAccess = TransformOf(*scaled).GetTransformAccess();
    // Written straight into the hierarchy's array, leaving a quaternion of length 2 in place. The
    // position constraint does not write rotation, yet the write-back must normalise it to the
    // identity and mark a rotation change, with no move.
    scaledAccess.hierarchy->localTransforms[scaledAccess.index].q = Quaternionf(0, 0, 0, 2);
    GameObject* turned = MakeObject();
    GameObject* child = MakeObject(Vector3f(0, 0, 1), turned);
    // One radian about Y. The position constraints on the same source are unaffected, as they read
    // only where it is.
    TransformOf(*source).SetLocalRotation(EulerToQuaternion(Vector3f(0, 1.0f, 0), kOrderZXY));
    AddConstraint<RotationConstraint>(*turned, {{&TransformOf(*source), 1.0f}});
    for (GameObject* object : {still, scaled, turned, child})
        interest(object);
    // The results are dropped: changes left over from the setup are read here, ahead of the
    // update, so they do not mix with those it makes.
    Changed(positions);
    Changed(rotations);

    Manager().Update();
    EXPECT_EQ(TransformOf(*scaled).GetLocalRotation(), Quaternionf::identity) << "the unwritten rotation is normalised";
    const std::vector<Transform*> moved = Changed(positions);
    const std::vector<Transform*> rotated = Changed(rotations);
    // The turned object stays at the origin, but its child at (0, 0, 1) swings round to about
    // (0.84, 0, 0.54) in the world. The child's own local values do not change.
    EXPECT_EQ(moved, std::vector<Transform*>{&TransformOf(*child)}) << "only the rotated transform's child moved";
    EXPECT_EQ(rotated.size(), 3u) << "scaled's normalised rotation, turned and its child";
    // The dispatch promises no order here, so membership is checked one by one after the count.
    for (Transform* expected : {&TransformOf(*scaled), &TransformOf(*turned), &TransformOf(*child)})
        EXPECT_NE(std::find(rotated.begin(), rotated.end(), expected), rotated.end());
    int32_t p = positions, r = rotations;
    // The dispatch is shared beyond this test, so both systems are taken out again.
    GetTransformChangeDispatch().UnregisterSystem(p);
    GetTransformChangeDispatch().UnregisterSystem(r);
}
