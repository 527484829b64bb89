// The primitive colliders: the size rules under signed and zero settings and
// scales, the bounds they give, the fit to a renderer on reset and the box's
// first stored form.
#include <gtest/gtest.h>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PrimitiveColliderSizes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace PrimitiveCollidersTests
{
// A half extent is the absolute value of size times scale, halved: size 2 under scale 3 gives 3. A
// zero size is raised to the minimum. The flag reports mirroring, and a negative size under a
// negative scale on the same axis cancels out, as in the last row.
TEST(PrimitiveColliderSizes, BoxHalfExtentsArePositiveAndAtLeastTheMinimum)
{
    struct Case
    {
        Vector3f size, scale, halfExtents;
        bool negative;
    } cases[] = {
        {{1, -2, 1}, {1, 1, 1}, {0.5f, 1, 0.5f}, true},
        {{0, 0, 0}, {1, 1, 1}, {1.1920929e-7f, 1.1920929e-7f, 1.1920929e-7f}, false},
        {{2, 2, 2}, {1, -1, 3}, {1, 1, 3}, true},
        {{-1, 1, 1}, {-1, 1, 1}, {0.5f, 0.5f, 0.5f}, false},
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected value, so the function has to write the flag in
        // both the true and the false cases.
        bool negative = !c.negative;
        const Vector3f half = ComputeBoxHalfExtents(c.size, c.scale, negative);
        EXPECT_FLOAT_EQ(half.x, c.halfExtents.x);
        EXPECT_FLOAT_EQ(half.y, c.halfExtents.y);
        EXPECT_FLOAT_EQ(half.z, c.halfExtents.z);
        EXPECT_EQ(negative, c.negative);
    }
}

// A sphere takes the largest scale by absolute value, so 0.5 under (1, -3, 2) becomes 1.5. A
// negative radius counts by its size, and a zero one is raised to 1e-5.
TEST(PrimitiveColliderSizes, SpheresAndCapsulesScaleByTheirLargestAxesAndKeepAMinimum)
{
    EXPECT_FLOAT_EQ(ComputeSphereRadius(0.5f, Vector3f(1, -3, 2)), 1.5f);
    EXPECT_FLOAT_EQ(ComputeSphereRadius(-0.5f, Vector3f(1, 1, 1)), 0.5f);
    EXPECT_FLOAT_EQ(ComputeSphereRadius(0.0f, Vector3f(1, 1, 1)), 1e-5f);

    // The half height is half the scaled full height less the radius, because the caps are part of
    // the height. Direction 7 reads x: 4 × 3 / 2 - 0.5 = 5.5. In the first row 0.25 - 0.5 falls
    // below zero, so the minimum 0.5e-5 is used.
    struct Case
    {
        float radius, height;
        int32_t direction;
        Vector3f scale;
        float expectedRadius, expectedHalfHeight;
    } cases[] = {
        {0.5f, 0.5f, 1, {1, 1, 1}, 0.5f, 0.5e-5f},
        // Radius from the larger of x and z, full height 4 from y before the caps come off.
        {0.5f, 4.0f, 1, {2, 1, 3}, 1.5f, 0.5f},
        {0.5f, 4.0f, 0, {1, 1, 1}, 0.5f, 1.5f},
        {0.5f, 4.0f, 2, {1, 2, 1}, 1.0f, 1.0f},
        // Directions outside 0..2 lie along x.
        {0.5f, 4.0f, 7, {3, 1, 1}, 0.5f, 5.5f},
        {0.0f, 0.0f, 1, {1, 1, 1}, 1e-5f, 0.5e-5f},
    };
    for (const Case& c : cases)
    {
        const CapsuleShapeSize size = ComputeCapsuleSize(c.radius, c.height, c.direction, c.scale);
        EXPECT_FLOAT_EQ(size.radius, c.expectedRadius) << c.direction;
        EXPECT_FLOAT_EQ(size.halfHeight, c.expectedHalfHeight) << c.direction;
    }
}

// The collider goes onto an object that is not activated, so bounds and resets are tested from the
// settings and the transform without any step or activation.
class PrimitiveCollidersTest : public ObjectModelTest
{
protected:
    // The transform is placed and scaled before the component is added, so the component finds the
    // final values from the start. There is no parent, so the local scale is the whole scale.
    template <class T>
    static T* NewOnScaledObject(const Vector3f& position, const Vector3f& scale)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        transform->SetPosition(position);
        transform->SetLocalScale(scale);
        T* component = NewRegisteredObject<T>();
        gameObject->AddComponentInternal(component);
        return component;
    }
    static void ExpectBounds(const AABB& bounds, const Vector3f& center, const Vector3f& extent)
    {
        EXPECT_NEAR(bounds.m_Center.x, center.x, 1e-5f);
        EXPECT_NEAR(bounds.m_Center.y, center.y, 1e-5f);
        EXPECT_NEAR(bounds.m_Center.z, center.z, 1e-5f);
        EXPECT_NEAR(bounds.m_Extent.x, extent.x, 1e-5f);
        EXPECT_NEAR(bounds.m_Extent.y, extent.y, 1e-5f);
        EXPECT_NEAR(bounds.m_Extent.z, extent.z, 1e-5f);
    }
};

