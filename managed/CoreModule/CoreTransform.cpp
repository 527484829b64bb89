// QuarnEngine.Transform with its child enumerator, and Space.
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibCollections.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Math/MathConstants.h"

using namespace QuarnEngine;

namespace
{
const char kRectTransformParentWarning[] =
    "The parent property keeps a RectTransform's world position, rotation and scale; SetParent with "
    "worldPositionStays false keeps its local values instead, which UI layouts usually want.";

// Runs an extern that hands its value back through a reference. No value is assigned to `result`
// beforehand, so the extern is relied on to fill it completely.
template <class Value>
Value GetValue(Transform* self, const KavexInternalCallSite<void(Transform*, Value&)>& site)
{
    Value result;
    site(self, result);
    return result;
}

// Like GetValue, with a vector going in as well. `input` is a copy, so the reference given to the
// extern never points at the caller's own vector.
template <class Value>
Value Convert(Transform* self, const KavexInternalCallSite<void(Transform*, Vector3&, Value&)>& site, Vector3 input)
{
    Value result;
    site(self, input, result);
    return result;
}

using Vector3Getter = KavexInternalCallSite<void(Transform*, Vector3&)>;
using QuaternionGetter = KavexInternalCallSite<void(Transform*, Quaternion&)>;
using MatrixGetter = KavexInternalCallSite<void(Transform*, Matrix4x4&)>;
using Vector3Converter = KavexInternalCallSite<void(Transform*, Vector3&, Vector3&)>;

// Adds functions but no fields, so it fits the TransformEnumerator objects that GetEnumerator
// allocates. Its methods are registered on that class at the end of the file.
struct TransformEnumeratorMembers : TransformEnumerator
{
    // Turns a missing transform into a script exception before it can be used as an object in an
    // engine call.
    Transform* Outer()
    {
        if (!outer)
            CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
        return outer;
    }
    // Steps first and compares afterwards. With two children the index goes -1, 0, 1, 2 and the
    // results are true, true, false. Further calls keep raising the index and return false while
    // the count stays the same.
    bool MoveNext()
    {
        // The count is asked for at every step, so children added or removed during a walk change
        // where it ends.
        const int32_t count = Api(Outer())->get_childCount();
        return ++currentIndex < count;
    }
    // Looks the child up by index on each read and keeps no copy. The index names a child only
    // after a MoveNext that returned true.
    KavexObject* get_Current() { return Api(Outer())->GetChild(currentIndex); }
    void Reset() { currentIndex = -1; }
};
} // namespace

// The pattern of the plain accessors below: a static call site built on first use, naming the
// extern and its parameter count without the object. The 1 is the reference through which the
// result comes back.
Vector3 TransformApi::get_position()
{
    static const Vector3Getter site(&gKavexClassSlot<Transform>, "get_position_Injected", 1);
    return GetValue(this, site);
}

// Vector3Getter names only a signature, one Vector3 by reference, which setters share. Here the
// reference carries the value in, and it points at this function's own copy.
void TransformApi::set_position(Vector3 value)
{
    static const Vector3Getter site(&gKavexClassSlot<Transform>, "set_position_Injected", 1);
    site(this, value);
}

Vector3 TransformApi::get_localPosition()
{
    static const Vector3Getter site(&gKavexClassSlot<Transform>, "get_localPosition_Injected", 1);
    return GetValue(this, site);
}

void TransformApi::set_localPosition(Vector3 value)
{
    static const Vector3Getter site(&gKavexClassSlot<Transform>, "set_localPosition_Injected", 1);
    site(this, value);
}

// The angles are turned into a quaternion and stored as the local rotation; the angles themselves
// are not kept.
void TransformApi::set_localEulerAngles(Vector3 degrees)
{
    set_localRotation(Quaternion::Euler(degrees));
}

// Turns the constant right vector by the world rotation, so position and scale play no part in the
// result.
Vector3 TransformApi::get_right()
{
    return get_rotation() * Vector3::get_right();
}

// Built like get_right, from the constant forward vector; each call reads the rotation from the
// engine again.
Vector3 TransformApi::get_forward()
{
    return get_rotation() * Vector3::get_forward();
}

Quaternion TransformApi::get_rotation()
{
    static const QuaternionGetter site(&gKavexClassSlot<Transform>, "get_rotation_Injected", 1);
    return GetValue(this, site);
}

