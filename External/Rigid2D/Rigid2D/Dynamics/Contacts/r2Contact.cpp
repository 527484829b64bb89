/*
 * Creates, updates and destroys the contact between two fixtures. A table indexed by the two shape
 * types picks the concrete class and the fixture order it expects. Update runs EvaluateTouching,
 * which refreshes the manifold and carries impulses over from the previous one, then wakes the
 * bodies if touching began or ended and reports to the listener. Destroy uses the same table, so
 * the fixtures must still hold shapes of the types the contact was created for.
 */
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"

#include <cmath>
#include <new>
#include "External/Rigid2D/Rigid2D/Collision/r2Distance.h"
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2ShapeContacts.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"

namespace r2ContactRegistryDetail
{
// One pairing of shape types. A null create marks a pairing that has no contact class.
struct Cell
{
    r2Contact::CreateFunction create = nullptr;
    r2Contact::DestroyFunction destroy = nullptr;
    bool primary = false;
};

template <typename ContactClass>
r2Contact* CreateContact(r2Fixture* fixtureA, int32_t indexA, r2Fixture* fixtureB, int32_t indexB,
                         r2BlockAllocator* allocator)
{
    void* memory = allocator->Allocate(sizeof(ContactClass));
    return new (memory) ContactClass(fixtureA, indexA, fixtureB, indexB);
}

// The allocator finds the free list by size, so this must be instantiated with the class that
// CreateContact built.
template <typename ContactClass>
void DestroyContact(r2Contact* contact, r2BlockAllocator* allocator)
{
    contact->~r2Contact();
    allocator->Free(contact, sizeof(ContactClass));
}

struct Registry
{
    Cell cells[r2Shape::e_typeCount][r2Shape::e_typeCount];

    template <typename ContactClass>
    void Add(r2Shape::Type typeA, r2Shape::Type typeB)
    {
        cells[typeA][typeB] = {&CreateContact<ContactClass>, &DestroyContact<ContactClass>, true};
        // The mirrored cell builds the same class but makes Create swap the fixtures. Equal types
        // share one cell, which must stay primary.
        if (typeA != typeB)
            cells[typeB][typeA] = {&CreateContact<ContactClass>, &DestroyContact<ContactClass>, false};
    }

    // Chain shapes are never held by a fixture in this build, so their
    // pairings stay empty.
    Registry()
    {
        // Two edges have no entry, so Create returns null for them.
        Add<r2CircleContact>(r2Shape::e_circle, r2Shape::e_circle);
        Add<r2PolygonAndCircleContact>(r2Shape::e_polygon, r2Shape::e_circle);
        Add<r2PolygonContact>(r2Shape::e_polygon, r2Shape::e_polygon);
        Add<r2EdgeAndCircleContact>(r2Shape::e_edge, r2Shape::e_circle);
        Add<r2EdgeAndPolygonContact>(r2Shape::e_edge, r2Shape::e_polygon);
        Add<r2CapsuleAndCircleContact>(r2Shape::e_capsule, r2Shape::e_circle);
        Add<r2PolygonAndCapsuleContact>(r2Shape::e_polygon, r2Shape::e_capsule);
        Add<r2CapsuleContact>(r2Shape::e_capsule, r2Shape::e_capsule);
        Add<r2EdgeAndCapsuleContact>(r2Shape::e_edge, r2Shape::e_capsule);
    }
};

const Registry& GetRegistry()
{
    // Built on first use, which the language makes thread-safe, and constant afterwards.
    static const Registry registry;
    return registry;
}

const Cell* FindCell(int32_t typeA, int32_t typeB)
{
    if (typeA < 0 || typeA >= r2Shape::e_typeCount || typeB < 0 || typeB >= r2Shape::e_typeCount)
        return nullptr;
    const Cell& cell = GetRegistry().cells[typeA][typeB];
    return cell.create != nullptr ? &cell : nullptr;
}
} // namespace r2ContactRegistryDetail

float r2MixFriction(float frictionA, float frictionB)
{
    // The geometric mean: 0.4 and 0.9 give 0.6, and zero on either side gives zero.
    return std::sqrt(frictionA * frictionB);
}

float r2MixRestitution(float restitutionA, float restitutionB)
{
    return restitutionA > restitutionB ? restitutionA : restitutionB;
}

// Friction and restitution are mixed once here. EvaluateTouching refreshes the radii but not these
// two.
r2Contact::r2Contact(r2Fixture* fixtureA, int32_t indexA, r2Fixture* fixtureB, int32_t indexB)
    : m_fixtureA(fixtureA), m_fixtureB(fixtureB), m_indexA(indexA), m_indexB(indexB),
      m_radiusA(fixtureA->GetShape()->m_radius), m_radiusB(fixtureB->GetShape()->m_radius),
      m_friction(r2MixFriction(fixtureA->m_friction, fixtureB->m_friction)),
      m_restitution(r2MixRestitution(fixtureA->m_restitution, fixtureB->m_restitution))
{
}

