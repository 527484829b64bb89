/*
 * Builds one sphere shell around a planet and switches it between three resolutions. Build copies
 * the template material, writes the planet's values into the copy and gives it to three sphere
 * objects, each finer than the one before. VisibilityLevel and IsShown turn a distance into the
 * kind of level and visible flag that ApplyVisibility works with. ApplyVisibility has an effect
 * only between Build and Destroy, while the object array exists.
 */
#include "game/PlanetShell.h"
#include <cmath>
#include <string>
#include "game/ExplosionCalls.h"
#include "game/GameController.h"
#include "game/PlanetShellMesh.h"
#include "game/PlanetGenerator.h"
#include "game/PlanetObjects.h"
#include "game/PlanetShaderTable.h"
#include "game/SceneCalls.h"
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
using QuarnEngine::GameObject;
using QuarnEngine::Vector3;

constexpr float kWideShellScale = 1.25f;
} // namespace

int32_t PlanetShell::VisibilityLevel(float distance, float radius)
{
    // Counts whole planet diameters. With radius 100, distance 150 gives 0 and level 2, 250 gives
    // 1 and level 1, and 500 gives 2 and level 0. The comparison is made on the float, so a huge
    // distance never reaches the integer cast.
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
    // The copy is stored in the shell before its constructor runs, so the shell already refers to
    // it during the calls that follow.
    KavexGCWriteBarrier(&material, copy);
    copy->ctorWithMaterial(shellTemplate);
    SetPlanetFloat(copy, kPlanetBaseRadius, look.baseRadius);
    SetPlanetFloat(copy, kPlanetRadius, look.radius);
    SetPlanetColour(copy, kPlanetTintColour1, look.tintColour1);
    SetPlanetColour(copy, kPlanetTintColour2, look.tintColour2);
    SetPlanetFloat(copy, kPlanetTintParam1, look.tintParam1);
    SetPlanetFloat(copy, kPlanetTintParam2, look.tintParam2);
    SetPlanetFloat(copy, kPlanetTintParam3, look.tintParam3);
    SetPlanetFloat(copy, kPlanetTintParam4, look.tintParam4);
    SetPlanetFloat(copy, kPlanetShellParam, look.shellParam);

    auto* made = static_cast<KavexArrayOf<GameObject*>*>(KavexArrayNew(gKavexClassSlot<GameObject>, kObjectCount));
    KavexGCWriteBarrier(&objects, made);
    // Only the mesh is scaled: with radius 100 a shell of kind 0 gets a sphere of 125, while its
    // material still holds 100 as the planet's radius.
    const float sphereRadius = kind != 0 ? look.radius : look.radius * kWideShellScale;
    for (int32_t i = 0; i < kObjectCount; ++i)
    {
        GameObject* object = nullptr;
        {
            // The inner block ends the planet's stay at the origin before the next object is
            // begun, so the planet is moved and put back once per object. The new object must be
            // adopted before that block closes.
            ScopedPlanetAtOrigin atOrigin(planetTransform);
            object = NewPlanetObject(kPlanetShellObjectName + std::to_string(i));
            KavexGCWriteBarrier(&(*objects)[i], object);
            auto* filter = AddPlanetComponent<QuarnEngine::MeshFilter>(object);
            auto* renderer = AddPlanetComponent<QuarnEngine::MeshRenderer>(object);
            QuarnEngine::Api(filter)->set_sharedMesh(BuildSphereMesh(Segments(i), Rings(i), sphereRadius));
            atOrigin.Adopt(object);
            renderer->set_material(material);
        }
        SetPlanetHideFlags(object, kPlanetHideFlags);
    }
}

void PlanetShell::ApplyVisibility(bool visible, int32_t level, Vector3 sunDirection, Vector3 cameraPosition)
{
    if (!objects)
        return;
    // Hiding comes first, so a call with visible false or a level outside 0..2 leaves the whole
    // shell hidden.
    for (int32_t i = kObjectCount - 1; i >= 0; --i)
        SetShown((*objects)[i], false);
    if (!visible || level < 0 || level >= kObjectCount)
        return;
    GameObject* shown = (*objects)[level];
    SetShown(shown, true);
    QuarnEngine::Material* shownMaterial = ComponentOf<QuarnEngine::MeshRenderer>(shown)->get_sharedMaterial();
    // Written only when an object is shown; while the shell is hidden these calls are skipped, so
    // a shell that reappears depends on this step for current values.
    SetPlanetVector(shownMaterial, kPlanetSunDirection, sunDirection);
    SetPlanetVector(shownMaterial, kPlanetCameraPosition, cameraPosition);
}

void PlanetShell::Destroy()
{
    if (objects && objects->Length() > 0)
    {
        for (uintptr_t i = 0; i < objects->Length(); ++i)
            DestroyObject((*objects)[i]);
    }
    // With the array gone, a second Destroy finds nothing to destroy and ApplyVisibility returns
    // at once.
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
