#pragma once
// The wind manager's interface, published in the GetWindManager slot, and
// what it reads of a wind zone. Zones join the manager's list through a node
// that lies inside the zone component; with no zone type in the build the
// list stays empty and every sum is zero.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/IntrusiveListLinks.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct AABB;
class GameObject;

class WindZoneQueries
{
public:
    virtual bool IsActiveAndEnabled() const = 0;
    virtual uint32_t GetLayerBit() const = 0; // exactly the bit of the zone's layer
    // Position in column 3, forward direction in column 2.
    virtual Matrix4x4f GetLocalToWorldMatrix() const = 0;
    virtual uint16_t GetMode() const = 0; // 0 directional, else spherical
    virtual float GetRadius() const = 0;
    virtual float GetWindMain() const = 0;
    virtual float GetWindTurbulence() const = 0;
    virtual float GetWindPulseMagnitude() const = 0;
    virtual float GetWindPulseFrequency() const = 0;

protected:
    ~WindZoneQueries() = default;
};

// One entry of the zone list; unlinks itself when destroyed.
struct WindZoneNode : IntrusiveListLinks<WindZoneNode>
{
    explicit WindZoneNode(const WindZoneQueries* zoneQueries = nullptr) : zone(zoneQueries) {}
    ~WindZoneNode() { RemoveFromList(); }
    const WindZoneQueries* zone;
};

// A circular list of zones in the order they joined; the empty list's root
// points to itself. Destroying the list unlinks its nodes, never the zones.
class WindZoneList
{
public:
    class Iterator
    {
    public:
        explicit Iterator(const WindZoneNode* node) : m_Node(node) {}
        const WindZoneQueries& operator*() const { return *m_Node->zone; }
        Iterator& operator++()
        {
            m_Node = m_Node->m_Next;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_Node != other.m_Node; }

    private:
        const WindZoneNode* m_Node;
    };

    WindZoneList() { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    ~WindZoneList()
    {
        while (!empty())
            m_Root.m_Next->RemoveFromList();
        m_Root.m_Prev = m_Root.m_Next = nullptr;
    }
    WindZoneList(const WindZoneList&) = delete;
    WindZoneList& operator=(const WindZoneList&) = delete;

    // Moves the node to the end (a node belongs to one list at a time).
    void push_back(WindZoneNode& node)
    {
        node.RemoveFromList();
        node.m_Prev = m_Root.m_Prev;
        node.m_Next = &m_Root;
        m_Root.m_Prev->m_Next = &node;
        m_Root.m_Prev = &node;
    }
    bool empty() const { return m_Root.m_Next == &m_Root; }
    size_t size() const
    {
        size_t count = 0;
        for (const WindZoneNode* node = m_Root.m_Next; node != &m_Root; node = node->m_Next)
            ++count;
        return count;
    }
    Iterator begin() const { return Iterator(m_Root.m_Next); }
    Iterator end() const { return Iterator(&m_Root); }

private:
    WindZoneNode m_Root;
};

// Operations in this slot order; no destructor slot (the manager is a
// process-wide object that nobody deletes through the interface).
class IWind
{
public:
    // The summed (direction × main × pulse, turbulence × pulse) of every zone
    // at the box, at the current game time.
    virtual Vector4f ComputeWindForce(const AABB& bounds) const = 0;
    // The summed direction × main of the zones whose mode equals mode.
    virtual Vector3f ComputeWindVector(const AABB& bounds, int32_t mode) const = 0;
    virtual const WindZoneList& GetWindZones() const = 0;
    // The wind interface of the object's wind-zone component, or null.
    virtual const WindZoneQueries* GetWindZoneForGameObject(const GameObject& gameObject) const = 0;

protected:
    ~IWind() = default;
};