// The bounds must use the same rules as the size functions tested above, including absolute
// values, minimums and the choice of axes.
TEST_F(PrimitiveCollidersTest, BoundsFollowTheSizeRulesAtTheScaledCentre)
{
    BoxCollider* box = NewOnScaledObject<BoxCollider>(Vector3f(1, 2, 3), Vector3f(2, 1, 1));
    box->SetSize(Vector3f(1, -2, 0));
    // The centre is in local units and is scaled before the position is added: x is 1 + 1 × 2 = 3.
    // The extents are 1 × 2 / 2 = 1, then 2 / 2 = 1 for the negative size, then the minimum for
    // the zero one.
    box->SetCenter(Vector3f(1, 0, 0));
    ExpectBounds(box->GetWorldBounds(), Vector3f(3, 2, 3), Vector3f(1, 1, 1.1920929e-7f));

    // The radius is left at its default of 0.5, which the largest scale 3 turns into 1.5 on every
    // axis.
    SphereCollider* sphere = NewOnScaledObject<SphereCollider>(Vector3f(0, 0, 0), Vector3f(1, -3, 2));
    ExpectBounds(sphere->GetWorldBounds(), Vector3f(0, 0, 0), Vector3f(1.5f, 1.5f, 1.5f));

    CapsuleCollider* capsule = NewOnScaledObject<CapsuleCollider>(Vector3f(0, 1, 0), Vector3f(2, 1, 3));
    // Along y the half height with its cap is 4 × 1 / 2 = 2, and the radius is 0.5 × 3 = 1.5 from
    // the larger of the x and z scales. The extent covers the caps, so it is 2 and not the 0.5 of
    // the straight part.
    capsule->SetHeight(4.0f);
    ExpectBounds(capsule->GetWorldBounds(), Vector3f(0, 1, 0), Vector3f(1.5f, 2.0f, 1.5f));
    capsule->SetDirection(0);
    // Along x: radius from y and z (3 × 0.5), full height 8 from x.
    ExpectBounds(capsule->GetWorldBounds(), Vector3f(0, 1, 0), Vector3f(4.0f, 1.5f, 1.5f));
}

// With no renderer to fit, a reset has to fall back to fixed defaults. Every checked setting is
// first moved away from its default, so a reset that skipped one would fail.
TEST_F(PrimitiveCollidersTest, AResetWithoutARendererRestoresTheDefaultShapes)
{
    BoxCollider* box = NewOnScaledObject<BoxCollider>(Vector3f::zero, Vector3f::one);
    box->SetSize(Vector3f(3, 3, 3));
    box->SetCenter(Vector3f(1, 1, 1));
    box->AfterReset();
    EXPECT_EQ(box->GetSize(), Vector3f::one);
    EXPECT_EQ(box->GetCenter(), Vector3f::zero);

    CapsuleCollider* capsule = NewOnScaledObject<CapsuleCollider>(Vector3f::zero, Vector3f::one);
    capsule->SetRadius(2.0f);
    capsule->SetHeight(7.0f);
    // Direction matters here because the default is 1, along y; a reset that restored the sizes
    // alone would leave the capsule along z.
    capsule->SetDirection(2);
    capsule->AfterReset();
    EXPECT_FLOAT_EQ(capsule->GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(capsule->GetHeight(), 1.0f);
    EXPECT_EQ(capsule->GetDirection(), 1);

    SphereCollider* sphere = NewOnScaledObject<SphereCollider>(Vector3f::zero, Vector3f::one);
    sphere->SetRadius(4.0f);
    sphere->AfterReset();
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 0.5f);
}

// This stored form has m_Extents where the collider now has a full size, so reading it must double
// those three values and leave the centre as it is.
TEST_F(PrimitiveCollidersTest, TheFirstStoredBoxFormHoldsHalfSizes)
{
    StoredTreeBuilder tree;
    StoredBytes bytes;
    tree.Open("Base", "BoxCollider", false, 1);
    // The names are in the order of the bytes below. Swapping them without swapping the values
    // would read the centre as the extents.
    for (const char* name : {"m_Extents", "m_Center"})
    {
        tree.Open(name, "Vector3f");
        tree.Leaf("x", "float", 4).Leaf("y", "float", 4).Leaf("z", "float", 4);
        tree.Close();
    }
    tree.Close();
    // The first three floats are the half sizes (0.5, 1, 2), which become the size (1, 2, 4). The
    // last three are the centre (0, 3, 0), taken over unchanged.
    bytes.Put(0.5f).Put(1.0f).Put(2.0f).Put(0.0f).Put(3.0f).Put(0.0f);
    BoxCollider* box = NewRegisteredObject<BoxCollider>();
    StoredLayoutReader layout(tree, bytes);
    box->VirtualTransfer(layout.Reader());
    EXPECT_EQ(box->GetSize(), Vector3f(1, 2, 4));
    EXPECT_EQ(box->GetCenter(), Vector3f(0, 3, 0));
}
} // namespace PrimitiveCollidersTests
