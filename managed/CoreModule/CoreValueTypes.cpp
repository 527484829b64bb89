// The core module's value types, the classes that own a native value, and the
// serialization callback interface: the types whose script fields the
// serialization of script components moves with routines of its own.
#include "managed/CoreModule/CoreValueTypes.h"
#include <cstdio>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "managed/SharedInternals/InternalCallSite.h"

using namespace QuarnEngine;

namespace
{
// A layer mask converts to and from its integer unchanged.
struct LayerMaskMembers
{
    // Both casts keep the 32 bits, so a mask with every bit set becomes -1 and -1 becomes that
    // mask again.
    static int32_t ToInt(LayerMask mask) { return static_cast<int32_t>(mask.m_Mask); }
    static LayerMask FromInt(int32_t value) { return LayerMask{static_cast<uint32_t>(value)}; }
};

// ExposedReference`1 spells out its own flags instead, because it leaves out the sealed one.
constexpr uint32_t kValueTypeFlags = kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable;

// Sets the class flags as well as the fields, so a row that starts with this helper needs no Flags
// call of its own. It serves the float and the integer vectors and the quaternion alike.
template <class T>
void DescribeVector(KavexClassBuilder<T>& kx)
{
    kx.Flags(kValueTypeFlags);
    kx.Field("x", &T::x);
    kx.Field("y", &T::y);
    // A member that T lacks makes the requires test false instead of stopping the build. Vector2
    // therefore ends with two fields, Vector3 with three and Quaternion with four.
    if constexpr (requires(T value) { value.z; })
        kx.Field("z", &T::z);
    if constexpr (requires(T value) { value.w; })
        kx.Field("w", &T::w);
}

// Kept apart from DescribeValueEquality for the types that have a text but not the full set of
// equality members: Color32, Ray, Plane and Placement. The virtual flag lets a call through an
// object reference reach the type's own text.
template <class T>
void DescribeText(KavexClassBuilder<T>& kx)
{
    kx.template Method<&T::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
}

// The operators of a value type as the runtime names them, where it has them.
template <class T>
struct ValueOperators
{
    // Members of a class template are compiled only when used, so a T without, say, a + operator
    // can still use this struct as long as DescribeOperators does not take the address of
    // Addition.
    static bool Equality(T a, T b) { return a == b; }
    // The types declare only ==, and C++20 turns a != b into its negation. A NaN component makes
    // the tolerant == false, so such a value is != even to itself.
    static bool Inequality(T a, T b) { return a != b; }
    static T Addition(T a, T b) { return a + b; }
    static T Subtraction(T a, T b) { return a - b; }
    static T UnaryNegation(T v) { return -v; }
    static T Scaled(T v, float f) { return v * f; }
    static T Divided(T v, float f) { return v / f; }
};

// Registers just those operators that compile for T. Vector3 gets all of them, Vector4 has no
// addition or negation, Quaternion, Rect and Bounds get the equality pair alone, and Matrix4x4
// gets nothing. A new C++ operator on a type in the header can thus add a script operator without
// any change here.
template <class T>
void DescribeOperators(KavexClassBuilder<T>& kx)
{
    using Operators = ValueOperators<T>;
    if constexpr (requires(T a) { a == a; })
    {
        kx.template StaticMethod<&Operators::Equality>("op_Equality");
        kx.template StaticMethod<&Operators::Inequality>("op_Inequality");
    }
    if constexpr (requires(T a) { a + a; })
        kx.template StaticMethod<&Operators::Addition>("op_Addition");
    // Implicit conversions count in these tests. Color has no minus or division of its own but
    // converts to Vector4 and back, so both are registered for Color as well.
    if constexpr (requires(T a) { a - a; })
        kx.template StaticMethod<&Operators::Subtraction>("op_Subtraction");
    if constexpr (requires(T a) { -a; })
        kx.template StaticMethod<&Operators::UnaryNegation>("op_UnaryNegation");
    if constexpr (requires(T a) { a * 1.0f; })
        kx.template StaticMethod<&Operators::Scaled>("op_Multiply");
    if constexpr (requires(T a) { a / 1.0f; })
        kx.template StaticMethod<&Operators::Divided>("op_Division");
}

// Equals (object), Equals (T), GetHashCode, ToString and the operators of a
// type with a row in the value table.
template <class T>
void DescribeValueEquality(KavexClassBuilder<T>& kx)
{
    // The two Equals overloads share a name, so the cast says which address is meant. The object
    // overload is the virtual one, as it replaces the Equals that every object inherits; the typed
    // one is an ordinary method.
    kx.template Method<static_cast<bool (T::*)(KavexObject*) const>(&T::Equals)>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<static_cast<bool (T::*)(T) const>(&T::Equals)>("Equals");
    kx.template Method<&T::GetHashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
    DescribeText(kx);
    DescribeOperators(kx);
}

// The operators that mix two types.
struct MixedOperators
{
    // Registration needs the address of one plain function. Constructors have no address and the
    // operators are overloaded, so each conversion or product gets a named function here.
    static Vector3 Rotated(Quaternion q, Vector3 v) { return q * v; }
    static Quaternion Product(Quaternion a, Quaternion b) { return a * b; }
    static Vector2 ScaledVector2(Vector2 a, Vector2 b) { return a * b; }
    static Vector2 DividedVector2(Vector2 a, Vector2 b) { return a / b; }
    // Drops z, while the way back fills in 0: (1, 2, 3) becomes (1, 2) and then (1, 2, 0).
    static Vector2 Vector2FromVector3(Vector3 v) { return Vector2(v); }
    static Vector3 Vector3FromVector2(Vector2 v) { return Vector3(v); }
    static Vector4 Vector4FromVector3(Vector3 v) { return Vector4(v); }
    static Vector4 Vector4FromColor(Color c) { return Vector4(c); }
    static Color ColorFromVector4(Vector4 v) { return Color(v); }
    // Loses precision, since the channels are truncated and held to the byte range. Converting to
    // Color32 and back need not give the same colour.
    static Color32 Color32FromColor(Color c) { return Color32(c); }
    static Color ColorFromColor32(Color32 c) { return Color(c); }
};

// Works for the float Rect and the integer RectInt because both use the same four member names. It
// sets the class flags too. The fields are private, so Rect's accessors are registered separately.
template <class T>
void DescribeRect(KavexClassBuilder<T>& kx)
{
    kx.Flags(kValueTypeFlags);
    kx.Field("m_X", &T::m_X, kKavexFieldPrivate);
    kx.Field("m_Y", &T::m_Y, kKavexFieldPrivate);
    kx.Field("m_Width", &T::m_Width, kKavexFieldPrivate);
    kx.Field("m_Height", &T::m_Height, kKavexFieldPrivate);
}

// The externs that make and free the native value of class T.
template <class T>
void* CreateNativeValue(const char* createName)
{
    // The site is a static inside the template, so there is one for each T, built on the first
    // call. Only the createName of that first call counts; a second name for the same T would be
    // ignored.
    static const KavexInternalCallSite<void*()> site(&gKavexClassSlot<T>, createName, 0);
    return site();
}

template <class T>
void DestroyNativeValue(const char* destroyName, void*& value)
{
    static const KavexInternalCallSite<void(void*)> site(&gKavexClassSlot<T>, destroyName, 1);
    // The field is cleared before the native call, so a second call, such as Finalize after an
    // explicit Destroy, finds null and frees nothing twice.
    void* const owned = value;
    value = nullptr;
    if (owned)
        site(owned);
}

// Registers the pointer field, the constructor, the finalizer and the two externs of a class that
// holds a native value. The two names must be the same as those that the class passes to
// CreateNativeValue and DestroyNativeValue, since the call sites look the externs up by name.
template <class T>
void DescribeNativeValueOwner(KavexClassBuilder<T>& kx, const char* createName, const char* destroyName)
{
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("m_NativePtr", &T::m_NativePtr, kKavexFieldPrivate);
    kx.template Method<&T::ctor>(".ctor", kKavexMethodPublic);
    // Registered as virtual so that it takes the place of the inherited finalizer.
    kx.template Method<&T::Finalize>("Finalize", kKavexMethodVirtual);
    kx.template StaticInternalCall<void*()>(createName, kKavexMethodStatic);
    kx.template StaticInternalCall<void(void*)>(destroyName, kKavexMethodStatic);
}
} // namespace

