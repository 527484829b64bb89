#pragma once
// A contact between two fixture children whose fat boxes overlap: its
// manifold, mixed material, touching and enabled state and its links into
// the world's and both bodies' lists. Each shape pairing has its own class
// (r2ShapeContacts.h); the registry picks it from the two shape types.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Collision/r2Collision.h"

class r2Body;
class r2Contact;
class r2BlockAllocator;
class r2ContactListener;
struct r2Fixture;

// A link in a body's contact list; `other` is the other body.
struct r2ContactEdge
{
    r2Body* other = nullptr;
    r2Contact* contact = nullptr;
    r2ContactEdge* prev = nullptr;
    r2ContactEdge* next = nullptr;
};

// A manifold with the two shape radii it was made with.
struct r2RadiusManifold
{
    r2Manifold manifold;
    float radiusA = 0.0f;
    float radiusB = 0.0f;
};

class r2Contact
{
public:
    static constexpr uint32_t kIslandFlag = 0x1;
    static constexpr uint32_t kTouchingFlag = 0x2;
    static constexpr uint32_t kEnabledFlag = 0x4;
    static constexpr uint32_t kFilterFlag = 0x8;
    static constexpr uint32_t kToiFlag = 0x20;
    static constexpr uint32_t kPersistentDisableFlag = 0x40;
    static constexpr uint32_t kContinuousFlag = 0x80;

    using CreateFunction = r2Contact* (*)(r2Fixture* fixtureA, int32_t indexA, r2Fixture* fixtureB, int32_t indexB,
                                          r2BlockAllocator* allocator);
    using DestroyFunction = void (*)(r2Contact* contact, r2BlockAllocator* allocator);

    // Null when the two shape types make no contact.
    static r2Contact* Create(r2Fixture* fixtureA, int32_t indexA, r2Fixture* fixtureB, int32_t indexB,
                             r2BlockAllocator* allocator);
    // Wakes both bodies of a non-sensor contact that had points, then frees it.
    static void Destroy(r2Contact* contact, r2BlockAllocator* allocator);

    virtual ~r2Contact() = default;
    virtual void Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB) = 0;

    // New manifold, touching state and listener calls for the bodies' current transforms.
    void Update(r2ContactListener* listener);
    // Keeps the old manifold, re-enables the contact unless it is disabled
    // for good and works out the new manifold (impulses carried over by point
    // id); returns whether it touches. Writes nothing but the contact and
    // leaves the touching flag to the caller.
    bool EvaluateTouching();

    void FlagForFiltering() { m_flags |= kFilterFlag; }
    r2Fixture* GetFixtureA() const { return m_fixtureA; }
    r2Fixture* GetFixtureB() const { return m_fixtureB; }
    int32_t GetChildIndexA() const { return m_indexA; }
    int32_t GetChildIndexB() const { return m_indexB; }
    r2Manifold* GetManifold() { return &m_manifold; }
    bool IsTouching() const { return (m_flags & kTouchingFlag) != 0; }
    bool IsEnabled() const { return (m_flags & kEnabledFlag) != 0; }
    void SetEnabled(bool flag) { m_flags = flag ? (m_flags | kEnabledFlag) : (m_flags & ~kEnabledFlag); }
    r2Contact* GetNext() const { return m_next; }

    uint32_t m_flags = kEnabledFlag;
    r2Contact* m_prev = nullptr;
    r2Contact* m_next = nullptr;
    r2ContactEdge m_nodeA;
    r2ContactEdge m_nodeB;
    r2Fixture* m_fixtureA = nullptr;
    r2Fixture* m_fixtureB = nullptr;
    int32_t m_indexA = 0;
    int32_t m_indexB = 0;
    int32_t m_islandIndexA = -1;
    int32_t m_islandIndexB = -1;
    r2Manifold m_manifold;
    float m_radiusA = 0.0f;
    float m_radiusB = 0.0f;
    r2RadiusManifold m_oldManifold;
    int32_t m_toiCount = 0;
    float m_toi = 0.0f;
    float m_friction = 0.0f;
    float m_restitution = 0.0f;
    float m_tangentSpeed = 0.0f;
    int32_t m_arrayIndex = -1;
    int32_t m_reportIndex = -1;
    void* m_reportEntry = nullptr;

protected:
    r2Contact(r2Fixture* fixtureA, int32_t indexA, r2Fixture* fixtureB, int32_t indexB);
};

// Friction mixes as the geometric mean, restitution takes the larger.
float r2MixFriction(float frictionA, float frictionB);
float r2MixRestitution(float restitutionA, float restitutionB);