void TransformApi::set_rotation(Quaternion value)
{
    static const QuaternionGetter site(&gKavexClassSlot<Transform>, "set_rotation_Injected", 1);
    site(this, value);
}

Quaternion TransformApi::get_localRotation()
{
    static const QuaternionGetter site(&gKavexClassSlot<Transform>, "get_localRotation_Injected", 1);
    return GetValue(this, site);
}

void TransformApi::set_localRotation(Quaternion value)
{
    static const QuaternionGetter site(&gKavexClassSlot<Transform>, "set_localRotation_Injected", 1);
    site(this, value);
}

Vector3 TransformApi::get_localScale()
{
    static const Vector3Getter site(&gKavexClassSlot<Transform>, "get_localScale_Injected", 1);
    return GetValue(this, site);
}

void TransformApi::set_localScale(Vector3 value)
{
    static const Vector3Getter site(&gKavexClassSlot<Transform>, "set_localScale_Injected", 1);
    site(this, value);
}

// The extern is called GetParent, unlike this member, and the site must use the extern's name.
Transform* TransformApi::get_parent()
{
    static const KavexInternalCallSite<Transform*(Transform*)> site(&gKavexClassSlot<Transform>, "GetParent", 0);
    return site(this);
}

// Warns for a RectTransform but carries out the change all the same, keeping world values. The
// class is compared exactly, so an object of a class derived from RectTransform would not warn.
void TransformApi::set_parent(Transform* parent)
{
    // Rectangle transforms usually want their local values kept, which this setter does not do.
    if (KavexObjectGetClass(this) == gKavexClassSlot<RectTransform>)
        DebugLogWarning(KavexStringNew(kRectTransformParentWarning), this);
    SetParent(parent, true);
}

// Leaving out the flag means true: the world position, rotation and scale are kept, as with the
// parent property.
void TransformApi::SetParent(Transform* parent)
{
    SetParent(parent, true);
}

// The setter and the one-argument form both end in this engine call. The parameter count of 2
// tells the extern apart from the one-argument SetParent registered under the same name.
void TransformApi::SetParent(Transform* parent, bool worldPositionStays)
{
    static const KavexInternalCallSite<void(Transform*, Transform*, bool)> site(&gKavexClassSlot<Transform>, "SetParent", 2);
    site(this, parent, worldPositionStays);
}

Matrix4x4 TransformApi::get_worldToLocalMatrix()
{
    static const MatrixGetter site(&gKavexClassSlot<Transform>, "get_worldToLocalMatrix_Injected", 1);
    return GetValue(this, site);
}

Matrix4x4 TransformApi::get_localToWorldMatrix()
{
    static const MatrixGetter site(&gKavexClassSlot<Transform>, "get_localToWorldMatrix_Injected", 1);
    return GetValue(this, site);
}

// Adds the translation to the world position, turning it from the transform's own axes into world
// axes first unless World was asked for. In World, (1, 2, 3) moved by (0, 0, 5) ends at (1, 2, 8).
void TransformApi::Translate(Vector3 translation, int32_t relativeTo)
{
    const Vector3 p = get_position();
    // Every value but World moves along the transform's own axes.
    const Vector3 d = relativeTo != kSpaceWorld ? TransformDirection(translation) : translation;
    set_position(p + d);
}

// Without a space the movement follows the transform's own axes.
void TransformApi::Translate(Vector3 translation)
{
    Translate(translation, kSpaceSelf);
}

// Turns by Euler angles in degrees, about the transform's own axes for Self and the world axes
// otherwise. A number that names no space, such as 7, acts as World here but as Self in Translate.
void TransformApi::Rotate(Vector3 eulers, int32_t relativeTo)
{
    const Quaternion e = Quaternion::Euler(eulers);
    if (relativeTo == kSpaceSelf)
    {
        // The new turn stands on the right of the product, which applies it in the transform's own
        // axes. Swapping the factors would turn about the parent's axes instead.
        set_localRotation(get_localRotation() * e);
        return;
    }
    // Every value but Self turns in world space; the world rotation is read once per use.
    const Quaternion r = get_rotation();
    // The leading r and the inverse cancel, leaving e * r: the new turn is applied after the
    // existing rotation and so about the world axes.
    set_rotation(r * (Quaternion::Inverse(get_rotation()) * e * get_rotation()));
}