// The owning constructor: it makes a new native record and leaves m_SourceStyle null, which is how
// Finalize knows that the record has to be freed.
void RectOffset::ctor()
{
    m_NativePtr = CreateNativeValue<RectOffset>("InternalCreate");
    m_SourceStyle = nullptr;
}
// The borrowing constructor: nothing is created, and the record still belongs to sourceStyle. Pass
// a style that is not null, because a null one would make Finalize treat the record as owned and
// free it.
void RectOffset::ctorAdopting(KavexObject* sourceStyle, void* source)
{
    m_NativePtr = source;
    m_SourceStyle = sourceStyle;
}
// Does not look at m_SourceStyle; that test is in Finalize. A direct caller must therefore know
// that the record is owned.
void RectOffset::Destroy() { DestroyNativeValue<RectOffset>("InternalDestroy", m_NativePtr); }
void RectOffset::Finalize()
{
    // An adopted record is freed by its style.
    if (!m_SourceStyle)
        Destroy();
}

template <class Signature>
using RectOffsetCall = KavexInternalCallSite<Signature>;

namespace
{
// A string literal cannot be a template argument, but a named constant array can. The same arrays
// feed the registration of the externs further down, so the name looked up and the name registered
// cannot drift apart.
constexpr char kLeftGetter[] = "get_left";
constexpr char kRightGetter[] = "get_right";
constexpr char kTopGetter[] = "get_top";
constexpr char kBottomGetter[] = "get_bottom";
// The two sums have externs of their own and are not added up from the single margins here.
constexpr char kHorizontalGetter[] = "get_horizontal";
constexpr char kVerticalGetter[] = "get_vertical";

// One call site per getter extern.
template <const char* kGetter>
int32_t ReadRectOffsetMargin(RectOffset* self)
{
    // Because the name is a template parameter, each getter has its own static site. With an
    // ordinary parameter there would be one site, bound for good to the first name used.
    static const RectOffsetCall<int32_t(RectOffset*)> site(&gKavexClassSlot<RectOffset>, kGetter, 0);
    return site(self);
}
} // namespace

