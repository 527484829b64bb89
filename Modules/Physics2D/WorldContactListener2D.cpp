/*
 * Forwards the world's four contact callbacks to the PhysicsContacts2D given at construction,
 * turning the pointers into references and dropping the old manifold that PreSolve receives.
 */
#include "Modules/Physics2D/WorldContactListener2D.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"

void WorldContactListener2D::BeginContact(r2Contact* contact)
{
    m_Contacts.BeginContact(*contact);
}

void WorldContactListener2D::EndContact(r2Contact* contact)
{
    m_Contacts.EndContact(*contact);
}

void WorldContactListener2D::PreSolve(r2Contact* contact, const r2Manifold*)
{
    m_Contacts.PreSolve(*contact);
}

void WorldContactListener2D::PostSolve(r2Contact* contact, const r2ContactImpulse* impulse)
{
    m_Contacts.PostSolve(*contact, *impulse);
}
