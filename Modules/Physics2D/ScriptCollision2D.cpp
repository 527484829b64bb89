/*
 * Turns a native contact report into the managed Collision2D object a script receives. The two
 * sides are put in the receiver's view, the points of the entries are flattened into one contact
 * array, and the fields are then written straight into the object at offsets looked up by name.
 * The layout is resolved on first use and kept until Release. With reuse, the object and its array
 * are kept too and overwritten by the next report, so a script that holds on to them sees them
 * change; without it, both are new.
 */
#include "Modules/Physics2D/ScriptCollision2D.h"
#include <algorithm>
#include <cstring>
#include <utility>
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/ContactReport2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char kScriptCollision2DFile[] = "Modules/Physics2D/ScriptCollision2D";
const char kPhysics2DImage[] = "QuarnEngine.Physics2DModule.dll";

// Scripts get ids instead of references, and 0 stands for no object, such as a collider without a
// rigid body.
int32_t InstanceIDOf2D(const Object* object)
{
    return object ? object->GetInstanceID() : 0;
}

// The four ids as the script sees them: its collider is the one that is not receiving.
struct ScriptSides2D
{
    // Seen from the receiver, the plain names are the other party and the names with "other" are
    // the receiver's own.
    int32_t collider, otherCollider, rigidbody, otherRigidbody;
    // The receiver is the report's second collider: everything turns round.
    bool turned;
};

ScriptSides2D SidesOf2D(const ContactReport2D& report)
{
    const int32_t first = InstanceIDOf2D(report.collider), second = InstanceIDOf2D(report.otherCollider);
    const int32_t firstBody = InstanceIDOf2D(report.rigidbody), secondBody = InstanceIDOf2D(report.otherRigidbody);
    // With collider 10 and otherCollider 20 in the report, a receiver of 20 gives collider 10,
    // otherCollider 20 and turned; otherwise the result is collider 20, otherCollider 10 and not
    // turned. The bodies follow their colliders.
    if (report.receiver == report.otherCollider)
        return ScriptSides2D{first, second, firstBody, secondBody, true};
    return ScriptSides2D{second, first, secondBody, firstBody, false};
}

// Keeps the loop over the points within the entry's maximum, whatever count it carries; a negative
// count gives no points.
int32_t PointCountOf2D(const ContactReportEntry2D& entry)
{
    return std::clamp(entry.pointCount, 0, ContactReportEntry2D::kMaximumPoints);
}

int32_t EntryCountOf2D(const ContactReport2D& report)
{
    return std::clamp(report.entryCount, 0, ContactReport2D::kMaximumEntries);
}

// Every entry's points in entry order.
void FlattenPoints2D(const ContactReport2D& report, const ScriptSides2D& sides, dynamic_array<ScriptingContactPoint2D>& points)
{
    // Only directions depend on the side: a normal of (0, 1) becomes (0, -1) when turned, while
    // position, separation and impulses are copied unchanged.
    const float sign = sides.turned ? -1.0f : 1.0f;
    for (int32_t e = 0; e < EntryCountOf2D(report); ++e)
    {
        const ContactReportEntry2D& entry = report.entries[e];
        for (int32_t p = 0; p < PointCountOf2D(entry); ++p)
        {
            // The reference holds only until the next emplace_back, which may move the storage.
            ScriptingContactPoint2D& point = points.emplace_back();
            point.point = entry.points[p];
            point.normal = entry.normal * sign;
            point.relativeVelocity = entry.relativeVelocities[p] * sign;
            point.separation = entry.separations[p];
            point.normalImpulse = entry.normalImpulses[p];
            point.tangentImpulse = entry.tangentImpulses[p];
            point.collider = sides.collider;
            point.otherCollider = sides.otherCollider;
            point.rigidbody = sides.rigidbody;
            point.otherRigidbody = sides.otherRigidbody;
            point.enabled = entry.enabled;
        }
    }
}

// T decides how many bytes are written, so it must match the managed field's size; a wider type
// would overwrite the neighbouring field. The garbage collector isn't told of the write, so
// references go through WriteReference2D.
template <class T>
void WriteField2D(ScriptingObjectPtr object, int32_t offset, const T& value)
{
    memcpy(reinterpret_cast<char*>(object) + offset, &value, sizeof(T));
}

// The barrier lets the garbage collector see the new reference; a bare pointer store could leave
// the array unnoticed. A null value clears the field.
void WriteReference2D(ScriptingObjectPtr object, int32_t offset, ScriptingArrayPtr value)
{
    Scripting::GCWriteBarrier(reinterpret_cast<char*>(object) + offset, reinterpret_cast<ScriptingObjectPtr>(value));
}

// The offset is left untouched when the class has no such field.
bool FieldOffset2D(ScriptingClassPtr klass, const char* name, int32_t& offset)
{
    ScriptingFieldPtr field = Scripting::GetFieldFromName(klass, name);
    if (!field)
        return false;
    offset = Scripting::GetFieldOffset(field);
    return true;
}
} // namespace

