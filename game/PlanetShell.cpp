#include "game/PlanetShell.h"
#include <cmath>
#include <string>
#include "game/ExplosionCalls.h"
#include "game/GameController.h"
#include "game/PlanetShellMesh.h"
#include "game/PlanetShellNames.h"
#include "game/SceneCalls.h"
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace Game
{
namespace
{
using QuarnEngine::GameObject;
using QuarnEngine::Vector3;

constexpr float kWideShellScale = 1.25f;

GameObject* NewShellObject(const std::string& name)
{
    static const KavexInternalCallSite<void(GameObject*, KavexString*)> site(&gKavexClassSlot<GameObject>,
                                                                             "Internal_CreateGameObject", 2);
    auto* object = static_cast<GameObject*>(KavexObjectNew(gKavexClassSlot<GameObject>));
    site(object, KavexStringNew(name.c_str()));
    return object;
}

template <class T>
T* AddShellComponent(GameObject* object)
{
    static const KavexInternalCallSite<QuarnEngine::Component*(GameObject*, KavexTypeObject*)> site(
        &gKavexClassSlot<GameObject>, "Internal_AddComponentWithType", 1);
    return static_cast<T*>(site(object, static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<T>))));
}

void SetShellHideFlags(QuarnEngine::Object* object, int32_t flags)
{
    static const KavexInternalCallSite<void(QuarnEngine::Object*, int32_t)> site(&gKavexClassSlot<QuarnEngine::Object>,
                                                                                 "set_hideFlags", 1);
    site(object, flags);
}

KavexString* ShellName(const char* name)
{
    return KavexStringNew(name);
}

QuarnEngine::Vector4 Widened(Vector3 v)
{
    return QuarnEngine::Vector4(v.x, v.y, v.z, 0.0f);
}
} // namespace

int32_t PlanetShell::VisibilityLevel(float distance, float radius)
{
    const float steps = std::floor(distance / (2.0f * radius));
    return 2 - (steps < 2.0f ? static_cast<int32_t>(steps) : 2);
}

bool PlanetShell::IsShown(int32_t kind, bool shellsEnabled, float distance, float radius)
{
    if (!shellsEnabled)
        return false;
    return kind != 0 ? distance > radius : distance <= 2.0f * radius;
}

PlanetShell* PlanetShell::New(int32_t kind, KavexObject* planetBody, QuarnEngine::Transform* planetTransform,
                              QuarnEngine::Material* shellTemplate, const PlanetShellLook& look)
{
    auto* shell = static_cast<PlanetShell*>(KavexObjectNew(gKavexClassSlot<PlanetShell>));
    shell->Build(kind, planetBody, planetTransform, shellTemplate, look);
    return shell;
}

void PlanetShell::Build(int32_t kind, KavexObject* planetBody, QuarnEngine::Transform* planetTransform,
                        QuarnEngine::Material* shellTemplate, const PlanetShellLook& look)
{
    KavexGCWriteBarrier(&planet, planetBody);
    auto* copy = static_cast<QuarnEngine::Material*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Material>));
    KavexGCWriteBarrier(&material, copy);
    copy->ctorWithMaterial(shellTemplate);
    copy->SetFloat(ShellName(kPlanetBaseRadiusProperty), look.baseRadius);
    copy->SetFloat(ShellName(kPlanetRadiusProperty), look.radius);
    copy->SetColor(ShellName(kPlanetTintColour1Property), look.tintColour1);
    copy->SetColor(ShellName(kPlanetTintColour2Property), look.tintColour2);
    copy->SetFloat(ShellName(kPlanetTintParam1Property), look.tintParam1);
    copy->SetFloat(ShellName(kPlanetTintParam2Property), look.tintParam2);
    copy->SetFloat(ShellName(kPlanetTintParam3Property), look.tintParam3);
    copy->SetFloat(ShellName(kPlanetTintParam4Property), look.tintParam4);
    copy->SetFloat(ShellName(kPlanetShellParamProperty), look.shellParam);

    auto* made = static_cast<KavexArrayOf<GameObject*>*>(KavexArrayNew(gKavexClassSlot<GameObject>, kObjectCount));
    KavexGCWriteBarrier(&objects, made);
    const float sphereRadius = kind != 0 ? look.radius : look.radius * kWideShellScale;
    QuarnEngine::TransformApi* planetPlacement = QuarnEngine::Api(planetTransform);
    for (int32_t i = 0; i < kObjectCount; ++i)
    {
        // The objects take the planet's frame as their own: built at the
        // origin, unrotated, then parented keeping that placement.
        const Vector3 position = planetPlacement->get_position();
        const QuarnEngine::Quaternion rotation = planetPlacement->get_rotation();
        planetPlacement->set_position(Vector3(0.0f, 0.0f, 0.0f));
        planetPlacement->set_rotation(QuarnEngine::Quaternion(0.0f, 0.0f, 0.0f, 1.0f));

        GameObject* object = NewShellObject(kPlanetShellObjectName + std::to_string(i));
        KavexGCWriteBarrier(&(*objects)[i], object);
        auto* filter = AddShellComponent<QuarnEngine::MeshFilter>(object);
        auto* renderer = AddShellComponent<QuarnEngine::MeshRenderer>(object);
        QuarnEngine::Api(filter)->set_sharedMesh(BuildSphereMesh(Segments(i), Rings(i), sphereRadius));
        QuarnEngine::Api(TransformOf(object))->SetParent(planetTransform, true);
        renderer->set_material(material);

        planetPlacement->set_position(position);
        planetPlacement->set_rotation(rotation);
        SetShellHideFlags(object, kHideFlags);
    }
}

void PlanetShell::ApplyVisibility(bool visible, int32_t level, Vector3 sunDirection, Vector3 cameraPosition)
{
    if (!objects)
        return;
    for (int32_t i = kObjectCount - 1; i >= 0; --i)
        SetShown((*objects)[i], false);
    if (!visible || level < 0 || level >= kObjectCount)
        return;
    GameObject* shown = (*objects)[level];
    SetShown(shown, true);
    QuarnEngine::Material* shownMaterial = ComponentOf<QuarnEngine::MeshRenderer>(shown)->get_sharedMaterial();
    shownMaterial->SetVector(ShellName(kPlanetSunDirectionProperty), Widened(sunDirection));
    shownMaterial->SetVector(ShellName(kPlanetCameraPositionProperty), Widened(cameraPosition));
}

void PlanetShell::Destroy()
{
    if (objects && objects->Length() > 0)
    {
        for (uintptr_t i = 0; i < objects->Length(); ++i)
            DestroyObject((*objects)[i]);
    }
    KavexGCWriteBarrier(&objects, nullptr);
}

KX_CLASS(kGameImage, "Game", "PlanetShell", PlanetShell, KavexObject)
    KX_FIELD(objects)
    KX_FIELD(material)
    KX_FIELD(planet)
    KX_METHOD(ApplyVisibility)
    KX_METHOD(Destroy)
    KX_METHOD(Touch)
KX_END()
} // namespace Game
