#pragma once
// Small meshes for tests that draw them.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Modules/ModuleInterfaces.h"

// A unit quad in the z = 0 plane with two triangle sub-meshes: the whole quad
// (6 indices from byte 0) and one triangle (3 indices from byte 12).
inline Mesh* MakeTwoSubMeshQuad()
{
    Mesh* mesh = NewRegisteredObject<Mesh>();
    const Vector3f corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    EXPECT_TRUE(mesh->SetVertices(corners, 4));
    mesh->SetSubMeshCount(2, false);
    const int32_t first[6] = {0, 1, 2, 0, 2, 3};
    const int32_t second[3] = {1, 2, 3};
    EXPECT_TRUE(mesh->SetIndices(first, 6, 0, kMeshTopologyTriangles, true, 0));
    EXPECT_TRUE(mesh->SetIndices(second, 3, 1, kMeshTopologyTriangles, true, 0));
    return mesh;
}

// A physics module whose kit meshes are tokens: the collision cache takes
// them without any cooking. Installed for its lifetime.
class ScopedTokenMeshPhysics final : public IPhysics
{
public:
    ScopedTokenMeshPhysics() : m_Previous(GetIPhysics()) { SetIPhysics(this); }
    ~ScopedTokenMeshPhysics() override { SetIPhysics(m_Previous); }
    int32_t CreatePhysicsScene() override { return 0; }
    void DestroyPhysicsScene(int32_t) override {}
    int32_t GetDefaultPhysicsSceneHandle() override { return 0; }
    void* CreateMeshWithOptions(Mesh*, bool convex, int32_t, const Matrix4x4f&, int32_t) override { return convex ? &convexToken : &triangleToken; }
    void ReleaseConvexMesh(void*) override { ++releases; }
    void ReleaseTriangleMesh(void*) override { ++releases; }

    int convexToken = 0;
    int triangleToken = 0;
    int releases = 0;

private:
    IPhysics* m_Previous;
};
