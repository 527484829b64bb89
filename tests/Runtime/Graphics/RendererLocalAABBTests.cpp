/*
 * Checks how GetRendererLocalAABB turns the bounds a renderer reports into a box in its game
 * object's own space. Each test writes a RendererBoundsInfo into a FakeRenderer, and the provider
 * installed in SetUp copies it out when the query asks for that renderer's information. The
 * provider is global state, so TearDown resets it before the transform world is torn down. A query
 * that fails must return false and also overwrite the caller's box with zeros.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/RendererLocalAABB.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
Type gFakeRendererType;

// Stands in for a renderer: it answers with whatever transform information the test gives it.
class FakeRenderer : public Component
{
public:
    FakeRenderer(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gFakeRendererType; }
    const Type* GetType() const override { return &gFakeRendererType; }

    // The defaults already describe a usable box of extent one, so a query on an unchanged
    // renderer can fail only for a reason outside this data.
    RendererBoundsInfo info = {Matrix4x4f::identity, AABB(Vector3f::zero, Vector3f::one), nullptr};
};

// The cast relies on SetUp pairing this function with gFakeRendererType, so it must not be
// installed for another type.
void ReadFakeRenderer(Component& renderer, RendererBoundsInfo& out)
{
    out = static_cast<FakeRenderer&>(renderer).info;
}

class RendererLocalAABBTest : public TransformTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gFakeRendererType, Component::GetClassType(), "FakeRenderer", "",
                                                         5500, sizeof(FakeRenderer), false);
        desc.init.factory = &ProduceObjectOfClass<FakeRenderer>;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        TransformTest::SetUp();
        SetRendererTransformInfoProvider({&gFakeRendererType, &ReadFakeRenderer});
    }
    void TearDown() override
    {
        ResetRendererTransformInfoProviderForTests();
        TransformTest::TearDown();
    }

    FakeRenderer* AddRenderer(Transform* t)
    {
        FakeRenderer* r = NewRegisteredObject<FakeRenderer>();
        t->GetGameObjectPtr()->AddComponentInternal(r);
        return r;
    }

    static void ExpectZero(const AABB& box)
    {
        EXPECT_EQ(box.m_Center, Vector3f::zero);
        EXPECT_EQ(box.m_Extent, Vector3f::zero);
    }
};

TEST_F(RendererLocalAABBTest, NoRendererGivesFalseAndTheZeroBox)
{
    Transform* t = Make("plain");
    AABB out(Vector3f::one, Vector3f::one);
    EXPECT_FALSE(GetRendererLocalAABB(t->GetGameObject(), out));
    ExpectZero(out);

    // Without a renderer module installed nothing is a renderer.
    AddRenderer(t);
    ResetRendererTransformInfoProviderForTests();
    // The first query zeroed the box, so it is filled with ones again; otherwise ExpectZero would
    // pass even if the second query wrote nothing.
    out = AABB(Vector3f::one, Vector3f::one);
    EXPECT_FALSE(GetRendererLocalAABB(t->GetGameObject(), out));
    ExpectZero(out);
}

TEST_F(RendererLocalAABBTest, ZeroExtentGivesFalseAndTheZeroBox)
{
    Transform* t = Make("flat");
    // The centre is deliberately not zero: the query has to clear the centre too, not just pass on
    // an extent that was zero already.
    AddRenderer(t)->info.localBounds = AABB(Vector3f(3, 4, 5), Vector3f::zero);
    AABB out(Vector3f::one, Vector3f::one);
    EXPECT_FALSE(GetRendererLocalAABB(t->GetGameObject(), out));
    ExpectZero(out);
}

TEST_F(RendererLocalAABBTest, BoundsComeBackInTheTransformsSpace)
{
    Transform* t = Make("moved");
    t->SetLocalPosition(Vector3f(10, 0, 0));
    t->SetLocalScale(Vector3f(2, 2, 2));
    FakeRenderer* r = AddRenderer(t);
    // Scale 2 and offset 10 take the centre (1, 0, 0) to (12, 0, 0) and the extent to (2, 4, 6) in
    // the world. Going back through the same transform must restore the input, within rounding.
    r->info.worldMatrix = t->GetLocalToWorldMatrix();
    r->info.localBounds = AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    AABB out;
    ASSERT_TRUE(GetRendererLocalAABB(t->GetGameObject(), out));
    EXPECT_TRUE(CompareApproximately(out.m_Center, Vector3f(1, 0, 0), 1e-5f));
    EXPECT_TRUE(CompareApproximately(out.m_Extent, Vector3f(1, 2, 3), 1e-5f));
}

TEST_F(RendererLocalAABBTest, StaticallyBatchedRendererUsesItsBatchTransform)
{
    Transform* root = Make("batch root");
    root->SetLocalPosition(Vector3f(5, 0, 0));
    Transform* t = Make("batched");
    t->SetLocalPosition(Vector3f(-7, 0, 0));
    FakeRenderer* r = AddRenderer(t);
    // Batched geometry is already in world space.
    r->info.worldMatrix = Matrix4x4f::identity;
    // Relative to the root at x = 5, the world centre x = 6 becomes 1. Using the renderer's own
    // transform at x = -7 would give 13 instead, so the two cannot be confused.
    r->info.localBounds = AABB(Vector3f(6, 1, 0), Vector3f(1, 1, 1));
    r->info.transform = root;
    AABB out;
    ASSERT_TRUE(GetRendererLocalAABB(t->GetGameObject(), out));
    EXPECT_TRUE(CompareApproximately(out.m_Center, Vector3f(1, 1, 0), 1e-5f));
    EXPECT_TRUE(CompareApproximately(out.m_Extent, Vector3f(1, 1, 1), 1e-5f));
}
}
