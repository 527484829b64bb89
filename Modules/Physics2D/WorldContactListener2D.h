/*
 * Declares an r2ContactListener whose overrides pass the callbacks on without keeping any contact
 * state of their own.
 */
#pragma once
// Hands a scene world's contact events to the scene's contact reports.
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"

class PhysicsContacts2D;

class WorldContactListener2D final : public r2ContactListener
{
public:
    explicit WorldContactListener2D(PhysicsContacts2D& contacts) : m_Contacts(contacts) {}
    void BeginContact(r2Contact* contact) override;
    void EndContact(r2Contact* contact) override;
    void PreSolve(r2Contact* contact, const r2Manifold* oldManifold) override;
    void PostSolve(r2Contact* contact, const r2ContactImpulse* impulse) override;

private:
    // Not owned: the reports object must outlive the listener.
    PhysicsContacts2D& m_Contacts;
};
