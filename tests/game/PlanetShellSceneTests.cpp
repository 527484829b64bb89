// The shell objects in a scene: three children of the planet at its origin,
// hidden flags and meshes, the planet's placement kept, and the shown level.
#include <gtest/gtest.h>
#include "game/PlanetMeshConfig.h"
#include "game/PlanetShell.h"
#include "game/PlanetShaderTable.h"
#include "managed/CoreModule/CoreRenderTexture.h"
#include "managed/CoreModule/CoreTexture.h"
#include "game/SceneCalls.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "tests/game/TouchSceneSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace TouchSceneTests
{
namespace
{
class PlanetShellSceneTest : public TouchSceneTest
{
protected:
    template <class T>
    static T* ShellComponentOf(GameObject& gameObject)
    {
        // The cast is unchecked; it relies on the query having been made with the class type of
        // the same T.
        return static_cast<T*>(gameObject.QueryComponentByType(T::GetClassType()));
    }
    static Game::PlanetShellLook Look(float radius)
    {
        // The first two values follow the radius, so a planet of radius 10 gives 9 and 10. The
        // rest are fixed.
        return Game::PlanetShellLook{radius * 0.9f, radius, {1, 1, 1, 1}, {0, 0, 1, 1}, 2, 1, 32, 5, 0.8f};
    }
    static QuarnEngine::Material* ShellTemplate()
    {
        // The shell takes the managed wrapper, so the native material is registered first and then
        // wrapped.
        return static_cast<QuarnEngine::Material*>(Scripting::ScriptingWrapperFor(NewRegisteredObject<Material>()));
    }
};

TEST_F(PlanetShellSceneTest, ThreeHiddenChildrenAtThePlanetsOriginWithFinerSpheres)
{
    GameObject* planet = NewObject("Planet");
    Transform* planetTransform = ShellComponentOf<Transform>(*planet);
    // Away from the world origin, so that the test can tell a child placed at the planet from one
    // placed at the world's zero, and notice if attaching the children moves the planet.
    planetTransform->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Game::PlanetShell* shell = Game::PlanetShell::New(0, nullptr, Game::TransformOf(Managed(planet)), ShellTemplate(),
                                                      Look(10.0f));
    // An ASSERT, because the loop below indexes the three children.
    ASSERT_EQ(planetTransform->GetChildrenCount(), 3);
    EXPECT_EQ(planetTransform->GetPosition(), Vector3f(5.0f, 0.0f, 0.0f));
    // A sphere has 2 poles and (rings - 2) rows of (segments + 1) vertices. The first has 60
    // segments and 44 rings: 2 + 42 * 61 = 2564. The second doubles both numbers and the third
    // triples them.
    const uint32_t vertexCounts[] = {2564, 10408, 23532};
    for (int32_t i = 0; i < 3; ++i)
    {
        // Children are expected in creation order, so the child index is also the number at the
        // end of the object's name and the index of its vertex count.
        Transform* child = planetTransform->GetChild(i);
        GameObject& object = child->GetGameObject();
        EXPECT_EQ(std::string(object.GetName()), Game::kPlanetShellObjectName + std::to_string(i));
        EXPECT_EQ(object.GetHideFlags(), 11u);
        EXPECT_TRUE(object.IsSelfActive());
        // Local position: zero here means the planet's own origin, which is at x = 5 in the world.
        EXPECT_EQ(child->GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f));
        Mesh* mesh = ShellComponentOf<MeshFilter>(object)->GetSharedMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetVertexCount(), vertexCounts[i]);
        EXPECT_NE(ShellComponentOf<Renderer>(object)->ResolveMaterial(0), nullptr);
    }

    // Hidden: all three off. Shown at a level: that object alone.
    shell->ApplyVisibility(false, 2, QuarnEngine::Vector3(0, 1, 0), QuarnEngine::Vector3(0, 0, 30));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(planetTransform->GetChild(i)->GetGameObject().IsSelfActive());
    // The levels are applied one after another to the same shell, so each pass also checks that
    // the object shown by the previous level is switched off again.
    for (int32_t level = 0; level < 3; ++level)
    {
        shell->ApplyVisibility(true, level, QuarnEngine::Vector3(0, 1, 0), QuarnEngine::Vector3(0, 0, 30));
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(planetTransform->GetChild(i)->GetGameObject().IsSelfActive(), i == level) << level;
    }
    // The shown object's material (the shell's one copy) has the sun and camera.
    const QuarnEngine::Color sun = shell->material->GetColor(KavexStringNew(Game::PlanetPropertyName(Game::kPlanetSunDirection)));
    // Vectors are read back through the colour getter, with x, y, z in r, g, b. The sun direction
    // (0, 1, 0) therefore shows as g = 1 and the camera position (0, 0, 30) as b = 30, which also
    // shows that values above 1 are not clamped.
    const QuarnEngine::Color camera = shell->material->GetColor(KavexStringNew(Game::PlanetPropertyName(Game::kPlanetCameraPosition)));
    EXPECT_EQ(sun.g, 1.0f);
    EXPECT_EQ(camera.b, 30.0f);
    EXPECT_EQ(shell->material->GetColor(KavexStringNew(Game::PlanetPropertyName(Game::kPlanetTintColour2))).b, 1.0f);

    shell->Destroy();
    // Destroy must drop the array of objects as well, so that the shell no longer refers to them.
    EXPECT_EQ(shell->objects, nullptr);
}
TEST_F(PlanetShellSceneTest, MeshConfigurationMakesItsReadbackTextureAndTargetOfTheGrid)
{
    ScopedNullGfxDevice device; // the textures' formats are checked against a device
    // The smooth setting must not change the grid: both runs expect 33 by 33 for the texture and
    // for the target.
    for (bool smooth : {false, true})
    {
        Game::ChunkMeshConfig* config = Game::ChunkMeshConfig::New(4, 2, smooth);
        // ASSERTs, since the size checks below call through both objects.
        ASSERT_NE(config->get_ReadbackTexture(), nullptr);
        ASSERT_NE(config->get_ReadbackTarget(), nullptr);
        QuarnEngine::TextureApi* texture = QuarnEngine::Api(static_cast<QuarnEngine::Texture*>(config->get_ReadbackTexture()));
        QuarnEngine::TextureApi* target = QuarnEngine::Api(static_cast<QuarnEngine::Texture*>(config->get_ReadbackTarget()));
        EXPECT_EQ(texture->get_width(), 33);
        EXPECT_EQ(texture->get_height(), 33);
        EXPECT_EQ(target->get_width(), 33);
        EXPECT_EQ(target->get_height(), 33);
        EXPECT_EQ(texture->get_wrapMode(), 1);
        // Release must clear both references, not just free what they refer to; the getters then
        // return null.
        config->Release();
        EXPECT_EQ(config->get_ReadbackTexture(), nullptr);
        EXPECT_EQ(config->get_ReadbackTarget(), nullptr);
    }
}
} // namespace
} // namespace TouchSceneTests
