#pragma once
// QuarnEngine.Transform and QuarnEngine.RectTransform as script code calls
// them: each member a thin call of its extern, or composed on the script side
// from those calls. Script code reaches a transform's members through
// TransformApi (RectTransformApi), whose layout is the wrapper's.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
// Space.World, Space.Self.
enum ScriptSpace : int32_t
{
    kSpaceWorld = 0,
    kSpaceSelf = 1,
};

struct RectTransform : Transform {};

// Walks the direct children of `outer`; currentIndex is -1 before the first MoveNext.
struct TransformEnumerator : KavexObject
{
    Transform* outer;
    int32_t currentIndex;
};

struct TransformApi : Transform
{
    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    void set_localEulerAngles(Vector3 degrees);
    Vector3 get_right();
    Vector3 get_forward();
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Transform* get_parent();
    void set_parent(Transform* parent);
    void SetParent(Transform* parent);
    void SetParent(Transform* parent, bool worldPositionStays);
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();
    void Translate(Vector3 translation, int32_t relativeTo);
    void Translate(Vector3 translation);
    void Rotate(Vector3 eulers, int32_t relativeTo);
    void Rotate(Vector3 eulers);
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    Vector3 TransformDirection(Vector3 direction);
    Vector3 TransformPoint(Vector3 point);
    Vector3 InverseTransformPoint(Vector3 point);
    int32_t get_childCount();
    void SetAsFirstSibling();
    bool IsChildOf(Transform* parent);
    TransformEnumerator* GetEnumerator();
    Transform* GetChild(int32_t index);
};

inline TransformApi* Api(Transform* transform)
{
    return static_cast<TransformApi*>(transform);
}

struct RectTransformApi : RectTransform
{
    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);
    void set_offsetMin(Vector2 value);
    void set_offsetMax(Vector2 value);
    // A null or short array logs an error and is left as it is.
    void GetLocalCorners(KavexArrayOf<Vector3>* corners);
    void GetWorldCorners(KavexArrayOf<Vector3>* corners);
    // Axis 0 is the width, 1 the height; any other raises IndexOutOfRangeException.
    void SetSizeWithCurrentAnchors(int32_t axis, float size);
    Vector2 GetParentSize();
    // The layout groups' placing of a child on axis 0 or 1 in one engine
    // call: anchors at the parent's top-left corner, the axis's share of the
    // size delta, then the anchored position on the axis from the pivot and
    // scale, each step as the setters and getters make it.
    void PlaceInLayoutAlongAxis(int32_t axis, float pos, float size, float scale);
};

inline RectTransformApi* Api(RectTransform* transform)
{
    return static_cast<RectTransformApi*>(transform);
}
} // namespace QuarnEngine
