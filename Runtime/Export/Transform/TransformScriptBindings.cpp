/*
 * Connects managed transform calls to the native Transform: the bindings unwrap the managed
 * reference, call the engine method and copy a value out through the result reference or return a
 * wrapper. Position, rotation, scale and matrix calls are plain forwards. The hierarchy calls take
 * more care, since they handle a second object that may be dead, or a child index that may be out
 * of range. Nothing is stored here; all state lives in the native transform.
 */
#include "Runtime/Export/Transform/TransformScriptBindings.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The one place where self is unwrapped, so the null and destroyed checks are the same for the
// whole file. The reference is used within a single call and should not be kept, as the native
// object can be destroyed later.
Transform& BoundTransformOf(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Transform>(self).GetReference();
}
} // namespace

void TransformScriptBindings::get_position_Injected(ScriptingObjectPtr self, Vector3f& result)
{
    result = BoundTransformOf(self).GetPosition();
}

void TransformScriptBindings::set_position_Injected(ScriptingObjectPtr self, const Vector3f& value)
{
    BoundTransformOf(self).SetPosition(value);
}

void TransformScriptBindings::get_localPosition_Injected(ScriptingObjectPtr self, Vector3f& result)
{
    result = BoundTransformOf(self).GetLocalPosition();
}

void TransformScriptBindings::set_localPosition_Injected(ScriptingObjectPtr self, const Vector3f& value)
{
    BoundTransformOf(self).SetLocalPosition(value);
}

void TransformScriptBindings::get_rotation_Injected(ScriptingObjectPtr self, Quaternionf& result)
{
    result = BoundTransformOf(self).GetRotation();
}

void TransformScriptBindings::set_rotation_Injected(ScriptingObjectPtr self, const Quaternionf& value)
{
    BoundTransformOf(self).SetRotation(value);
}

void TransformScriptBindings::get_localRotation_Injected(ScriptingObjectPtr self, Quaternionf& result)
{
    result = BoundTransformOf(self).GetLocalRotation();
}

void TransformScriptBindings::set_localRotation_Injected(ScriptingObjectPtr self, const Quaternionf& value)
{
    BoundTransformOf(self).SetLocalRotation(value);
}

void TransformScriptBindings::get_localScale_Injected(ScriptingObjectPtr self, Vector3f& result)
{
    result = BoundTransformOf(self).GetLocalScale();
}

void TransformScriptBindings::set_localScale_Injected(ScriptingObjectPtr self, const Vector3f& value)
{
    BoundTransformOf(self).SetLocalScale(value);
}

void TransformScriptBindings::get_worldToLocalMatrix_Injected(ScriptingObjectPtr self, Matrix4x4f& result)
{
    result = BoundTransformOf(self).GetWorldToLocalMatrix();
}

void TransformScriptBindings::get_localToWorldMatrix_Injected(ScriptingObjectPtr self, Matrix4x4f& result)
{
    result = BoundTransformOf(self).GetLocalToWorldMatrix();
}

void TransformScriptBindings::RotateAroundInternal_Injected(ScriptingObjectPtr self, const Vector3f& axis, float angle)
{
    // The angle goes on unconverted, so a caller holding degrees must convert first: 90 degrees is
    // passed as about 1.5708.
    BoundTransformOf(self).RotateAroundInternal(axis, angle);
}

void TransformScriptBindings::TransformDirection_Injected(ScriptingObjectPtr self, const Vector3f& direction, Vector3f& result)
{
    result = BoundTransformOf(self).TransformDirection(direction);
}

void TransformScriptBindings::TransformPoint_Injected(ScriptingObjectPtr self, const Vector3f& point, Vector3f& result)
{
    result = BoundTransformOf(self).TransformPoint(point);
}

void TransformScriptBindings::InverseTransformPoint_Injected(ScriptingObjectPtr self, const Vector3f& point, Vector3f& result)
{
    result = BoundTransformOf(self).InverseTransformPoint(point);
}

ScriptingObjectPtr TransformScriptBindings::GetParent(ScriptingObjectPtr self)
{
    // At a root the native parent is null, and that null is handed to the wrapper lookup.
    return Scripting::ScriptingWrapperFor(BoundTransformOf(self).GetParent());
}

void TransformScriptBindings::SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    // Self is resolved before the parent, so a dead self raises even when the parent is dead too.
    Transform& transform = BoundTransformOf(self);
    // A parent whose native transform is gone reads as null: the transform becomes a root.
    Transform* newParent = ScriptingObjectOfType<Transform>(parent).GetPtr();
    transform.SetParent(newParent, worldPositionStays ? Transform::kWorldPositionStays : Transform::kLocalPositionStays);
}

int32_t TransformScriptBindings::get_childCount(ScriptingObjectPtr self)
{
    return BoundTransformOf(self).GetChildrenCount();
}

void TransformScriptBindings::SetAsFirstSibling(ScriptingObjectPtr self)
{
    // Index 0 is the front of the parent's child list.
    BoundTransformOf(self).SetSiblingIndex(0);
}

bool TransformScriptBindings::IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& transform = BoundTransformOf(self);
    Transform* ancestor = ScriptingObjectOfType<Transform>(parent).GetPtr();
    // Must come before the dereference below. Self has already been checked, so when both are dead
    // the exception is the one for self.
    Scripting::CheckArgumentNotNull(ancestor, "parent");
    return transform.IsChildOf(*ancestor);
}

// Layout walks ask for every child of a rect in each pass: the list is read
// in place, and a child's strongly held wrapper is returned without a call.
ScriptingObjectPtr TransformScriptBindings::GetChild(ScriptingObjectPtr self, int32_t index)
{
    // Bound by reference to avoid copying the list, so it holds only while the children stay
    // unchanged; nothing before the element is read alters them.
    const dynamic_array<Transform*>& children = BoundTransformOf(self).GetChildrenInternal();
    // With three children, 0 to 2 pass while 3 and -1 raise. The sign is tested before the cast
    // because -1 would become a huge unsigned value.
    if (index < 0 || static_cast<size_t>(index) >= children.size())
        Scripting::RaiseQuarnException("%s", "Transform child out of bounds");
    Transform* child = children[static_cast<size_t>(index)];
    if (child)
    {
        if (ScriptingObjectPtr cached = child->GetScriptingHandle().GetCachedTarget())
            return cached;
    }
    // Reached for an empty slot, or for a child whose handle has no cached wrapper at the moment.
    return Scripting::ScriptingWrapperFor(child);
}