r2Contact* r2Contact::Create(r2Fixture* fixtureA, int32_t indexA, r2Fixture* fixtureB, int32_t indexB,
                             r2BlockAllocator* allocator)
{
    const r2ContactRegistryDetail::Cell* cell =
        r2ContactRegistryDetail::FindCell(fixtureA->GetShape()->GetType(), fixtureB->GetShape()->GetType());
    if (cell == nullptr)
        return nullptr;
    if (cell->primary)
        return cell->create(fixtureA, indexA, fixtureB, indexB, allocator);
    // A circle passed first with a polygon second arrives here: the polygon becomes fixture A, and
    // its index moves with it.
    return cell->create(fixtureB, indexB, fixtureA, indexA, allocator);
}

void r2Contact::Destroy(r2Contact* contact, r2BlockAllocator* allocator)
{
    r2Fixture* fixtureA = contact->m_fixtureA;
    r2Fixture* fixtureB = contact->m_fixtureB;
    // A solid contact that goes away may have held a body up, so both bodies are woken to react.
    if (contact->m_manifold.pointCount > 0 && !fixtureA->m_isSensor && !fixtureB->m_isSensor)
    {
        fixtureA->GetBody()->SetAwake(true);
        fixtureB->GetBody()->SetAwake(true);
    }
    const r2ContactRegistryDetail::Cell* cell =
        r2ContactRegistryDetail::FindCell(fixtureA->GetShape()->GetType(), fixtureB->GetShape()->GetType());
    // Create found a cell for this pairing, and both orders hold the same destroy function.
    cell->destroy(contact, allocator);
}

bool r2Contact::EvaluateTouching()
{
    // Saved before anything changes, because the impulse match below and PreSolve need the
    // previous manifold.
    m_oldManifold.manifold = m_manifold;
    m_oldManifold.radiusA = m_radiusA;
    m_oldManifold.radiusB = m_radiusB;
    // Clearing kEnabledFlag lasts only until the next evaluation unless the persistent flag is set
    // too.
    if ((m_flags & kPersistentDisableFlag) == 0)
        m_flags |= kEnabledFlag;

    const r2Transform& xfA = m_fixtureA->GetBody()->GetTransform();
    const r2Transform& xfB = m_fixtureB->GetBody()->GetTransform();
    if (m_fixtureA->m_isSensor || m_fixtureB->m_isSensor)
    {
        // A sensor keeps no contact points, so its touching state comes from the overlap test and
        // not from the manifold.
        m_manifold.pointCount = 0;
        return r2TestOverlap(m_fixtureA->GetShape(), m_indexA, m_fixtureB->GetShape(), m_indexB, xfA, xfB);
    }

    m_radiusA = m_fixtureA->GetShape()->m_radius;
    m_radiusB = m_fixtureB->GetShape()->m_radius;
    Evaluate(&m_manifold, xfA, xfB);
    const r2Manifold& old = m_oldManifold.manifold;
    for (int32_t i = 0; i < m_manifold.pointCount; ++i)
    {
        r2ManifoldPoint& point = m_manifold.points[i];
        point.normalImpulse = 0.0f;
        point.tangentImpulse = 0.0f;
        for (int32_t j = 0; j < old.pointCount; ++j)
        {
            // A point with the same id as an old one inherits its impulses, giving the solver a
            // warm start. With old ids 5 and 9 and new ids 9 and 12, the first new point takes the
            // impulses of 9 and the second starts at zero.
            if (old.points[j].id.key == point.id.key)
            {
                point.normalImpulse = old.points[j].normalImpulse;
                point.tangentImpulse = old.points[j].tangentImpulse;
                break;
            }
        }
    }
    return m_manifold.pointCount > 0;
}

void r2Contact::Update(r2ContactListener* listener)
{
    // Read before the flag is rewritten below, since waking and the begin and end calls depend on
    // the change.
    const bool wasTouching = (m_flags & kTouchingFlag) != 0;
    const bool touching = EvaluateTouching();
    const bool sensor = m_fixtureA->m_isSensor || m_fixtureB->m_isSensor;
    if (!sensor && touching != wasTouching)
    {
        m_fixtureA->GetBody()->SetAwake(true);
        m_fixtureB->GetBody()->SetAwake(true);
    }

    // Stored before the callbacks, so a listener sees the new state.
    m_flags = touching ? (m_flags | kTouchingFlag) : (m_flags & ~kTouchingFlag);

    if (listener == nullptr)
        return;
    if (!wasTouching && touching)
        listener->BeginContact(this);
    if (wasTouching && !touching)
        listener->EndContact(this);
    // Runs on each touching update, including the one that just called BeginContact. Sensors get
    // begin and end calls only.
    if (!sensor && touching)
        listener->PreSolve(this, &m_oldManifold.manifold);
}
