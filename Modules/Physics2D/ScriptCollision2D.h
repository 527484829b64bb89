#pragma once
// The script-side argument of the 2D collision messages: a managed
// Collision2D and its ContactPoint2D array made from a contact report as the
// receiving collider sees it (the script's collider is the other one; normals
// and relative velocities turned to point its way). Under the settings'
// reuse of collision callbacks one Collision2D and one contact array are
// kept, held strongly, and refilled for every message; they go before the
// scripting domain unloads.
#include <cstdint>
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct ContactReport2D;

// One managed ContactPoint2D as the runtime stores it in an array.
struct ScriptingContactPoint2D
{
    Vector2f point;
    Vector2f normal;
    Vector2f relativeVelocity;
    float separation;
    float normalImpulse;
    float tangentImpulse;
    int32_t collider;
    int32_t otherCollider;
    int32_t rigidbody;
    int32_t otherRigidbody;
    int32_t enabled;
};
static_assert(sizeof(ScriptingContactPoint2D) == 56, "the managed ContactPoint2D's layout");

class ScriptCollisionCache2D
{
public:
    static constexpr int32_t kDefaultMinimumContactArrayLength = 128;

    ScriptCollisionCache2D() = default;
    ~ScriptCollisionCache2D() { Release(); }
    ScriptCollisionCache2D(const ScriptCollisionCache2D&) = delete;
    ScriptCollisionCache2D& operator=(const ScriptCollisionCache2D&) = delete;

    // Null (after an error) when the managed classes are missing.
    ScriptingObjectPtr CreateCollision(const ContactReport2D& report, bool reuse);
    // Drops the kept objects and what was looked up in the domain.
    void Release();

    // A kept contact array starts with room for this many points.
    int32_t GetMinimumContactArrayLength() const { return m_MinimumContactArrayLength; }
    void SetMinimumContactArrayLength(int32_t length) { m_MinimumContactArrayLength = length; }

private:
    // The Collision2D fields the argument fills, by offset into the object.
    struct Layout
    {
        ScriptingClassPtr collisionClass = nullptr;
        ScriptingClassPtr contactClass = nullptr;
        int32_t collider = 0, otherCollider = 0, rigidbody = 0, otherRigidbody = 0;
        int32_t relativeVelocity = 0, enabled = 0, contactCount = 0, reusedContacts = 0, legacyContacts = 0;
    };
    bool ResolveLayout();
    ScriptingArrayPtr KeptContactArray(uint32_t count);

    Layout m_Layout;
    bool m_LayoutResolved = false;
    int32_t m_MinimumContactArrayLength = kDefaultMinimumContactArrayLength;
    ScriptingGCHandle m_Collision;
    ScriptingGCHandle m_Contacts;
};
