// The core module's value types, the classes that own a native value, and the
// serialization callback interface: the types whose script fields the
// serialization of script components moves with routines of its own.
#include "managed/CoreModule/CoreValueTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "managed/SharedInternals/InternalCallSite.h"

using namespace QuarnEngine;

namespace
{
// A layer mask converts to and from its integer unchanged.
struct LayerMaskMembers
{
    static int32_t ToInt(LayerMask mask) { return static_cast<int32_t>(mask.m_Mask); }
    static LayerMask FromInt(int32_t value) { return LayerMask{static_cast<uint32_t>(value)}; }
};

constexpr uint32_t kValueTypeFlags = kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable;

template <class T>
void DescribeVector(KavexClassBuilder<T>& kx)
{
    kx.Flags(kValueTypeFlags);
    kx.Field("x", &T::x);
    kx.Field("y", &T::y);
    if constexpr (requires(T value) { value.z; })
        kx.Field("z", &T::z);
    if constexpr (requires(T value) { value.w; })
        kx.Field("w", &T::w);
}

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
    static const KavexInternalCallSite<void*()> site(&gKavexClassSlot<T>, createName, 0);
    return site();
}

template <class T>
void DestroyNativeValue(const char* destroyName, void*& value)
{
    static const KavexInternalCallSite<void(void*)> site(&gKavexClassSlot<T>, destroyName, 1);
    void* const owned = value;
    value = nullptr;
    if (owned)
        site(owned);
}

template <class T>
void DescribeNativeValueOwner(KavexClassBuilder<T>& kx, const char* createName, const char* destroyName)
{
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("m_NativePtr", &T::m_NativePtr, kKavexFieldPrivate);
    kx.template Method<&T::ctor>(".ctor", kKavexMethodPublic);
    kx.template Method<&T::Finalize>("Finalize", kKavexMethodVirtual);
    kx.template StaticInternalCall<void*()>(createName, kKavexMethodStatic);
    kx.template StaticInternalCall<void(void*)>(destroyName, kKavexMethodStatic);
}
} // namespace

void RectOffset::ctor() { m_NativePtr = CreateNativeValue<RectOffset>("InternalCreate"); }
void RectOffset::Finalize() { DestroyNativeValue<RectOffset>("InternalDestroy", m_NativePtr); }

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Vector2", Vector2, System::ValueType)
    DescribeVector(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Vector2Int", Vector2Int, System::ValueType)
    DescribeVector(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Vector3", Vector3, System::ValueType)
    DescribeVector(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Vector3Int", Vector3Int, System::ValueType)
    DescribeVector(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Vector4", Vector4, System::ValueType)
    DescribeVector(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Quaternion", Quaternion, System::ValueType)
    DescribeVector(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Color", Color, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("r", &Self::r);
    kx.Field("g", &Self::g);
    kx.Field("b", &Self::b);
    kx.Field("a", &Self::a);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Color32", Color32, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("r", &Self::r);
    kx.Field("g", &Self::g);
    kx.Field("b", &Self::b);
    kx.Field("a", &Self::a);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Rect", Rect, System::ValueType)
    DescribeRect(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "RectInt", RectInt, System::ValueType)
    DescribeRect(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Bounds", Bounds, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("m_Center", &Self::m_Center, kKavexFieldPrivate);
    kx.Field("m_Extent", &Self::m_Extent, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "BoundsInt", BoundsInt, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("m_Position", &Self::m_Position, kKavexFieldPrivate);
    kx.Field("m_Size", &Self::m_Size, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Matrix4x4", Matrix4x4, System::ValueType)
    kx.Flags(kValueTypeFlags);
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
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "LayerMask", LayerMask, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("m_Mask", &Self::m_Mask, kKavexFieldPrivate);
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
    kx.Field("defaultValue", &Self::defaultValue);
    kx.GenericDefinition();
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "RectOffset", RectOffset, KavexObject)
    DescribeNativeValueOwner(kx, "InternalCreate", "InternalDestroy");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ISerializationCallbackReceiver", ISerializationCallbackReceiver, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Abstract<void()>("OnBeforeSerialize");
    kx.Abstract<void()>("OnAfterDeserialize");
KX_END()