int32_t RectOffset::get_left() { return ReadRectOffsetMargin<kLeftGetter>(this); }
int32_t RectOffset::get_right() { return ReadRectOffsetMargin<kRightGetter>(this); }
int32_t RectOffset::get_top() { return ReadRectOffsetMargin<kTopGetter>(this); }
int32_t RectOffset::get_bottom() { return ReadRectOffsetMargin<kBottomGetter>(this); }
int32_t RectOffset::get_horizontal() { return ReadRectOffsetMargin<kHorizontalGetter>(this); }
int32_t RectOffset::get_vertical() { return ReadRectOffsetMargin<kVerticalGetter>(this); }
// The rectangle arrives by value, so the extern works on a copy and the caller's rectangle cannot
// change.
Rect RectOffset::Remove(Rect rect)
{
    // The count of 2 covers the two rectangles and leaves out the object itself. It has to agree
    // with the registered extern.
    static const RectOffsetCall<void(RectOffset*, Rect&, Rect&)> site(&gKavexClassSlot<RectOffset>, "Remove_Injected", 2);
    // Holds no defined values until the extern has written all four fields.
    Rect result;
    site(this, rect, result);
    return result;
}
KavexString* RectOffset::ToString()
{
    // Large enough for any margins: the fixed characters take 24 and four numbers of up to 11
    // characters take 44, so 68 and the terminator fit in 96.
    char text[96];
    snprintf(text, sizeof(text), "RectOffset (l:%d r:%d t:%d b:%d)", get_left(), get_right(), get_top(), get_bottom());
    return KavexStringNew(text);
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Vector2", Vector2, System::ValueType)
    DescribeVector(kx);
    // The operator and Equals can disagree. For x values of 1 and 1.000001 the squared difference
    // is about 1e-12, below the tolerance of about 1e-10, so op_Equality is true while the exact
    // Equals is false.
    DescribeValueEquality(kx);
    // The class has a second operator[] that returns a reference. The cast selects the const one,
    // which returns the component by value.
    kx.Method<static_cast<float (Vector2::*)(int32_t) const>(&Self::operator[])>("get_Item");
    kx.StaticMethod<&Self::get_zero>("get_zero");
    kx.StaticMethod<&Self::get_one>("get_one");
    kx.StaticMethod<&Self::get_up>("get_up");
    kx.StaticMethod<&Self::get_right>("get_right");
    kx.StaticMethod<&Self::Lerp>("Lerp");
    kx.StaticMethod<&Self::Scale>("Scale");
    kx.StaticMethod<&Self::Dot>("Dot");
    kx.StaticMethod<&Self::Distance>("Distance");
    kx.StaticMethod<&Self::SqrMagnitudeOf>("SqrMagnitudeOf");
    // A second op_Multiply beside the one that takes a float, told apart by parameter types. The
    // same holds for op_Division below.
    kx.StaticMethod<&MixedOperators::ScaledVector2>("op_Multiply");
    kx.StaticMethod<&MixedOperators::DividedVector2>("op_Division");
    // Both directions between Vector2 and Vector3 are registered on this class, so the Vector3 row
    // has no conversions.
    kx.StaticMethod<&MixedOperators::Vector2FromVector3>("op_Implicit");
    kx.StaticMethod<&MixedOperators::Vector3FromVector2>("op_Implicit");
    kx.Method<&Self::get_magnitude>("get_magnitude");
    kx.Method<&Self::get_sqrMagnitude>("get_sqrMagnitude");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Vector2Int", Vector2Int, System::ValueType)
    DescribeVector(kx);
// Fields only: the integer vectors have no methods or operators registered.
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Vector3", Vector3, System::ValueType)
    DescribeVector(kx);
    DescribeValueEquality(kx);
    kx.Method<static_cast<float (Vector3::*)(int32_t) const>(&Self::operator[])>("get_Item");
    kx.StaticMethod<&Self::get_zero>("get_zero");
    kx.StaticMethod<&Self::get_one>("get_one");
    kx.StaticMethod<&Self::get_up>("get_up");
    kx.StaticMethod<&Self::get_down>("get_down");
    kx.StaticMethod<&Self::get_left>("get_left");
    kx.StaticMethod<&Self::get_right>("get_right");
    kx.StaticMethod<&Self::get_forward>("get_forward");
    kx.StaticMethod<&Self::get_back>("get_back");
    // Changes the vector in place, as does the parameterless Normalize below, so calling either on
    // a copy leaves the source as it was.
    kx.Method<&Self::Set>("Set");
    kx.StaticMethod<&Self::Lerp>("Lerp");
    kx.StaticMethod<&Self::Cross>("Cross");
    kx.StaticMethod<&Self::Dot>("Dot");
    kx.StaticMethod<&Self::MagnitudeOf>("MagnitudeOf");
    kx.StaticMethod<&Self::Distance>("Distance");
    // One name for two functions: the static one returns a new vector and the instance one
    // overwrites its own. The differing pointer types in the casts keep them apart.
    kx.StaticMethod<static_cast<Vector3 (*)(Vector3)>(&Self::Normalize)>("Normalize");
    kx.Method<static_cast<void (Vector3::*)()>(&Self::Normalize)>("Normalize");
    kx.StaticMethod<&Self::Min>("Min");
    kx.StaticMethod<&Self::Max>("Max");
    kx.Method<&Self::get_magnitude>("get_magnitude");
    kx.Method<&Self::get_sqrMagnitude>("get_sqrMagnitude");
    kx.Method<&Self::get_unitVector>("get_unitVector");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Vector3Int", Vector3Int, System::ValueType)
    DescribeVector(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Vector4", Vector4, System::ValueType)
    DescribeVector(kx);
    DescribeValueEquality(kx);
    kx.Method<static_cast<float (Vector4::*)(int32_t) const>(&Self::operator[])>("get_Item");
    kx.StaticMethod<&Self::get_zero>("get_zero");
    kx.StaticMethod<&Self::get_one>("get_one");
    kx.StaticMethod<&Self::Dot>("Dot");
    kx.Method<&Self::get_sqrMagnitude>("get_sqrMagnitude");
    // The added w is 0, so the result stands for a direction rather than a point when it is
    // multiplied by a 4x4 matrix.
    kx.StaticMethod<&MixedOperators::Vector4FromVector3>("op_Implicit");
KX_END()

// The externs come first: a public member finds its extern by name and
// parameter count.
KX_CLASS(kCoreModuleImage, "QuarnEngine", "Quaternion", Quaternion, System::ValueType)
    DescribeVector(kx);
    // In these externs structs travel by address, floats by value, and the last reference receives
    // the result. The signature and name must agree with the call site of the matching public
    // member.
    kx.StaticInternalCall<void(Quaternion&, Quaternion&)>("Inverse_Injected", kKavexMethodStatic);
    kx.StaticInternalCall<void(Quaternion&, Quaternion&, float, Quaternion&)>("Slerp_Injected", kKavexMethodStatic);
    kx.StaticInternalCall<void(Vector3&, Quaternion&)>("Internal_FromEulerRad_Injected", kKavexMethodStatic);
    kx.StaticInternalCall<void(Quaternion&, Vector3&)>("Internal_ToEulerRad_Injected", kKavexMethodStatic);
    kx.StaticInternalCall<void(float, Vector3&, Quaternion&)>("AngleAxis_Injected", kKavexMethodStatic);
    kx.StaticInternalCall<void(Vector3&, Vector3&, Quaternion&)>("LookRotation_Injected", kKavexMethodStatic);
    // op_Equality tests the dot product against 0.999998987, so it suits unit quaternions. An
    // all-zero quaternion has a dot product of 0 and is not == even to itself.
    DescribeValueEquality(kx);
    kx.StaticMethod<&Self::get_identity>("get_identity");
    kx.StaticMethod<&Self::Inverse>("Inverse");
    kx.StaticMethod<&Self::Slerp>("Slerp");
    kx.StaticMethod<&Self::Internal_FromEulerRad>("Internal_FromEulerRad", kKavexMethodStatic);
    kx.StaticMethod<&Self::Internal_ToEulerRad>("Internal_ToEulerRad", kKavexMethodStatic);
    kx.StaticMethod<&Self::AngleAxis>("AngleAxis");
    // LookRotation and Euler below each have two overloads, and the casts name the parameter list
    // that is meant.
    kx.StaticMethod<static_cast<Quaternion (*)(Vector3, Vector3)>(&Self::LookRotation)>("LookRotation");
    kx.StaticMethod<static_cast<Quaternion (*)(Vector3)>(&Self::LookRotation)>("LookRotation");
    kx.Method<&Self::AssignLookRotation>("AssignLookRotation");
    kx.StaticMethod<static_cast<Quaternion (*)(float, float, float)>(&Self::Euler)>("Euler");
    kx.StaticMethod<static_cast<Quaternion (*)(Vector3)>(&Self::Euler)>("Euler");
    kx.Method<&Self::get_eulerDegrees>("get_eulerDegrees");
    kx.Method<&Self::set_eulerDegrees>("set_eulerDegrees");
    kx.StaticMethod<&Self::WrapEulerDegrees>("WrapEulerDegrees", kKavexMethodStatic);
    kx.StaticMethod<&Self::Dot>("Dot");
    kx.StaticMethod<&Self::DotMeansEqual>("DotMeansEqual", kKavexMethodStatic);
    kx.StaticMethod<&Self::Angle>("Angle");
    // Quaternion has no scaling by a float, so these two are its only op_Multiply entries: one
    // combines two rotations, the other turns a vector.
    kx.StaticMethod<&MixedOperators::Product>("op_Multiply");
    kx.StaticMethod<&MixedOperators::Rotated>("op_Multiply");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Color", Color, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("r", &Self::r);
    kx.Field("g", &Self::g);
    kx.Field("b", &Self::b);
    kx.Field("a", &Self::a);
    DescribeValueEquality(kx);
    kx.StaticMethod<&Self::get_red>("get_red");
    kx.StaticMethod<&Self::get_green>("get_green");
    kx.StaticMethod<&Self::get_white>("get_white");
    kx.StaticMethod<&Self::get_black>("get_black");
    kx.StaticMethod<&Self::get_yellow>("get_yellow");
    kx.StaticMethod<&Self::get_clear>("get_clear");
    kx.StaticMethod<&Self::Lerp>("Lerp");
    // Unlike op_Multiply, this leaves alpha alone. White times 0.5 has alpha 0.5, whereas
    // ScaledRGB(0.5) on white keeps alpha 1.
    kx.Method<&Self::ScaledRGB>("ScaledRGB");
    kx.Method<&Self::get_linearColor>("get_linearColor");
    kx.Method<&Self::get_largestComponent>("get_largestComponent");
    // The conversions to and from Color32 are registered on the Color32 class, not here.
    kx.StaticMethod<&MixedOperators::Vector4FromColor>("op_Implicit");
    kx.StaticMethod<&MixedOperators::ColorFromVector4>("op_Implicit");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Color32", Color32, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("r", &Self::r);
    kx.Field("g", &Self::g);
    kx.Field("b", &Self::b);
    kx.Field("a", &Self::a);
    // Color32 declares no Equals, hash or operators, so only its text can be described.
    // DescribeValueEquality would not compile for it.
    DescribeText(kx);
    kx.StaticMethod<&MixedOperators::Color32FromColor>("op_Implicit");
    kx.StaticMethod<&MixedOperators::ColorFromColor32>("op_Implicit");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Rect", Rect, System::ValueType)
    DescribeRect(kx);
    // Rect's == compares the four fields exactly, unlike the tolerant == of the vectors.
    DescribeValueEquality(kx);
    kx.StaticMethod<&Self::get_zero>("get_zero");
    kx.Method<&Self::get_x>("get_x");
    // Moves the whole rectangle, as the width stays. With x 1 and width 4, set_x(2) moves the
    // right edge from 5 to 6.
    kx.Method<&Self::set_x>("set_x");
    kx.Method<&Self::get_y>("get_y");
    kx.Method<&Self::set_y>("set_y");
    kx.Method<&Self::get_width>("get_width");
    kx.Method<&Self::set_width>("set_width");
    kx.Method<&Self::get_height>("get_height");
    kx.Method<&Self::set_height>("set_height");
    kx.Method<&Self::get_position>("get_position");
    kx.Method<&Self::get_min>("get_min");
    kx.Method<&Self::get_max>("get_max");
    kx.Method<&Self::get_size>("get_size");
    kx.Method<&Self::get_center>("get_center");
    kx.Method<&Self::set_center>("set_center");
    kx.Method<&Self::get_xMin>("get_xMin");
    // Moves one edge only. With x 1 and width 4, set_xMin(2) gives x 2 and width 3, so the right
    // edge stays at 5.
    kx.Method<&Self::set_xMin>("set_xMin");
    kx.Method<&Self::get_yMin>("get_yMin");
    kx.Method<&Self::set_yMin>("set_yMin");
    kx.Method<&Self::get_xMax>("get_xMax");
    // Keeps x and changes the width. With x 1, set_xMax(8) gives width 7, and a value below x
    // gives a negative width.
    kx.Method<&Self::set_xMax>("set_xMax");
    kx.Method<&Self::get_yMax>("get_yMax");
    kx.Method<&Self::set_yMax>("set_yMax");
    kx.Method<static_cast<bool (Rect::*)(Vector2) const>(&Self::Contains)>("Contains");
    // Ignores z and tests x and y through the Vector2 overload.
    kx.Method<static_cast<bool (Rect::*)(Vector3) const>(&Self::Contains)>("Contains");
    kx.Method<static_cast<bool (Rect::*)(Rect) const>(&Self::Intersects)>("Intersects");
    kx.Method<static_cast<bool (Rect::*)(Rect, bool) const>(&Self::Intersects)>("Intersects");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "RectInt", RectInt, System::ValueType)
    DescribeRect(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Bounds", Bounds, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("m_Center", &Self::m_Center, kKavexFieldPrivate);
    // Holds half the size, so a box of size (2, 4, 6) has the extent (1, 2, 3). Code that reads
    // the raw field must double it to get the size.
    kx.Field("m_Extent", &Self::m_Extent, kKavexFieldPrivate);
    // Here == applies the vector tolerance to centre and extent separately, and both have to pass.
    DescribeValueEquality(kx);
    kx.Method<&Self::get_center>("get_center");
    kx.Method<&Self::set_center>("set_center");
    kx.Method<&Self::get_extents>("get_extents");
    kx.Method<&Self::set_extents>("set_extents");
    kx.Method<&Self::get_size>("get_size");
    kx.Method<&Self::set_size>("set_size");
    kx.Method<&Self::get_min>("get_min");
    kx.Method<&Self::get_max>("get_max");
    kx.Method<&Self::SetCorners>("SetCorners");
    kx.Method<&Self::GrowToInclude>("GrowToInclude");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Ray", Ray, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("m_Origin", &Self::m_Origin, kKavexFieldPrivate);
    // The constructor normalises the direction and no setter is registered, so script code gets
    // read access to it through get_direction.
    kx.Field("m_Direction", &Self::m_Direction, kKavexFieldPrivate);
    kx.Method<&Self::get_origin>("get_origin");
    kx.Method<&Self::get_direction>("get_direction");
    kx.Method<&Self::PointAt>("PointAt");
    DescribeText(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Plane", Plane, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("m_Normal", &Self::m_Normal, kKavexFieldPrivate);
    // The signed constant of the plane equation. With normal (0, 1, 0) and distance -2, the points
    // with y = 2 lie on the plane.
    kx.Field("m_Distance", &Self::m_Distance, kKavexFieldPrivate);
    kx.Method<&Self::get_normal>("get_normal");
    kx.Method<&Self::get_distance>("get_distance");
    kx.Method<&Self::GetDistanceToPoint>("GetDistanceToPoint");
    DescribeText(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Placement", Placement, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("position", &Self::position);
    kx.Field("rotation", &Self::rotation);
    // Placement has the typed Equals alone, with no object overload. DescribeValueEquality needs
    // both, so the members are registered one by one.
    kx.Method<&Self::Equals>("Equals");
    kx.Method<&Self::GetHashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
    DescribeText(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "IntRange", IntRange, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("start", &Self::start);
    kx.Field("length", &Self::length);
    // One past the last index: start 2 and length 3 give 5.
    kx.Method<&Self::get_end>("get_end");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "BoundsInt", BoundsInt, System::ValueType)
    kx.Flags(kValueTypeFlags);
    // A position and a full size, not a centre and half a size as in Bounds, so the two types
    // cannot be read as each other.
    kx.Field("m_Position", &Self::m_Position, kKavexFieldPrivate);
    kx.Field("m_Size", &Self::m_Size, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Matrix4x4", Matrix4x4, System::ValueType)
    kx.Flags(kValueTypeFlags);
    // Listed in memory order, a column at a time: m10 is at byte 4 and m01 at byte 16.
    kx.Field("m00", &Self::m00);
    kx.Field("m10", &Self::m10);
    kx.Field("m20", &Self::m20);
    kx.Field("m30", &Self::m30);
    kx.Field("m01", &Self::m01);
    kx.Field("m11", &Self::m11);
    kx.Field("m21", &Self::m21);
    kx.Field("m31", &Self::m31);
    kx.Field("m02", &Self::m02);
    kx.Field("m12", &Self::m12);
    kx.Field("m22", &Self::m22);
    kx.Field("m32", &Self::m32);
    kx.Field("m03", &Self::m03);
    kx.Field("m13", &Self::m13);
    kx.Field("m23", &Self::m23);
    kx.Field("m33", &Self::m33);
    // Matrix4x4 has no C++ ==, so this adds Equals, the hash and the text but no operators.
    DescribeValueEquality(kx);
    kx.Method<&Self::Column>("Column");
    kx.Method<&Self::ProjectPoint>("ProjectPoint");
    kx.Method<&Self::AffinePoint>("AffinePoint");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "LayerMask", LayerMask, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("m_Mask", &Self::m_Mask, kKavexFieldPrivate);
    // Two conversions with the same name, told apart by parameter type: mask to integer, then
    // integer to mask.
    kx.StaticMethod<&LayerMaskMembers::ToInt>("op_Implicit");
    kx.StaticMethod<&LayerMaskMembers::FromInt>("op_Implicit");
    kx.StaticInternalCall<int32_t(KavexString*)>("NameToLayer");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "PropertyName", PropertyName, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("id", &Self::id, kKavexFieldPrivate);
KX_END()

// The coefficients are one fixed block: the class has the block's size and no
// field of its own.
KX_CLASS(kCoreModuleImage, "QuarnEngine.Rendering", "SphericalHarmonicsL2", Rendering::SphericalHarmonicsL2,
         System::ValueType)
    kx.Flags(kValueTypeFlags);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ExposedReference`1", ExposedReferenceDefinition, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("exposedName", &Self::exposedName);
    // Starts at byte 8: the name before it takes 4 bytes and padding fills the rest, so that the
    // pointer is aligned.
    kx.Field("defaultValue", &Self::defaultValue);
    // T appears in no field, so the layout taken from the void version holds for every T.
    kx.GenericDefinition();
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "RectOffset", RectOffset, KavexObject)
    DescribeNativeValueOwner(kx, "InternalCreate", "InternalDestroy");
    // Doubles as the ownership mark: null means that this object frees its native record.
    kx.Field("m_SourceStyle", &Self::m_SourceStyle, kKavexFieldPrivate);
    // The second .ctor, beside the parameterless one that DescribeNativeValueOwner has registered.
    kx.Method<&Self::ctorAdopting>(".ctor", kKavexMethodPublic);
    kx.Method<&Self::Destroy>("Destroy");
    kx.Method<&Self::get_left>("get_left", kKavexMethodPublic);
    kx.Method<&Self::get_right>("get_right", kKavexMethodPublic);
    kx.Method<&Self::get_top>("get_top", kKavexMethodPublic);
    kx.Method<&Self::get_bottom>("get_bottom", kKavexMethodPublic);
    kx.Method<&Self::get_horizontal>("get_horizontal", kKavexMethodPublic);
    kx.Method<&Self::get_vertical>("get_vertical", kKavexMethodPublic);
    kx.Method<&Self::Remove>("Remove", kKavexMethodPublic);
    kx.Method<&Self::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
    // Each getter name is registered twice: above as a method with a C++ body, and here as the
    // extern that the body's call site looks up.
    for (const char* getter : {kLeftGetter, kRightGetter, kTopGetter, kBottomGetter, kHorizontalGetter, kVerticalGetter})
        kx.InternalCall<int32_t()>(getter);
    // Two parameters, as the call site in Remove expects. A change to one must be made in the
    // other.
    kx.InternalCall<void(Rect&, Rect&)>("Remove_Injected");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ISerializationCallbackReceiver", ISerializationCallbackReceiver, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    // An interface has no bodies to register, so both entries give only a name and a signature
    // without parameters or result.
    kx.Abstract<void()>("OnBeforeSerialize");
    kx.Abstract<void()>("OnAfterDeserialize");
KX_END()
