// The planet component in a scene: its build on the start message (faces,
// radius, the configuration and index lists, the log lines for a missing
// camera and sun), the camera it looks from, the sun direction it keeps and
// the shells it shows.
#include <gtest/gtest.h>
#include <string>
#include "game/ChunkEdgeIndexTable.h"
#include "game/PlanetBody.h"
#include "game/PlanetChunk.h"
#include "game/PlanetGenerator.h"
#include "game/PlanetHeightTexture.h"
#include "game/PlanetShell.h"
#include "game/PlanetMeshConfig.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "tests/game/PlanetSceneSupport.h"
#include "tests/Support/LogCapture.h"

namespace TouchSceneTests
{
namespace
{
class PlanetBodySceneTest : public PlanetSceneTest
{
protected:
    // A planet at (10, 0, 0); the caller assigns its camera and sun before
    // the first frame starts it.
    Game::PlanetBody* NewPlanet(GameObject** object)
    {
        return PlanetSceneTest::NewPlanet(object, Vector3f(10.0f, 0.0f, 0.0f));
    }
    template <class T>
    T* OnNewObject(const char* name, Vector3f position, GameObject** object)
    {
        *object = NewObject(name);
        T* component = NewRegisteredObject<T>();
        (*object)->AddComponentInternal(component);
        TransformOfObject(*object)->SetPosition(position);
        return component;
    }
};

TEST_F(PlanetBodySceneTest, StartBuildsTheFacesAndLogsAMissingCameraAndSunOnce)
{
    GameObject* object = nullptr;
    Game::PlanetBody* planet = NewPlanet(&object);
    planet->heightScale = 2.0f;
    planet->heightFactor = 1.5f;
    ScopedLogCapture capture;
    object->Activate();
    Frames(3);
    EXPECT_FLOAT_EQ(planet->get_Radius(), 64.0f + 3.0f);
    ASSERT_NE(planet->faces, nullptr);
    EXPECT_EQ(planet->faces->get_Count(), 6);
    ASSERT_NE(planet->get_MeshConfig(), nullptr);
    EXPECT_EQ(planet->get_MeshConfig()->get_Resolution(), 17);
    ASSERT_NE(planet->get_EdgeIndexTable(), nullptr);
    EXPECT_EQ(planet->get_EdgeIndexTable()->get_Lists()->get_Count(), 16);
    EXPECT_EQ(CountContaining(capture, "Planet 'PlanetBody' has no view camera"), 1u);
    EXPECT_EQ(CountContaining(capture, "Planet 'PlanetBody' has no sun light"), 1u);
    // Without a light the sun direction stays at zero.
    EXPECT_TRUE(planet->get_SunDirection() == QuarnEngine::Vector3(0.0f, 0.0f, 0.0f));
    // No camera to look from: the far idle point, nothing split.
    for (int32_t f = 0; f < 6; ++f)
        EXPECT_FALSE(planet->Face(f)->split);

    ASSERT_NE(planet->get_HeightTexture(), nullptr);
    EXPECT_NE(planet->get_HeightTexture()->texture, nullptr);
    ASSERT_NE(planet->bands, nullptr);
    EXPECT_NE((*planet->bands)[0], planet->layerBand1) << "the build works on copies";
    // The two shells, three objects each, then the six faces' drawables,
    // under the planet; without shells enabled none is shown after the first frame.
    ASSERT_NE(planet->shells, nullptr);
    Transform* planetTransform = TransformOfObject(object);
    ASSERT_EQ(planetTransform->GetChildrenCount(), 12);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_FALSE(planetTransform->GetChild(i)->GetGameObject().IsSelfActive()) << i;
    for (int32_t i = 6; i < 12; ++i)
        EXPECT_TRUE(planetTransform->GetChild(i)->GetGameObject().IsSelfActive()) << i;
    Game::PlanetGpu* gpu = Game::PlanetGpu::get_Instance();
    ASSERT_NE(gpu->passMaterials, nullptr);
    EXPECT_EQ(gpu->passMaterials->Length(), 2u);
    EXPECT_NE(gpu->surfaceMaterial, nullptr);
    EXPECT_NE(gpu->noise, nullptr);

    // A rebuild replaces the tree and logs again, once.
    planet->Rebuild();
    EXPECT_EQ(CountContaining(capture, "has no sun light"), 2u);
    EXPECT_EQ(planet->faces->get_Count(), 6);
}

TEST_F(PlanetBodySceneTest, TheCameraInPlanetSpaceDrivesTheDetailOnlyWhilePlaying)
{
    GameObject* object = nullptr;
    Game::PlanetBody* planet = NewPlanet(&object);
    GameObject* cameraObject = nullptr;
    Camera* camera = OnNewObject<Camera>("View", Vector3f(10.0f, 200.0f, 0.0f), &cameraObject);
    GameObject* sunObject = nullptr;
    OnNewObject<Light>("Sun", Vector3f(10.0f, 0.0f, 500.0f), &sunObject);
    KavexGCWriteBarrier(&planet->viewCamera,
                        static_cast<QuarnEngine::Camera*>(Scripting::ScriptingWrapperFor(camera)));
    KavexGCWriteBarrier(&planet->sun, static_cast<QuarnEngine::Light*>(Scripting::ScriptingWrapperFor(
                                          sunObject->QueryComponentByType(TypeOf<Light>()))));
    planet->shellsEnabled = KavexBoolean::From(true);
    ScopedLogCapture capture;
    object->Activate();
    Frames(2);
    EXPECT_EQ(CountContaining(capture, "Planet"), 0u);
    // 200 from the centre, between two and four radii: the surface shell
    // (the first three children) at its middle object, the wide one hidden.
    Transform* planetTransform = TransformOfObject(object);
    ASSERT_GE(planetTransform->GetChildrenCount(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(planetTransform->GetChild(i)->GetGameObject().IsSelfActive(), i == 1) << i;
    EXPECT_TRUE(planet->CameraPosition() == QuarnEngine::Vector3(0.0f, 200.0f, 0.0f));
    EXPECT_TRUE(planet->Face(0)->split);
    EXPECT_TRUE(planet->get_SunDirection() == QuarnEngine::Vector3(0.0f, 0.0f, 1.0f));

    // The light gone: the direction keeps its last value.
    TransformOfObject(sunObject)->SetPosition(Vector3f(10.0f, 500.0f, 0.0f));
    KavexGCWriteBarrier(&planet->sun, static_cast<QuarnEngine::Light*>(nullptr));
    Frame();
    EXPECT_TRUE(planet->get_SunDirection() == QuarnEngine::Vector3(0.0f, 0.0f, 1.0f));

    // Not playing: the camera stands far away and the tree merges back.
    SetIsWorldPlaying(false);
    EXPECT_TRUE(planet->CameraPosition() == QuarnEngine::Vector3(65535.0f, 65535.0f, 65535.0f));
    {
        ScopedLogCapture outsidePlay; // destroying outside play mode is refused with a message
        for (int32_t frame = 0; frame < 4; ++frame)
            planet->UpdateLod();
    }
    SetIsWorldPlaying(true);
    EXPECT_FALSE(planet->Face(0)->split);
}
} // namespace
} // namespace TouchSceneTests
