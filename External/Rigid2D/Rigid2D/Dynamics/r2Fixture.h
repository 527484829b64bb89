#pragma once
// One shape bound to a body, with its material, filter and sensor flag; it
// owns its shape clone and one broad-phase proxy per shape child.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2Shape.h"

class r2BlockAllocator;
class r2BroadPhase;
class r2Body;

struct r2Filter
{
    uint16_t categoryBits = 0x0001;
    uint16_t maskBits = 0xFFFF;
    int16_t groupIndex = 0;
};

struct r2FixtureDef
{
    const r2Shape* shape = nullptr;
    void* userData = nullptr;
    float friction = 0.2f;
    float restitution = 0.0f;
    float density = 0.0f;
    bool isSensor = false;
    r2Filter filter;
};

struct r2Fixture
{
    void Create(r2BlockAllocator* allocator, r2Body* body, const r2FixtureDef* def);
    void Destroy(r2BlockAllocator* allocator);
    void CreateProxies(r2BroadPhase* broadPhase, const r2Transform& xf);
    void DestroyProxies(r2BroadPhase* broadPhase);
    void Synchronize(r2BroadPhase* broadPhase, const r2Transform& transform1, const r2Transform& transform2);
    // Contacts of this fixture are filtered again and its proxies touched.
    void Refilter();

    r2Shape* GetShape() const { return m_shape; }
    r2Body* GetBody() const { return m_body; }
    r2Fixture* GetNext() const { return m_next; }

    // Cached by the body's mass update.
    float m_mass = 0.0f;
    r2Vec2 m_center;
    float m_I = 0.0f;
    float m_area = 0.0f;
    float m_density = 0.0f;
    r2Fixture* m_next = nullptr;
    r2Body* m_body = nullptr;
    r2Shape* m_shape = nullptr;
    float m_friction = 0.0f;
    float m_restitution = 0.0f;
    r2FixtureProxy* m_proxies = nullptr;
    int32_t m_proxyCount = 0;
    r2Filter m_filter;
    bool m_isSensor = false;
    void* m_userData = nullptr;
};
