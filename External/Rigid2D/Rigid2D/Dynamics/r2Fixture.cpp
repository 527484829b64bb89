/*
 * Binds a private copy of a shape to a body and represents each child of that shape by a box in
 * the broad phase. Create allocates the shape and the proxy array, CreateProxies registers the
 * boxes, and Synchronize moves them; teardown goes the other way, with DestroyProxies before
 * Destroy. The proxy count tells how many are registered, not how many are allocated, so the loops
 * over it do nothing while the body is inactive.
 */
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"

#include <new>
#include "External/Rigid2D/Rigid2D/Collision/r2BroadPhase.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"

void r2Fixture::Create(r2BlockAllocator* allocator, r2Body* body, const r2FixtureDef* def)
{
    m_userData = def->userData;
    m_friction = def->friction;
    m_restitution = def->restitution;
    m_body = body;
    m_next = nullptr;
    m_filter = def->filter;
    m_isSensor = def->isSensor;
    m_shape = def->shape->Clone(allocator);

    const int32_t childCount = m_shape->GetChildCount();
    // Every child gets its slot up front, so proxies can be registered and removed repeatedly
    // without another allocation.
    m_proxies = static_cast<r2FixtureProxy*>(allocator->Allocate(childCount * static_cast<int32_t>(sizeof(r2FixtureProxy))));
    for (int32_t i = 0; i < childCount; ++i)
        new (m_proxies + i) r2FixtureProxy();
    m_proxyCount = 0;
    m_density = def->density;
    m_mass = 0.0f;
    m_center.SetZero();
    m_I = 0.0f;
    m_area = 0.0f;
}

void r2Fixture::Destroy(r2BlockAllocator* allocator)
{
    // The count is taken while the shape still exists, as it must give the same size that Create
    // allocated.
    const int32_t childCount = m_shape->GetChildCount();
    allocator->Free(m_proxies, childCount * static_cast<int32_t>(sizeof(r2FixtureProxy)));
    m_proxies = nullptr;

    const int32_t type = m_shape->GetType();
    // The size is looked up by type before the destructor runs, because the allocator must be told
    // it when the block is freed.
    const int32_t size = r2Shape::GetClassSize(type);
    m_shape->~r2Shape();
    allocator->Free(m_shape, size);
    m_shape = nullptr;
}

void r2Fixture::CreateProxies(r2BroadPhase* broadPhase, const r2Transform& xf)
{
    m_proxyCount = m_shape->GetChildCount();
    for (int32_t i = 0; i < m_proxyCount; ++i)
    {
        r2FixtureProxy* proxy = m_proxies + i;
        m_shape->ComputeAABB(&proxy->aabb, xf, i, true);
        // The broad phase is handed the slot's address, so the array must stay in place until the
        // proxy is destroyed.
        proxy->proxyId = broadPhase->CreateProxy(proxy->aabb, proxy);
        proxy->fixture = this;
        proxy->childIndex = i;
    }
}

void r2Fixture::DestroyProxies(r2BroadPhase* broadPhase)
{
    for (int32_t i = 0; i < m_proxyCount; ++i)
    {
        broadPhase->DestroyProxy(m_proxies[i].proxyId);
        m_proxies[i].proxyId = r2BroadPhase::e_nullProxy;
    }
    m_proxyCount = 0;
}

// Each box covers the shape at both transforms, so that a fast body is also paired with what lies
// between them. A circle of radius 1 centred on the body and moved from x = 0 to x = 10 needs a
// box reaching at least from -1 to 11.
void r2Fixture::Synchronize(r2BroadPhase* broadPhase, const r2Transform& transform1, const r2Transform& transform2)
{
    const r2Vec2 displacement = transform2.p - transform1.p;
    if (m_shape->GetType() == r2Shape::e_circle)
    {
        // A circle has one child: its boxes without the two virtual calls.
        const auto* circle = static_cast<const r2CircleShape*>(m_shape);
        for (int32_t i = 0; i < m_proxyCount; ++i)
        {
            r2FixtureProxy* proxy = m_proxies + i;
            proxy->aabb = r2Combine(circle->ComputeCircleAABB(transform1), circle->ComputeCircleAABB(transform2));
            broadPhase->MoveProxy(proxy->proxyId, proxy->aabb, displacement);
        }
        return;
    }
    for (int32_t i = 0; i < m_proxyCount; ++i)
    {
        r2FixtureProxy* proxy = m_proxies + i;
        r2AABB aabb1, aabb2;
        m_shape->ComputeAABB(&aabb1, transform1, proxy->childIndex, true);
        m_shape->ComputeAABB(&aabb2, transform2, proxy->childIndex, true);
        proxy->aabb = r2Combine(aabb1, aabb2);
        broadPhase->MoveProxy(proxy->proxyId, proxy->aabb, displacement);
    }
}

void r2Fixture::Refilter()
{
    if (m_body == nullptr)
        return;
    // Existing contacts are only marked here; this loop destroys none of them.
    for (r2ContactEdge* edge = m_body->m_contactList; edge != nullptr; edge = edge->next)
    {
        r2Contact* contact = edge->contact;
        if (contact->GetFixtureA() == this || contact->GetFixtureB() == this)
            contact->FlagForFiltering();
    }
    r2World* world = m_body->GetWorld();
    if (world == nullptr)
        return;
    r2BroadPhase* broadPhase = &world->m_contactManager.m_broadPhase;
    // Touching the proxies covers the opposite case: pairs that the old filter rejected have no
    // contact to mark and must be found anew.
    for (int32_t i = 0; i < m_proxyCount; ++i)
        broadPhase->TouchProxy(m_proxies[i].proxyId);
}
