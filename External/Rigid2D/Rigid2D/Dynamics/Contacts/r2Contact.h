#pragma once
// The contact record as far as bodies, fixtures and the contact manager
// reach it: its flags, its links into the world's and both bodies' lists,
// and the fixture children it joins. Evaluation and solving build on it.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Collision/r2Collision.h"

class r2Body;
class r2Contact;
struct r2Fixture;

// A link in a body's contact list; `other` is the other body.
struct r2ContactEdge
{
    r2Body* other = nullptr;
    r2Contact* contact = nullptr;
    r2ContactEdge* prev = nullptr;
    r2ContactEdge* next = nullptr;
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

    void FlagForFiltering() { m_flags |= kFilterFlag; }
    r2Fixture* GetFixtureA() const { return m_fixtureA; }
    r2Fixture* GetFixtureB() const { return m_fixtureB; }

    uint32_t m_flags = kEnabledFlag;
    r2Contact* m_prev = nullptr;
    r2Contact* m_next = nullptr;
    r2ContactEdge m_nodeA;
    r2ContactEdge m_nodeB;
    r2Fixture* m_fixtureA = nullptr;
    r2Fixture* m_fixtureB = nullptr;
    int32_t m_indexA = 0;
    int32_t m_indexB = 0;
};
