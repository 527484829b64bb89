/*
 * Finds the GUI element under a screen point, as seen by the camera on the same game object. The
 * point becomes a fraction of the camera's viewport, is scaled to the screen size and is then
 * tested against the shared list of enabled elements. No state is kept between calls.
 */
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
Type gGUILayerType;
// Elements on this layer never take hits.
constexpr uint32_t kIgnoreRaycastLayer = 2;
} // namespace

const Type* GUILayer::GetClassType()
{
    return &gGUILayerType;
}

const Type* GUILayer::GetType() const
{
    return &gGUILayerType;
}

void GUILayer::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gGUILayerType, Behaviour::GetClassType(), "GUILayer", "", 92, sizeof(GUILayer), false, true);
    desc.init.factory = &ProduceObjectOfClass<GUILayer>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition) const
{
    GameObject* gameObject = GetGameObjectPtr();
    const Camera* camera = gameObject ? static_cast<const Camera*>(gameObject->QueryComponentByType(Camera::GetClassType())) : nullptr;
    const ScreenManager* screen = GetScreenManagerPtr();
    if (!camera || !screen)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, 0.0f));
    // Negating the whole test also rejects NaN coordinates. A coordinate of exactly 1 counts as
    // outside.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    // The fraction is scaled by the whole screen, not by the camera's rectangle. For a camera
    // covering the right half of an 800 pixel wide screen, pixel 600 is fraction 0.5 and is tested
    // as x = 400.
    const float x = viewport.x * static_cast<float>(screen->GetWidth());
    const float y = viewport.y * static_cast<float>(screen->GetHeight());

    GUIElement* best = nullptr;
    float bestZ = 0.0f;
    for (GUIElement* element : GetGUIElements())
    {
        const GameObject* owner = element->GetGameObjectPtr();
        if (!owner)
            continue;
        const uint32_t layer = owner->GetLayer();
        // The range check must precede the shift, since shifting a 32-bit value by 32 or more is
        // undefined. Layer 5 tests mask bit 1 << 5 = 32.
        if (layer == kIgnoreRaycastLayer || layer >= 32 || !(camera->GetCullingMask() & (1u << layer)) || !element->HitTest(x, y))
            continue;
        Transform* transform = owner->GetTransformPtr();
        const float z = transform ? transform->GetPosition().z : 0.0f;
        // The first hit is taken whatever its z, because comparing with the initial 0 would lose
        // elements at negative z.
        if (!best || z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}
