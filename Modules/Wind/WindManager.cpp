/*
 * Turns wind zones into a force or a plain direction vector for a bounding box. Both sums walk the
 * same zone list and ask ComputeZoneDirection whether and from where a zone reaches the box; the
 * force then adds a pulse over time, distance falloff and turbulence. The manager publishes itself
 * in a global slot on construction, and the zone lookup on game objects depends on a type record
 * set separately.
 */
#include "Modules/Wind/WindManager.h"
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BoundsOverlap.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
WindZoneType gWindZoneType;

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f::zero;
}

float CurrentGameTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the time is 0, which freezes the pulse but still gives a force.
    return time ? float(time->GetActiveTime()) : 0.0f;
}
} // namespace

WindManager::WindManager()
{
    SetWindManager(this);
}

WindManager::~WindManager()
{
    // Clears the slot only if it still holds this manager, so destroying an older one leaves a
    // newer one published.
    if (GetWindManager() == this)
        SetWindManager(nullptr);
}

bool WindManager::ComputeZoneDirection(const WindZoneQueries& zone, const AABB& bounds, Vector3f& direction, float& weight)
{
    const Matrix4x4f matrix = zone.GetLocalToWorldMatrix();
    if (zone.GetMode() == 0)
    {
        // Mode 0 blows along the zone's own Z axis and reaches the box at full weight wherever it
        // is.
        direction = NormalizedOrZero(matrix.GetAxisZ());
        weight = 1.0f;
        return true;
    }
    const Vector3f position = matrix.GetPosition();
    const float radius = zone.GetRadius();
    // Falls with the squared distance to the nearest point of the box: with radius 10 and a
    // distance of 5 the weight is 1 - 25/100 = 0.75, and at 10 or more the zone is out of reach.
    // On false, direction stays unwritten.
    weight = 1.0f - SquaredDistancePointAABB(position, bounds) / (radius * radius);
    // Also false for NaN (a zero radius at the zone's own position).
    if (!(weight > 0.0f))
        return false;
    // Aims half an extent above the box's center; if that point is the zone's position, the
    // direction is zero.
    direction = NormalizedOrZero(bounds.m_Center + Vector3f(0.0f, 0.5f * bounds.m_Extent.y, 0.0f) - position);
    return true;
}

Vector4f WindManager::ComputeZoneForce(const WindZoneQueries& zone, const AABB& bounds, float t)
{
    Vector3f direction;
    float weight;
    if (!ComputeZoneDirection(zone, bounds, direction, weight))
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // The box's x and z shift the phase, so boxes in different places do not pulse in step.
    const float theta = t * kPi * zone.GetWindPulseFrequency() + 0.1f * bounds.m_Center.x + 0.1f * bounds.m_Center.z;
    // Three cosines of unequal speed give a slowly varying swing of at most 0.999 times the
    // magnitude: with 0.5 and theta 0 the pulse is 1 + 0.5 * 3 * 0.333 = 1.4995.
    const float pulse = 1.0f + zone.GetWindPulseMagnitude() * (std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta)) * 0.333f;
    const float s = zone.GetMode() == 0 ? pulse : pulse * weight;
    const float main = zone.GetWindMain();
    // The w component carries turbulence, which shares the pulse and falloff but not the main
    // strength.
    return Vector4f(direction.x * main * s, direction.y * main * s, direction.z * main * s, zone.GetWindTurbulence() * s);
}

Vector4f WindManager::ComputeWindForce(const AABB& bounds) const
{
    Vector4f sum(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_Zones.empty())
        return sum;
    const float t = CurrentGameTime();
    for (const WindZoneQueries& zone : m_Zones)
    {
        sum = sum + ComputeZoneForce(zone, bounds, t);
    }
    return sum;
}

Vector3f WindManager::ComputeWindVector(const AABB& bounds, int32_t mode) const
{
    Vector3f sum = Vector3f::zero;
    for (const WindZoneQueries& zone : m_Zones)
    {
        Vector3f direction;
        float weight;
        // Here the weight only decides reach: a zone within range adds its full main strength,
        // without falloff or pulse.
        if (int32_t(zone.GetMode()) == mode && ComputeZoneDirection(zone, bounds, direction, weight))
            sum = sum + direction * zone.GetWindMain();
    }
    return sum;
}

const WindZoneQueries* WindManager::GetWindZoneForGameObject(const GameObject& gameObject) const
{
    if (!gWindZoneType.type || !gWindZoneType.getZone)
        return nullptr;
    const Component* component = gameObject.QueryComponentByType(gWindZoneType.type);
    return component ? gWindZoneType.getZone(*component) : nullptr;
}

void WindManager::SetWindZoneType(const WindZoneType& type)
{
    gWindZoneType = type;
}

static RuntimeStatic<WindManager> gWindManagerStatic(kMemWind);

WindManager* GetWindManagerInstance()
{
    return gWindManagerStatic.IsCreated() ? gWindManagerStatic.Get() : nullptr;
}
