// The mesh filter: its renderer kept on its mesh (also when the renderer comes
// later or the filter goes), the private instance of the `mesh` property and
// its edit-mode message, and the old stored field name.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectAddComponent.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace MeshFilterTests
{
// Checks that a mesh filter and the renderer on the same object agree on the mesh, through
// assignment, late addition, destruction and the creation of a private instance. Each test starts
// with an object called Crate that has a filter but no renderer, and a mesh called Box that is not
// yet assigned. The tests choose the order of these steps themselves, since that order is what is
// being tested. The last test stores a filter and loads it back under another field name.
const Vector3f kCorners[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};

class MeshFilterTest : public RendererWorldTest
{
protected:
    void SetUp() override
    {
        RendererWorldTest::SetUp();
        m_Object = &Make("Crate")->GetGameObject();
        m_Filter = NewRegisteredObject<MeshFilter>();
        m_Object->AddComponentInternal(m_Filter);
        m_Mesh = NewRegisteredObject<Mesh>();
        m_Mesh->SetName("Box");
        ASSERT_TRUE(m_Mesh->SetVertices(kCorners, 3));
    }
    MeshRenderer* AddRenderer()
    {
        // The engine's own addition, which sends "OnDidAddComponent".
        return static_cast<MeshRenderer*>(AddComponent(*m_Object, MeshRenderer::GetClassType(), nullptr, nullptr));
    }

    ScopedNullGfxDevice m_Scope;
    GameObject* m_Object = nullptr;
    MeshFilter* m_Filter = nullptr;
    Mesh* m_Mesh = nullptr;
};

TEST_F(MeshFilterTest, TheRendererFollowsTheFilterWhenAddedLaterAndLosesTheMeshWithIt)
{
    // Assigned while no renderer exists, so the renderer added next has to fetch the mesh from the
    // filter.
    m_Filter->SetSharedMesh(PPtr<Mesh>(m_Mesh));
    MeshRenderer* renderer = AddRenderer();
    EXPECT_EQ(renderer->GetSharedMeshID(), m_Mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedMesh(), m_Mesh);

    // Any message logged while the filter is destroyed fails the test, and its text goes into the
    // failure.
    ScopedLogCapture capture;
    DestroyObjectUnchecked(m_Filter, 0);
    for (size_t i = 0; i < capture.Count(); ++i)
        ADD_FAILURE() << capture.Entry(i).message;
    EXPECT_EQ(renderer->GetSharedMeshID(), 0);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
}

TEST_F(MeshFilterTest, TheMeshPropertyMakesOneInstanceAndKeepsTheStaticBatch)
{
    MeshRenderer* renderer = AddRenderer();
    renderer->SetMaterialCount(2);
    m_Filter->SetSharedMesh(PPtr<Mesh>(m_Mesh));
    // Set after the mesh is assigned and before the instance is made, so the values seen at the
    // end must have survived the swap of meshes.
    renderer->SetStaticBatchInfo(1, 1);
    Mesh* instance = m_Filter->GetInstantiatedMesh();
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, m_Mesh);
    EXPECT_EQ(std::string(instance->GetName()), "Box Instance");
    EXPECT_EQ(instance->GetVertexCount(), 3u);
    // The instance records the filter as its owner, and a second request returns the same mesh
    // instead of copying the copy.
    EXPECT_EQ(instance->GetOwnerInstanceID(), m_Filter->GetInstanceID());
    EXPECT_EQ(m_Filter->GetInstantiatedMesh(), instance);
    EXPECT_EQ(renderer->GetCachedMesh(), instance);
    EXPECT_EQ(renderer->GetRendererData().staticBatchFirstSubMesh, 1);
    EXPECT_EQ(renderer->GetRendererData().staticBatchSubMeshCount, 1);
}

TEST_F(MeshFilterTest, WithoutAMeshTheInstanceIsAnEmptyMeshNamedAfterTheObjectAndEditModeSaysSo)
{
    MeshRenderer* renderer = AddRenderer();
    for (bool playing : {true, false})
    {
        SetIsWorldPlaying(playing);
        // Clears the instance left by the round before, so each round has to make a new one.
        m_Filter->SetSharedMesh(PPtr<Mesh>());
        ScopedLogCapture capture;
        Mesh* instance = m_Filter->GetInstantiatedMesh();
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(std::string(instance->GetName()), "Crate");
        EXPECT_EQ(instance->GetVertexCount(), 0u);
        EXPECT_EQ(renderer->GetSharedMeshID(), instance->GetInstanceID());
        // The instance is made in both modes; the message about leaking belongs to edit mode
        // alone.
        ASSERT_EQ(capture.Count(), playing ? 0u : 1u);
        if (!playing)
        {
            EXPECT_EQ(capture.Entry(0).message, "Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
                                                "Please use MeshFilter.sharedMesh instead.");
        }
    }
    // The playing state is global and the last round turned it off, so it is put back for the
    // tests that follow.
    SetIsWorldPlaying(true);
}

TEST_F(MeshFilterTest, DataStoredUnderTheOldNameLoadsIntoTheMesh)
{
    m_Filter->SetSharedMesh(PPtr<Mesh>(m_Mesh));
    TypeTree tree(kMemTypeTree);
    BuildObjectTypeTree(*m_Filter, tree, sizeof(MeshFilter));
    // The bytes hold values without field names. Renaming the field in the tree afterwards is
    // therefore enough to make the data look as if it had been stored under the old name.
    const std::vector<uint8_t> bytes = WriteObjectBytes(*m_Filter);
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        if (std::string(it.Name()) == "m_Mesh")
            tree.SetNameString(it, "m_LodMesh");
    MeshFilter* read = NewRegisteredObject<MeshFilter>();
    ReadObjectTolerant(*read, tree.Root(), bytes);
    // Equal ids show that the value stored under m_LodMesh arrived in the mesh field.
    EXPECT_EQ(read->GetSharedMesh().GetInstanceID(), m_Mesh->GetInstanceID());
}
} // namespace MeshFilterTests
