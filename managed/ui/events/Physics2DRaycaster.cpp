#include "managed/ui/events/Physics2DRaycaster.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "managed/ui/events/PhysicsRaycastQuery.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
Vector3 CameraPositionFor2DHits(Camera* camera)
{
    auto* transform = static_cast<TransformApi*>(TransformOfGameObject(GameObjectOfComponent(camera)));
    return transform->get_position();
}
} // namespace

void Physics2DRaycaster::ctor()
{
    PhysicsRaycaster::ctor();
}

void Physics2DRaycaster::Raycast(PointerEventData* eventData, RaycastResultList* results)
{
    static constexpr PhysicsHitQueries<RaycastHit2D> kQueries{
        &PhysicsRaycastHooks::HasGetRayIntersectionAll2D, &PhysicsRaycastHooks::GetRayIntersectionAll2D,
        &PhysicsRaycastHooks::HasGetRayIntersectionNonAlloc2D, &PhysicsRaycastHooks::GetRayIntersectionNonAlloc2D};
    const int32_t hitCount = CastPointerRay(this, eventData, &m_Hits, kQueries);
    if (hitCount <= 0)
        return;
    const Vector3 cameraPosition = CameraPositionFor2DHits(get_eventCamera());
    for (int32_t i = 0; i < hitCount; ++i)
    {
        RaycastHit2D& hit = (*m_Hits)[i];
        Collider2D* collider = hit.get_collider();
        GameObject* hitObject = IsPresentObject(collider) ? GameObjectOfComponent(collider) : nullptr;
        SpriteRenderer* renderer = hitObject ? GetComponent<SpriteRenderer>(hitObject) : nullptr;
        const bool hasRenderer = IsPresentObject(renderer);
        RaycastResult result{};
        result.m_GameObject = hitObject;
        result.module = this;
        result.worldPosition = Vector3(hit.m_Point.x, hit.m_Point.y, 0.0f);
        result.worldNormal = Vector3(hit.m_Normal.x, hit.m_Normal.y, 0.0f);
        result.distance = Vector3::Distance(cameraPosition, result.worldPosition);
        result.screenPosition = eventData->get_position();
        result.index = static_cast<float>(results->m_Size);
        result.sortingLayer = hasRenderer ? renderer->get_sortingLayerID() : 0;
        result.sortingOrder = hasRenderer ? renderer->get_sortingOrder() : 0;
        results->Add(result);
    }
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "Physics2DRaycaster", Physics2DRaycaster, PhysicsRaycaster)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Hits", &Self::m_Hits, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::Raycast>("Raycast", kVirtual);
KX_END()
