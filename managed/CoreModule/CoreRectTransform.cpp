// QuarnEngine.RectTransform with its reapply event, RectTransform.Axis, and
// DrivenPropertiesTracker, which records nothing here.
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
// RectTransform.Axis.
enum RectTransformAxis : int32_t
{
    kAxisHorizontal = 0,
    kAxisVertical = 1,
};
struct ReapplyDrivenProperties : System::MulticastDelegate {};
struct DrivenPropertiesTracker {};
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
using Vector2Site = KavexInternalCallSite<void(RectTransform*, Vector2&)>;

ReapplyDrivenProperties* gReapplyDrivenProperties = nullptr;

const char kLocalCornersError[] = "GetLocalCorners needs an array of at least 4 elements; nothing was written.";
const char kWorldCornersError[] = "GetWorldCorners needs an array of at least 4 elements; nothing was written.";

Vector2 Read(RectTransform* self, const Vector2Site& site)
{
    Vector2 result;
    site(self, result);
    return result;
}

Vector2 OneMinus(Vector2 a) { return Vector2{1.0f - a.x, 1.0f - a.y}; }

// The point transform with the division by w.
Vector3 ProjectPoint(const Matrix4x4& m, const Vector3& p)
{
    const float w = 1.0f / (m.m30 * p.x + m.m31 * p.y + m.m32 * p.z + m.m33);
    return Vector3{(m.m00 * p.x + m.m01 * p.y + m.m02 * p.z + m.m03) * w, (m.m10 * p.x + m.m11 * p.y + m.m12 * p.z + m.m13) * w,
                   (m.m20 * p.x + m.m21 * p.y + m.m22 * p.z + m.m23) * w};
}

bool HoldsCorners(KavexArrayOf<Vector3>* corners)
{
    return corners && corners->Length() >= 4;
}

float& AxisComponent(Vector2& v, int32_t axis)
{
    if (axis == kAxisHorizontal)
        return v.x;
    if (axis == kAxisVertical)
        return v.y;
    CorlibRaise("IndexOutOfRangeException", "Invalid Vector2 index!");
}

bool IsRectTransform(KavexObject* object)
{
    return object && KavexObjectGetClass(object) == gKavexClassSlot<RectTransform>;
}

struct RectTransformStatics : RectTransform
{
    static void add_reapplyDrivenProperties(ReapplyDrivenProperties* handler)
    {
        CorlibEventAdd(reinterpret_cast<System::Delegate**>(&gReapplyDrivenProperties), handler);
    }
    static void remove_reapplyDrivenProperties(ReapplyDrivenProperties* handler)
    {
        CorlibEventRemove(reinterpret_cast<System::Delegate**>(&gReapplyDrivenProperties), handler);
    }
    static void SendReapplyDrivenProperties(RectTransform* driven)
    {
        if (ReapplyDrivenProperties* listeners = __atomic_load_n(&gReapplyDrivenProperties, __ATOMIC_ACQUIRE))
        {
            void* arguments[] = {driven};
            CorlibDelegateInvoke(listeners, arguments);
        }
    }
};

struct ReapplyDrivenPropertiesMembers : ReapplyDrivenProperties
{
    void Invoke(RectTransform* driven)
    {
        void* arguments[] = {driven};
        CorlibDelegateInvoke(this, arguments);
    }
};

struct DrivenPropertiesTrackerMembers : DrivenPropertiesTracker
{
    void Add(Object*, RectTransform*, int32_t) {}
    void Clear() {}
};
} // namespace

Rect RectTransformApi::get_rect()
{
    static const KavexInternalCallSite<void(RectTransform*, Rect&)> site(&gKavexClassSlot<RectTransform>, "get_rect_Injected", 1);
    Rect result;
    site(this, result);
    return result;
}