void TransformApi::Rotate(Vector3 eulers)
{
    Rotate(eulers, kSpaceSelf);
}

// Moves the transform along a circle about `point`, then turns the transform itself by the same
// angle. For position (3, 0, 0), point (1, 0, 0), the y axis and 180 degrees, the offset (2, 0, 0)
// becomes (-2, 0, 0) and the position (-1, 0, 0).
void TransformApi::RotateAround(Vector3 point, Vector3 axis, float angle)
{
    const Vector3 p = get_position();
    // The point is subtracted before the turn and added back after it; turning p directly would
    // circle the world origin.
    set_position(point + Quaternion::AngleAxis(angle, axis) * (p - point));
    static const KavexInternalCallSite<void(Transform*, Vector3&, float)> site(&gKavexClassSlot<Transform>,
                                                                             "RotateAroundInternal_Injected", 2);
    // AngleAxis above takes degrees, while this extern is given radians: 180 becomes about 3.1416.
    site(this, axis, angle * kDegreesToRadians);
}

// Translate uses this to turn a movement into world axes. The 2 counts the input and the output
// reference.
Vector3 TransformApi::TransformDirection(Vector3 direction)
{
    static const Vector3Converter site(&gKavexClassSlot<Transform>, "TransformDirection_Injected", 2);
    return Convert(this, site, direction);
}

Vector3 TransformApi::TransformPoint(Vector3 point)
{
    static const Vector3Converter site(&gKavexClassSlot<Transform>, "TransformPoint_Injected", 2);
    return Convert(this, site, point);
}

Vector3 TransformApi::InverseTransformPoint(Vector3 point)
{
    static const Vector3Converter site(&gKavexClassSlot<Transform>, "InverseTransformPoint_Injected", 2);
    return Convert(this, site, point);
}

// The enumerator calls this on every MoveNext, so a walk over n children asks n + 1 times.
int32_t TransformApi::get_childCount()
{
    static const KavexInternalCallSite<int32_t(Transform*)> site(&gKavexClassSlot<Transform>, "get_childCount", 0);
    return site(this);
}

void TransformApi::SetAsFirstSibling()
{
    static const KavexInternalCallSite<void(Transform*)> site(&gKavexClassSlot<Transform>, "SetAsFirstSibling", 0);
    site(this);
}

bool TransformApi::IsChildOf(Transform* parent)
{
    static const KavexInternalCallSite<bool(Transform*, Transform*)> site(&gKavexClassSlot<Transform>, "IsChildOf", 1);
    return site(this, parent);
}

// Makes a new enumerator on each call, so separate walks over one transform do not share an index.
TransformEnumerator* TransformApi::GetEnumerator()
{
    auto* enumerator = static_cast<TransformEnumerator*>(KavexObjectNew(gKavexClassSlot<TransformEnumerator>));
    // The reference is stored through the write barrier so that the collector learns of it; a
    // plain assignment could go unnoticed while a collection is under way.
    KavexGCWriteBarrier(&enumerator->outer, static_cast<Transform*>(this));
    // MoveNext raises the index before using it, so starting at 0 would skip the first child.
    enumerator->currentIndex = -1;
    return enumerator;
}

