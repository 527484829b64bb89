#pragma once
// Lights on game objects with transforms, in a fresh scene: what the light
// manager, light culling and per-object light tests build their scenes from.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

// An enabled light of the type on the transform's game object, which it activates.
inline Light* AddLightComponent(Transform* transform, int32_t type)
{
    Light* light = NewRegisteredObject<Light>();
    transform->GetGameObject().AddComponentInternal(light);
    light->GetSettingsForChange().type = type;
    transform->GetGameObject().SetSelfActive(true);
    return light;
}

class LightWorldTest : public TransformTest
{
public:
    // An enabled light of the type on a new active game object at the position.
    Light* MakeLight(int32_t type, const Vector3f& position = Vector3f(0, 0, 0), const char* name = "Light")
    {
        Transform* transform = Make(name, nullptr, false);
        transform->SetPosition(position);
        return AddLightComponent(transform, type);
    }

protected:
    void TearDown() override
    {
        TransformTest::TearDown();
        EXPECT_EQ(GetLightManager().GetLightCount(), 0u) << "destroyed lights leave the manager";
    }

};