#define QUARN_RECT_TRANSFORM_VECTOR2(name)                                                                       \
    Vector2 RectTransformApi::get_##name()                                                                       \
    {                                                                                                            \
        static const Vector2Site site(&gKavexClassSlot<RectTransform>, "get_" #name "_Injected", 1);             \
        return Read(this, site);                                                                                 \
    }                                                                                                            \
    void RectTransformApi::set_##name(Vector2 value)                                                             \
    {                                                                                                            \
        static const Vector2Site site(&gKavexClassSlot<RectTransform>, "set_" #name "_Injected", 1);             \
        site(this, value);                                                                                       \
    }
QUARN_RECT_TRANSFORM_VECTOR2(anchorMin)
QUARN_RECT_TRANSFORM_VECTOR2(anchorMax)
QUARN_RECT_TRANSFORM_VECTOR2(anchoredPosition)
QUARN_RECT_TRANSFORM_VECTOR2(sizeDelta)
QUARN_RECT_TRANSFORM_VECTOR2(pivot)
#undef QUARN_RECT_TRANSFORM_VECTOR2

void RectTransformApi::PlaceInLayoutAlongAxis(int32_t axis, float pos, float size, float scale)
{
    static const KavexInternalCallSite<void(RectTransform*, int32_t, float, float, float)> site(
        &gKavexClassSlot<RectTransform>, "PlaceInLayoutAlongAxis", 4);
    site(this, axis, pos, size, scale);
}

void RectTransformApi::set_offsetMin(Vector2 value)
{
    const Vector2 anchored = get_anchoredPosition();
    const Vector2 size = get_sizeDelta();
    const Vector2 pivot = get_pivot();
    const Vector2 offset = value - (anchored - Vector2::Scale(size, pivot));
    set_sizeDelta(get_sizeDelta() - offset);
    set_anchoredPosition(get_anchoredPosition() + Vector2::Scale(offset, OneMinus(get_pivot())));
}

void RectTransformApi::set_offsetMax(Vector2 value)
{
    const Vector2 anchored = get_anchoredPosition();
    const Vector2 size = get_sizeDelta();
    const Vector2 pivot = get_pivot();
    const Vector2 offset = value - (anchored + Vector2::Scale(size, OneMinus(pivot)));
    set_sizeDelta(get_sizeDelta() + offset);
    set_anchoredPosition(get_anchoredPosition() + Vector2::Scale(offset, get_pivot()));
}

void RectTransformApi::GetLocalCorners(KavexArrayOf<Vector3>* corners)
{
    if (!HoldsCorners(corners))
    {
        DebugLogError(KavexStringNew(kLocalCornersError));
        return;
    }
    const Rect r = get_rect();
    const float xMax = r.m_X + r.m_Width;
    const float yMax = r.m_Y + r.m_Height;
    (*corners)[0] = Vector3{r.m_X, r.m_Y, 0.0f};
    (*corners)[1] = Vector3{r.m_X, yMax, 0.0f};
    (*corners)[2] = Vector3{xMax, yMax, 0.0f};
    (*corners)[3] = Vector3{xMax, r.m_Y, 0.0f};
}

void RectTransformApi::GetWorldCorners(KavexArrayOf<Vector3>* corners)
{
    if (!HoldsCorners(corners))
    {
        DebugLogError(KavexStringNew(kWorldCornersError));
        return;
    }
    GetLocalCorners(corners);
    const Matrix4x4 m = Api(static_cast<Transform*>(this))->get_localToWorldMatrix();
    for (uintptr_t i = 0; i < 4; ++i)
        (*corners)[i] = ProjectPoint(m, (*corners)[i]);
}

void RectTransformApi::SetSizeWithCurrentAnchors(int32_t axis, float size)
{
    Vector2 s = get_sizeDelta();
    Vector2 p = GetParentSize();
    Vector2 anchorMax = get_anchorMax();
    Vector2 anchorMin = get_anchorMin();
    // The indexer raises for a bad axis before anything is written.
    const float parent = AxisComponent(p, axis);
    AxisComponent(s, axis) = size - parent * (AxisComponent(anchorMax, axis) - AxisComponent(anchorMin, axis));
    set_sizeDelta(s);
}

Vector2 RectTransformApi::GetParentSize()
{
    Transform* parent = IsRectTransform(this) ? Api(static_cast<Transform*>(this))->get_parent() : nullptr;
    if (!IsRectTransform(parent) || !parent->m_CachedPtr)
        return Vector2{0.0f, 0.0f};
    const Rect rect = Api(static_cast<RectTransform*>(parent))->get_rect();
    return Vector2{rect.m_Width, rect.m_Height};
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "RectTransform", RectTransform, Transform)
    using Api = RectTransformApi;
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticField("reapplyDrivenProperties", &gReapplyDrivenProperties, kKavexFieldPrivate);
    kx.InternalCall<void(Rect&)>("get_rect_Injected");
    kx.InternalCall<void(Vector2&)>("get_anchorMin_Injected");
    kx.InternalCall<void(Vector2&)>("set_anchorMin_Injected");
    kx.InternalCall<void(Vector2&)>("get_anchorMax_Injected");
    kx.InternalCall<void(Vector2&)>("set_anchorMax_Injected");
    kx.InternalCall<void(Vector2&)>("get_anchoredPosition_Injected");
    kx.InternalCall<void(Vector2&)>("set_anchoredPosition_Injected");
    kx.InternalCall<void(Vector2&)>("get_sizeDelta_Injected");
    kx.InternalCall<void(Vector2&)>("set_sizeDelta_Injected");
    kx.InternalCall<void(Vector2&)>("get_pivot_Injected");
    kx.InternalCall<void(Vector2&)>("set_pivot_Injected");
    kx.InternalCall<void(int32_t, float, float, float)>("PlaceInLayoutAlongAxis", 0);
    kx.Method<&Api::get_rect>("get_rect");
    kx.Method<&Api::get_anchorMin>("get_anchorMin");
    kx.Method<&Api::set_anchorMin>("set_anchorMin");
    kx.Method<&Api::get_anchorMax>("get_anchorMax");
    kx.Method<&Api::set_anchorMax>("set_anchorMax");
    kx.Method<&Api::get_anchoredPosition>("get_anchoredPosition");
    kx.Method<&Api::set_anchoredPosition>("set_anchoredPosition");
    kx.Method<&Api::get_sizeDelta>("get_sizeDelta");
    kx.Method<&Api::set_sizeDelta>("set_sizeDelta");
    kx.Method<&Api::get_pivot>("get_pivot");
    kx.Method<&Api::set_pivot>("set_pivot");
    kx.Method<&Api::set_offsetMin>("set_offsetMin");
    kx.Method<&Api::set_offsetMax>("set_offsetMax");
    kx.Method<&Api::GetLocalCorners>("GetLocalCorners");
    kx.Method<&Api::GetWorldCorners>("GetWorldCorners");
    kx.Method<&Api::SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors");
    kx.Method<&Api::GetParentSize>("GetParentSize");
    kx.StaticMethod<&RectTransformStatics::add_reapplyDrivenProperties>("add_reapplyDrivenProperties");
    kx.StaticMethod<&RectTransformStatics::remove_reapplyDrivenProperties>("remove_reapplyDrivenProperties");
    kx.StaticMethod<&RectTransformStatics::SendReapplyDrivenProperties>("SendReapplyDrivenProperties");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Axis", RectTransformAxis, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<RectTransform>();
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ReapplyDrivenProperties", ReapplyDrivenProperties, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<RectTransform>();
    kx.Method<&ReapplyDrivenPropertiesMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "DrivenPropertiesTracker", DrivenPropertiesTracker, System::ValueType)
    kx.Flags(kKavexClassPublic);
    kx.Method<&DrivenPropertiesTrackerMembers::Add>("Add");
    kx.Method<&DrivenPropertiesTrackerMembers::Clear>("Clear");
KX_END()