// The index is passed on as given, with no range test on this side.
Transform* TransformApi::GetChild(int32_t index)
{
    static const KavexInternalCallSite<Transform*(Transform*, int32_t)> site(&gKavexClassSlot<Transform>, "GetChild", 1);
    return site(this, index);
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Transform", Transform, Component)
    using Api = TransformApi;
    // These signatures leave out the Transform* that the call sites list first, because an
    // instance extern receives its object implicitly. Names and parameter counts must agree with
    // the sites above.
    kx.InternalCall<void(Vector3&)>("get_position_Injected");
    kx.InternalCall<void(Vector3&)>("set_position_Injected");
    kx.InternalCall<void(Vector3&)>("get_localPosition_Injected");
    kx.InternalCall<void(Vector3&)>("set_localPosition_Injected");
    kx.InternalCall<void(Quaternion&)>("get_rotation_Injected");
    kx.InternalCall<void(Quaternion&)>("set_rotation_Injected");
    kx.InternalCall<void(Quaternion&)>("get_localRotation_Injected");
    kx.InternalCall<void(Quaternion&)>("set_localRotation_Injected");
    kx.InternalCall<void(Vector3&)>("get_localScale_Injected");
    kx.InternalCall<void(Vector3&)>("set_localScale_Injected");
    kx.InternalCall<Transform*()>("GetParent");
    kx.InternalCall<void(Transform*, bool)>("SetParent");
    kx.InternalCall<void(Matrix4x4&)>("get_worldToLocalMatrix_Injected");
    kx.InternalCall<void(Matrix4x4&)>("get_localToWorldMatrix_Injected");
    kx.InternalCall<void(Vector3&, float)>("RotateAroundInternal_Injected");
    kx.InternalCall<void(Vector3&, Vector3&)>("TransformDirection_Injected");
    kx.InternalCall<void(Vector3&, Vector3&)>("TransformPoint_Injected");
    kx.InternalCall<void(Vector3&, Vector3&)>("InverseTransformPoint_Injected");
    kx.InternalCall<int32_t()>("get_childCount");
    kx.InternalCall<void()>("SetAsFirstSibling");
    kx.InternalCall<bool(Transform*)>("IsChildOf");
    kx.InternalCall<Transform*(int32_t)>("GetChild");
    // The composed members and wrappers follow. get_childCount, SetAsFirstSibling, IsChildOf and
    // GetChild are absent here because their externs are already registered under those names.
    kx.Method<&Api::get_position>("get_position");
    kx.Method<&Api::set_position>("set_position");
    kx.Method<&Api::get_localPosition>("get_localPosition");
    kx.Method<&Api::set_localPosition>("set_localPosition");
    kx.Method<&Api::set_localEulerAngles>("set_localEulerAngles");
    kx.Method<&Api::get_right>("get_right");
    kx.Method<&Api::get_forward>("get_forward");
    kx.Method<&Api::get_rotation>("get_rotation");
    kx.Method<&Api::set_rotation>("set_rotation");
    kx.Method<&Api::get_localRotation>("get_localRotation");
    kx.Method<&Api::set_localRotation>("set_localRotation");
    kx.Method<&Api::get_localScale>("get_localScale");
    kx.Method<&Api::set_localScale>("set_localScale");
    kx.Method<&Api::get_parent>("get_parent");
    kx.Method<&Api::set_parent>("set_parent");
    // The cast picks the one-argument overload, as the bare name would be ambiguous. The
    // two-argument SetParent is the internal call registered above.
    kx.Method<static_cast<void (Api::*)(Transform*)>(&Api::SetParent)>("SetParent");
    kx.Method<&Api::get_worldToLocalMatrix>("get_worldToLocalMatrix");
    kx.Method<&Api::get_localToWorldMatrix>("get_localToWorldMatrix");
    // Translate and Rotate each register two overloads under one name, so each entry needs a cast
    // to select its function.
    kx.Method<static_cast<void (Api::*)(Vector3, int32_t)>(&Api::Translate)>("Translate");
    kx.Method<static_cast<void (Api::*)(Vector3)>(&Api::Translate)>("Translate");
    kx.Method<static_cast<void (Api::*)(Vector3, int32_t)>(&Api::Rotate)>("Rotate");
    kx.Method<static_cast<void (Api::*)(Vector3)>(&Api::Rotate)>("Rotate");
    kx.Method<&Api::RotateAround>("RotateAround");
    kx.Method<&Api::TransformDirection>("TransformDirection");
    kx.Method<&Api::TransformPoint>("TransformPoint");
    kx.Method<&Api::InverseTransformPoint>("InverseTransformPoint");
    kx.Method<&Api::GetEnumerator>("GetEnumerator");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Enumerator", TransformEnumerator, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.NestedIn<Transform>();
    kx.Implements<System::Collections::IEnumerator>();
    kx.Field("outer", &Self::outer, kKavexFieldPrivate);
    kx.Field("currentIndex", &Self::currentIndex, kKavexFieldPrivate);
    // The three members are virtual so that a walk through IEnumerator reaches them.
    kx.Method<&TransformEnumeratorMembers::MoveNext>("MoveNext", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&TransformEnumeratorMembers::get_Current>("get_Current", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&TransformEnumeratorMembers::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Space", ScriptSpace, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()