bool ScriptCollisionCache2D::ResolveLayout()
{
    // A failed attempt is remembered as well: later calls return false at once, without a new
    // lookup or log entry, until Release.
    if (m_LayoutResolved)
        return m_Layout.collisionClass != nullptr;
    m_LayoutResolved = true;
    // Filled locally and stored only when everything matched, so a class pointer in m_Layout
    // vouches for the offsets beside it.
    Layout layout;
    layout.collisionClass = CommonScriptingClasses::GetClassOrError(kPhysics2DImage, "QuarnEngine", "Collision2D");
    layout.contactClass = CommonScriptingClasses::GetClassOrError(kPhysics2DImage, "QuarnEngine", "ContactPoint2D");
    if (!layout.collisionClass || !layout.contactClass)
        return false;
    const std::pair<const char*, int32_t*> fields[] = {
        {"m_Collider", &layout.collider},
        {"m_OtherCollider", &layout.otherCollider},
        {"m_Rigidbody", &layout.rigidbody},
        {"m_OtherRigidbody", &layout.otherRigidbody},
        {"m_RelativeVelocity", &layout.relativeVelocity},
        {"m_Enabled", &layout.enabled},
        {"m_ContactCount", &layout.contactCount},
        {"m_ReusedContacts", &layout.reusedContacts},
        {"m_LegacyContacts", &layout.legacyContacts},
    };
    // One missing field is enough to fail, and the names after it are no longer looked up.
    // Renaming a field in the managed class therefore stops collisions from being created.
    bool complete = true;
    for (const auto& [name, offset] : fields)
        complete = complete && FieldOffset2D(layout.collisionClass, name, *offset);
    // The points are copied into the array as they are stored natively.
    if (!complete || Scripting::GetClassArrayElementSize(layout.contactClass) != static_cast<int32_t>(sizeof(ScriptingContactPoint2D)))
    {
        SubmitLogEntry(MakeLogEntry("The managed Collision2D or ContactPoint2D does not have the layout 2D physics fills.", kLogModeError,
                                    kScriptCollision2DFile, __LINE__));
        return false;
    }
    m_Layout = layout;
    return true;
}

ScriptingArrayPtr ScriptCollisionCache2D::KeptContactArray(uint32_t count)
{
    // A kept array may be longer than needed. With a minimum of 8, a first report of 3 points
    // makes 8 elements, a later one of 10 replaces them with exactly 10, and one of 4 then keeps
    // those 10.
    auto array = reinterpret_cast<ScriptingArrayPtr>(m_Contacts.Resolve());
    if (array && Scripting::GetScriptingArrayLength(array) >= count)
        return array;
    // The first array is made with room to spare; one that turned out too short is replaced by one just long enough.
    const uint32_t length = array ? count : std::max(count, static_cast<uint32_t>(std::max(m_MinimumContactArrayLength, 0)));
    m_Contacts.ReleaseAndClear();
    array = Scripting::NewScriptingArray(m_Layout.contactClass, sizeof(ScriptingContactPoint2D), length);
    // The strong handle keeps the array alive between reports, when no script may be holding it.
    m_Contacts.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(array));
    return array;
}

ScriptingObjectPtr ScriptCollisionCache2D::CreateCollision(const ContactReport2D& report, bool reuse)
{
    if (!ResolveLayout())
        return nullptr;
    const ScriptSides2D sides = SidesOf2D(report);
    dynamic_array<ScriptingContactPoint2D> points(kMemTempAlloc);
    FlattenPoints2D(report, sides, points);
    const uint32_t count = static_cast<uint32_t>(points.size());

    // A new array is exactly as long as the number of points, even 0; a kept one may have older
    // points behind the current ones.
    ScriptingArrayPtr contacts = reuse ? KeptContactArray(count)
                                       : Scripting::NewScriptingArray(m_Layout.contactClass, sizeof(ScriptingContactPoint2D), count);
    if (!contacts)
        return nullptr;
    if (count != 0)
        memcpy(Scripting::GetScriptingArrayStart<ScriptingContactPoint2D>(contacts), points.data(), count * sizeof(ScriptingContactPoint2D));
    // Null on the first reuse and after Release, so a new object is made and, with reuse, kept for
    // the next report.
    ScriptingObjectPtr collision = reuse ? m_Collision.Resolve() : nullptr;
    if (!collision)
    {
        collision = Scripting::NewObject(m_Layout.collisionClass);
        if (!collision)
            return nullptr;
        if (reuse)
            m_Collision.AcquireStrong(collision);
    }

    // The collision has one relative velocity, taken from the first point of the first entry and
    // turned like the points: (3, 0) becomes (-3, 0). Without entries it is zero.
    const Vector2f relativeVelocity = EntryCountOf2D(report) > 0 ? report.entries[0].relativeVelocities[0] * (sides.turned ? -1.0f : 1.0f)
                                                                  : Vector2f(0.0f, 0.0f);
    WriteField2D(collision, m_Layout.collider, sides.collider);
    WriteField2D(collision, m_Layout.otherCollider, sides.otherCollider);
    WriteField2D(collision, m_Layout.rigidbody, sides.rigidbody);
    WriteField2D(collision, m_Layout.otherRigidbody, sides.otherRigidbody);
    WriteField2D(collision, m_Layout.relativeVelocity, relativeVelocity);
    WriteField2D(collision, m_Layout.enabled, static_cast<int32_t>(report.enabled));
    // With a kept array this is what tells current points from leftovers, as the array's own
    // length may be larger.
    WriteField2D(collision, m_Layout.contactCount, static_cast<int32_t>(count));
    // One of the two fields gets the array and the other is set to null, so the object shows which
    // kind of array it carries.
    WriteReference2D(collision, m_Layout.reusedContacts, reuse ? contacts : nullptr);
    WriteReference2D(collision, m_Layout.legacyContacts, reuse ? nullptr : contacts);
    return collision;
}

// Drops the handles, so the garbage collector may take the kept object and array, and forgets the
// layout. The next collision looks up classes and offsets afresh, which also gives a failed lookup
// another try.
void ScriptCollisionCache2D::Release()
{
    m_Collision.ReleaseAndClear();
    m_Contacts.ReleaseAndClear();
    m_Layout = Layout();
    m_LayoutResolved = false;
}
