/*
 * Draws the registered GUI elements for a camera and finds the one under a screen point. Both
 * paths resolve the manager's instance ids anew, skip elements that are gone or have no game
 * object, and filter by layer mask. Drawing first applies the queued registrations and sorts by
 * local z, while hit testing scans the list as it stands and keeps the greatest z. The class
 * set-up and clean-up here also create and destroy the manager that both depend on.
 */
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include <algorithm>
#include <limits>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUIManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
Type gGUILayerType;
// Elements on this layer never take hits.
constexpr uint32_t kIgnoreRaycastLayerMask = 1u << 2;

void InitializeGUILayerClass()
{
    CreateGUIManager();
}

void CleanupGUILayerClass()
{
    DestroyGUIManager();
}

bool IsOnMask(const GameObject& gameObject, uint32_t mask)
{
    const uint32_t layer = gameObject.GetLayer();
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
    return layer < 32 && (mask & (1u << layer)) != 0;
}

float LocalZ(GameObject& gameObject)
{
    Transform* transform = gameObject.GetTransformPtr();
    // An element without a transform sorts and hits as if at depth 0.
    return transform ? transform->GetLocalPosition().z : 0.0f;
}

struct DrawnElement
{
    GUIElement* element;
    GameObject* owner;
    float z;
};
} // namespace

QUARN_IMPLEMENT_CLASS(GUILayer, Behaviour, 92, .isSealed = true, .initializeClass = &InitializeGUILayerClass,
                      .cleanupClass = &CleanupGUILayerClass)

void GUILayer::RenderGUILayer(uint32_t cullingMask, ShaderPassContext& context, const Rectf& cameraRect)
{
    GUIManager* manager = GetGUIManagerPtr();
    if (!manager)
        return;
    // Must run before the list is read, or elements queued since the last render would be missing
    // from this one.
    manager->ApplyPendingRegistrations();
    const dynamic_array<int32_t>& ids = manager->GetElements();
    if (ids.empty())
        return;
    // Holds plain pointers for this call only, so drawing one element must not destroy another.
    dynamic_array<DrawnElement> elements(kMemTempAlloc);
    elements.reserve(ids.size());
    for (int32_t id : ids)
    {
        GUIElement* element = PPtr<GUIElement>::FromInstanceID(id).Resolve();
        GameObject* owner = element ? element->GetGameObjectPtr() : nullptr;
        if (owner)
            elements.push_back(DrawnElement{element, owner, LocalZ(*owner)});
    }
    // The sort is not stable: elements of equal z may be drawn in either order.
    std::sort(elements.begin(), elements.end(), [](const DrawnElement& a, const DrawnElement& b) { return a.z < b.z; });
    for (const DrawnElement& drawn : elements)
    {
        if (IsOnMask(*drawn.owner, cullingMask))
            drawn.element->RenderGUIElement(cameraRect, context);
    }
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition) const
{
    GameObject* gameObject = GetGameObjectPtr();
    const Camera* camera = gameObject ? static_cast<const Camera*>(gameObject->QueryComponentByType(Camera::GetClassType())) : nullptr;
    const ScreenManager* screen = GetScreenManagerPtr();
    const GUIManager* manager = GetGUIManagerPtr();
    if (!camera || !screen || !manager)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // The negated form also rejects NaN. The upper bounds are exclusive, so a point at exactly 1
    // is outside.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    const float x = viewport.x * float(screen->GetWidth());
    const float y = viewport.y * float(screen->GetHeight());
    const uint32_t mask = camera->GetCullingMask() & ~kIgnoreRaycastLayerMask;
    const Rectf cameraRect = camera->GetScreenViewportRect();

    GUIElement* best = nullptr;
    // Starting below every finite depth lets the first element hit win, however negative its z.
    float bestZ = -std::numeric_limits<float>::infinity();
    for (int32_t id : manager->GetElements())
    {
        GUIElement* element = PPtr<GUIElement>::FromInstanceID(id).Resolve();
        GameObject* owner = element ? element->GetGameObjectPtr() : nullptr;
        if (!owner || !IsOnMask(*owner, mask))
            continue;
        const Rectf rect = element->GetScreenRect(cameraRect);
        if (!(x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height))
            continue;
        const float z = LocalZ(*owner);
        // The strict comparison keeps the earlier element on equal z, and the ids are scanned in
        // ascending order.
        if (z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}
