/*
 * Creates named engine objects, adds components to them and attaches them to the planet, through
 * internal calls identified by class, name and argument count. ScopedPlanetAtOrigin holds the
 * planet at the world origin for one scope, and Adopt belongs inside that scope. The planet's
 * transform must outlive it, since the destructor writes the saved placement back.
 */
#include "game/PlanetObjects.h"
#include "game/SceneCalls.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/SharedInternals/ScriptRuntimeApi.h"

namespace Game
{
using QuarnEngine::GameObject;

GameObject* NewPlanetObject(const std::string& name)
{
    static const KavexInternalCallSite<void(GameObject*, KavexString*)> site(&gKavexClassSlot<GameObject>,
                                                                             "Internal_CreateGameObject", 2);
    auto* object = static_cast<GameObject*>(KavexObjectNew(gKavexClassSlot<GameObject>));
    site(object, KavexStringNew(name.c_str()));
    return object;
}

QuarnEngine::Component* AddPlanetComponentOfClass(GameObject* object, KavexClass* klass)
{
    static const KavexInternalCallSite<QuarnEngine::Component*(GameObject*, KavexTypeObject*)> site(
        &gKavexClassSlot<GameObject>, "Internal_AddComponentWithType", 1);
    return site(object, static_cast<KavexTypeObject*>(KavexClassGetSystemType(klass)));
}

void SetPlanetHideFlags(QuarnEngine::Object* object, int32_t flags)
{
    static const KavexInternalCallSite<void(QuarnEngine::Object*, int32_t)> site(&gKavexClassSlot<QuarnEngine::Object>,
                                                                                 "set_hideFlags", 1);
    site(object, flags);
}

ScopedPlanetAtOrigin::ScopedPlanetAtOrigin(QuarnEngine::Transform* planet) : m_Planet(planet)
{
    // Position and rotation are saved before they are overwritten. The planet's scale is left
    // alone, so it still counts when an adopted object's local placement is worked out.
    QuarnEngine::TransformApi* placement = QuarnEngine::Api(m_Planet);
    m_Position = placement->get_position();
    m_Rotation = placement->get_rotation();
    placement->set_position(QuarnEngine::Vector3(0.0f, 0.0f, 0.0f));
    placement->set_rotation(QuarnEngine::Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
}

ScopedPlanetAtOrigin::~ScopedPlanetAtOrigin()
{
    QuarnEngine::TransformApi* placement = QuarnEngine::Api(m_Planet);
    placement->set_position(m_Position);
    placement->set_rotation(m_Rotation);
}

void ScopedPlanetAtOrigin::Adopt(GameObject* object)
{
    // The true keeps the world placement: an object standing at (0, 0, 0) gets local position (0,
    // 0, 0) only because the planet is there too.
    QuarnEngine::Api(TransformOf(object))->SetParent(m_Planet, true);
}
} // namespace Game
