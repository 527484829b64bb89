#pragma once
// The interfaces a world calls back through: its queries, its contact filter
// and its contact listener.
#include "External/Rigid2D/Rigid2D/Common/r2Math.h"

struct r2Fixture;
class r2Contact;
struct r2Manifold;

class r2QueryCallback
{
public:
    virtual ~r2QueryCallback() = default;
    // False stops the query.
    virtual bool ReportFixture(r2Fixture* fixture) = 0;
};

class r2QueryProxyCallback
{
public:
    virtual ~r2QueryProxyCallback() = default;
    // False stops the query.
    virtual bool ReportProxy(r2FixtureProxy* proxy) = 0;
};

class r2RayCastCallback
{
public:
    virtual ~r2RayCastCallback() = default;
    // 0 ends the cast, a fraction clips it there, a negative value ignores
    // this fixture and goes on.
    virtual float ReportFixture(r2Fixture* fixture, const r2Vec2& point, const r2Vec2& normal, float fraction) = 0;
};

// Whether two fixtures may touch; the 2D physics module installs its own.
class r2ContactFilter
{
public:
    virtual ~r2ContactFilter() = default;
    virtual bool ShouldCollide(r2Fixture* fixtureA, r2Fixture* fixtureB);
    // The form job workers call, several at once. A filter whose
    // ShouldCollide logs, writes or reaches scripts overrides it with one
    // that only reads.
    virtual bool ShouldCollideOnWorker(r2Fixture* fixtureA, r2Fixture* fixtureB)
    {
        return ShouldCollide(fixtureA, fixtureB);
    }
};

// The impulses the solver applied at a contact's points.
struct r2ContactImpulse
{
    float normalImpulses[r2::kMaxManifoldPoints] = {};
    float tangentImpulses[r2::kMaxManifoldPoints] = {};
    int32_t count = 0;
};

// Contact events; the 2D physics module installs its own.
class r2ContactListener
{
public:
    virtual ~r2ContactListener() = default;
    virtual void BeginContact(r2Contact*) {}
    virtual void EndContact(r2Contact*) {}
    virtual void PreSolve(r2Contact*, const r2Manifold*) {}
    virtual void PostSolve(r2Contact*, const r2ContactImpulse*) {}
};
