/*
 * Gives each transform test a fresh active scene, builds named game objects in it, and checks a
 * hierarchy block slot by slot. The checker compares two views of one tree: the child lists walked
 * from the root, and the linked slots of the block, which must name the same transforms in the
 * same depth-first order. It returns the first broken rule as text, so a suite comparing with an
 * empty string shows the reason when it fails.
 */
#pragma once
// Fixture and checks shared by the transform suites: game objects with
// transforms in a fresh scene, and a full check of a block's invariants.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "tests/Support/ObjectModelTestSupport.h"

class TransformTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // Global state is reset before the base set-up runs, so nothing left by an earlier test is
        // there when the scene is created.
        ResetSceneManagerForTests();
        ResetTransformChangeDispatchForTests();
        ResetTransformHierarchyChangeDispatchForTests();
        ObjectModelTest::SetUp();
        m_Scene = GetSceneManager().CreateScene();
        GetSceneManager().SetActiveScene(m_Scene);
    }

    void TearDown() override
    {
        // The base goes first, while the scene manager and both dispatches still hold this test's
        // state; they are reset after it.
        ObjectModelTest::TearDown();
        ResetSceneManagerForTests();
        ResetTransformChangeDispatchForTests();
        ResetTransformHierarchyChangeDispatchForTests();
    }

    // An active game object with a transform, under parent when given (local values kept).
    Transform* Make(const char* name, Transform* parent = nullptr, bool active = true)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->SetName(name);
        Transform* t = NewRegisteredObject<Transform>();
        go->AddComponentInternal(t);
        if (active)
            go->SetSelfActive(true);
        if (parent)
        {
            EXPECT_TRUE(t->SetParent(parent, Transform::kLocalPositionStays));
        }
        return t;
    }

    RuntimeScene* m_Scene = nullptr;
};

// Pre-order of the component tree from root.
inline void PreOrder(Transform* root, std::vector<Transform*>& out)
{
    // There is no guard against a cycle, so the child lists must form a tree before this is
    // called.
    out.push_back(root);
    for (int32_t i = 0; i < root->GetChildrenCount(); ++i)
        PreOrder(root->GetChild(i), out);
}

// Empty when every invariant of the block holds, else what broke.
inline std::string CheckHierarchyInvariants(const TransformHierarchy& block)
{
    if (block.parentIndices[0] != -1 || !block.transforms[0] || block.prevIndices[0] != -1)
        return "slot 0 is not a root";
    std::vector<Transform*> expected;
    PreOrder(block.transforms[0], expected);
    if (block.deepChildCount[0] != expected.size())
        return "deepChildCount of the root differs from the tree size";
    // Shared by the used walk and the free walk below: a slot met twice, in one list or across
    // both, ends the check, so a looped list cannot hang it.
    std::vector<bool> seen(block.capacity, false);
    int32_t slot = 0;
    int32_t previous = -1;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (slot < 0 || static_cast<uint32_t>(slot) >= block.capacity || seen[slot])
            return "used list broken at entry " + std::to_string(i);
        seen[slot] = true;
        if (block.prevIndices[slot] != previous)
            return "prev link broken at slot " + std::to_string(slot);
        Transform* t = block.transforms[slot];
        if (t != expected[i])
            return "depth-first order broken at entry " + std::to_string(i);
        if (t->GetHierarchyUnchecked() != &block || t->GetSlotUnchecked() != static_cast<uint32_t>(slot))
            return "back pointer broken at slot " + std::to_string(slot);
        const int32_t parentSlot = t->GetParent() ? static_cast<int32_t>(t->GetParent()->GetSlotUnchecked()) : -1;
        if (block.parentIndices[slot] != parentSlot)
            return "parent index broken at slot " + std::to_string(slot);
        if (block.deepChildCount[slot] != t->CountTransformsInSubtree())
            return "deepChildCount broken at slot " + std::to_string(slot);
        // Changed bits must be a subset of the interested ones: interest 0101 allows a change
        // 0100, but 0010 leaves a bit over.
        if ((block.systemChanged[slot] & ~block.systemInterested[slot]) != 0)
            return "change outside interest at slot " + std::to_string(slot);
        previous = slot;
        slot = block.nextIndices[slot];
    }
    // One step was taken per transform of the tree, so a longer list shows up here as a slot other
    // than -1.
    if (slot != -1)
        return "used list does not end";
    uint32_t freeCount = 0;
    previous = -1;
    for (int32_t f = block.firstFree; f != -1; f = block.nextIndices[f])
    {
        if (static_cast<uint32_t>(f) >= block.capacity || seen[f])
            return "free list overlaps or leaves the block";
        seen[f] = true;
        if (block.prevIndices[f] != previous || block.transforms[f] != nullptr)
            return "free slot " + std::to_string(f) + " is inconsistent";
        previous = f;
        ++freeCount;
    }
    // A block of capacity 8 holding 3 transforms must have 5 slots on the free list.
    if (freeCount + expected.size() != block.capacity)
        return "slots lost: neither used nor free";
    return std::string();
}

inline std::string CheckTree(Transform* any)
{
    return CheckHierarchyInvariants(*any->GetTransformAccess().hierarchy);
}

constexpr float kTransformEpsilon = 1e-5f;

inline void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = kTransformEpsilon)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The rotation by the angle (radians) about the unit axis.
inline Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    // A quaternion holds the half angle: a half turn about y gives a sine of 1 and so (0, 1, 0,
    // 0), up to rounding.
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}
