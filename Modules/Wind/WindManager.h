#pragma once
// The wind manager: the process-wide IWind. It keeps the list of wind zones
// and adds up their contributions for a box at the current game time. The
// wind-zone component is not part of this build: nothing joins the list and
// no zone type is set, so every sum is zero and every lookup gives null.
#include "Runtime/Modules/WindZones.h"

class Component;
class Type;

// How the manager finds a zone on a game object: the zone component's type
// and the zone's wind interface inside it.
struct WindZoneType
{
    const Type* type = nullptr;
    const WindZoneQueries* (*getZone)(const Component& component) = nullptr;
};

class WindManager final : public IWind
{
public:
    // Publishes itself in the GetWindManager slot.
    WindManager();
    // Withdraws itself from the slot; the list unlinks its nodes.
    ~WindManager();
    WindManager(const WindManager&) = delete;
    WindManager& operator=(const WindManager&) = delete;

    Vector4f ComputeWindForce(const AABB& bounds) const override;
    Vector3f ComputeWindVector(const AABB& bounds, int32_t mode) const override;
    const WindZoneList& GetWindZones() const override { return m_Zones; }
    const WindZoneQueries* GetWindZoneForGameObject(const GameObject& gameObject) const override;

    // What a zone component calls when it is enabled and disabled.
    void AddWindZone(WindZoneNode& node) { m_Zones.push_back(node); }
    static void RemoveWindZone(WindZoneNode& node) { node.RemoveFromList(); }

    // The force of one zone at time t (seconds).
    static Vector4f ComputeZoneForce(const WindZoneQueries& zone, const AABB& bounds, float t);
    // False when the zone does not reach the box; else its direction and weight.
    static bool ComputeZoneDirection(const WindZoneQueries& zone, const AABB& bounds, Vector3f& direction, float& weight);

    // The type that GetWindZoneForGameObject looks for (none in the player).
    static void SetWindZoneType(const WindZoneType& type);

private:
    WindZoneList m_Zones;
};

// The instance the static initialiser created; null before it and after clean-up.
WindManager* GetWindManagerInstance();
