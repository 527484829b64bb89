#include "managed/ui/events/PhysicsRaycaster.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreSystemInfo.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/ui/events/PhysicsRaycastQuery.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Nearest first; a NaN distance after every number, so the sort stays consistent.
bool NearerHit(const RaycastHit& lhs, const RaycastHit& rhs)
{
    if (std::isnan(rhs.m_Distance))
        return !std::isnan(lhs.m_Distance);
    return lhs.m_Distance < rhs.m_Distance;
}

GameObject* GameObjectOfCollider(RaycastHit& hit)
{
    Collider* collider = hit.get_collider();
    return IsPresentObject(collider) ? GameObjectOfComponent(collider) : nullptr;
}
} // namespace

void PhysicsRaycaster::ctor()
{
    BaseRaycaster::ctor();
    m_EventMask = LayerMask{static_cast<uint32_t>(kNoEventMaskSet)};
    m_MaxRayIntersections = 0;
    m_LastMaxRayIntersections = 0;
}

Camera* PhysicsRaycaster::get_eventCamera()
{
    if (!IsPresentObject(m_EventCamera))
        KavexGCWriteBarrier(&m_EventCamera, GetComponent<Camera>(this));
    return IsPresentObject(m_EventCamera) ? m_EventCamera : Camera::get_main();
}

int32_t PhysicsRaycaster::get_depth()
{
    Camera* camera = get_eventCamera();
    return IsPresentObject(camera) ? static_cast<int32_t>(camera->get_depth()) : 0xFFFFFF;
}

int32_t PhysicsRaycaster::get_finalEventMask()
{
    Camera* camera = get_eventCamera();
    return IsPresentObject(camera) ? (camera->get_cullingMask() & static_cast<int32_t>(m_EventMask.m_Mask)) : kNoEventMaskSet;
}

bool PhysicsRaycaster::ComputeRayAndDistance(PointerEventData* eventData, Ray* ray, float* distanceToClipPlane)
{
    Camera* camera = get_eventCamera();
    if (!IsPresentObject(camera))
        return false;
    const Vector2 position = eventData->get_position();
    Vector3 point = Display::RelativeMouseAt(Vector3(position.x, position.y, 0.0f));
    // The engine's tolerant vector inequality: the zero vector means no display information.
    if (point != Vector3(0.0f, 0.0f, 0.0f))
    {
        if (static_cast<int32_t>(point.z) != camera->get_targetDisplay())
            return false;
    }
    else
    {
        // No display information (one display): the pointer's own position.
        point = Vector3(position.x, position.y, 0.0f);
    }
    if (!camera->get_pixelRect().Contains(point))
        return false;
    *ray = camera->ScreenPointToRay(point);
    const float directionZ = ray->m_Direction.z;
    *distanceToClipPlane = Mathf::Approximately(0.0f, directionZ)
                               ? std::numeric_limits<float>::infinity()
                               : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / directionZ);
    return true;
}

void PhysicsRaycaster::Raycast(PointerEventData* eventData, RaycastResultList* results)
{
    static constexpr PhysicsHitQueries<RaycastHit> kQueries{&PhysicsRaycastHooks::HasRaycastAll3D, &PhysicsRaycastHooks::RaycastAll3D,
                                                            &PhysicsRaycastHooks::HasRaycastNonAlloc3D,
                                                            &PhysicsRaycastHooks::RaycastNonAlloc3D};
    const int32_t hitCount = CastPointerRay(this, eventData, &m_Hits, kQueries);
    if (hitCount <= 0)
        return;
    RaycastHit* hits = m_Hits->Data();
    if (hitCount > 1)
        std::sort(hits, hits + hitCount, NearerHit);
    for (int32_t i = 0; i < hitCount; ++i)
    {
        RaycastResult result{};
        result.m_GameObject = GameObjectOfCollider(hits[i]);
        result.module = this;
        result.distance = hits[i].m_Distance;
        result.worldPosition = hits[i].m_Point;
        result.worldNormal = hits[i].m_Normal;
        result.screenPosition = eventData->get_position();
        result.index = static_cast<float>(results->m_Size);
        results->Add(result);
    }
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "PhysicsRaycaster", PhysicsRaycaster, BaseRaycaster)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Field("m_EventCamera", &Self::m_EventCamera, kKavexFieldPrivate);
    kx.Field("m_EventMask", &Self::m_EventMask, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_MaxRayIntersections", &Self::m_MaxRayIntersections, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_LastMaxRayIntersections", &Self::m_LastMaxRayIntersections, kKavexFieldPrivate);
    kx.Field("m_Hits", &Self::m_Hits, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::get_eventCamera>("get_eventCamera", kVirtual);
    kx.Method<&Self::Raycast>("Raycast", kVirtual);
    KX_METHOD(get_depth)
    KX_METHOD(get_finalEventMask)
    KX_METHOD(get_eventMask)
    KX_METHOD(set_eventMask)
    KX_METHOD(get_maxRayIntersections)
    KX_METHOD(set_maxRayIntersections)
KX_END()
