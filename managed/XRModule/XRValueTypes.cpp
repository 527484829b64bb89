// The XR module's value types with value equality: fields compared one by
// one, hash codes combined as the module's CombineHash does.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include "managed/XRModule/XRModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;
using namespace QuarnEngine::Experimental::XR;
using namespace QuarnEngine::XR;

namespace
{
constexpr uint32_t kValueTypeFlags = kKavexClassPublic | kKavexClassSealed;
constexpr uint32_t kOverride = kKavexMethodPublic | kKavexMethodVirtual;

KavexMethod* ObjectMethod(const char* name)
{
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<KavexObject>, &iterator))
        if (std::strcmp(KavexMethodGetName(method), name) == 0)
            return method;
    return nullptr;
}

// A virtual member of the object, raising what it raises.
KavexObject* CallVirtual(KavexObject* object, const char* name, void** arguments)
{
    KavexMethod* method = KavexObjectGetVirtualMethod(object, ObjectMethod(name));
    KavexObject* exception = nullptr;
    KavexObject* result = KavexRuntimeInvoke(method, object, arguments, &exception);
    if (exception)
        KavexRaiseException(exception);
    return result;
}

// References through their own Equals; null equals only null.
bool ReferenceEquals(KavexObject* a, KavexObject* b)
{
    if (!a)
        return !b;
    void* arguments[] = {b};
    return *static_cast<bool*>(KavexObjectUnbox(CallVirtual(a, "Equals", arguments)));
}

int32_t ReferenceHash(KavexObject* object)
{
    return object ? *static_cast<int32_t*>(KavexObjectUnbox(CallVirtual(object, "GetHashCode", nullptr))) : 0;
}

bool StringsEqual(const KavexString* a, const KavexString* b)
{
    if (!a || !b)
        return a == b;
    const int32_t length = KavexStringGetLength(a);
    return length == KavexStringGetLength(b) &&
           std::memcmp(KavexStringGetChars(a), KavexStringGetChars(b), size_t(length) * sizeof(char16_t)) == 0;
}

// Equals(object): a boxed value of the same type whose fields are equal.
template <class T>
bool EqualsBoxed(const T& self, KavexObject* other)
{
    if (!other || KavexObjectGetClass(other) != gKavexClassSlot<T>)
        return false;
    return self.Equals(*static_cast<const T*>(KavexObjectUnbox(other)));
}

struct TrackableIdMembers : TrackableId
{
    bool EqualsObject(KavexObject* other) const { return EqualsBoxed<TrackableId>(*this, other); }
    bool EqualsId(TrackableId other) const { return Equals(other); }
    int32_t Hash() const { return GetHashCode(); }
    KavexString* ToString() const
    {
        char text[40];
        std::snprintf(text, sizeof(text), "%016" PRIX64 "-%016" PRIX64, m_SubId1, m_SubId2);
        return KavexStringNew(text);
    }
    static TrackableId get_invalidId() { return TrackableId{0, 0}; }
};

struct MeshGenerationResultMembers : MeshGenerationResult
{
    bool Equals(MeshGenerationResult other) const
    {
        return m_MeshId.Equals(other.m_MeshId) && ReferenceEquals(m_Mesh, other.m_Mesh) &&
               ReferenceEquals(m_MeshCollider, other.m_MeshCollider) && m_Status == other.m_Status &&
               m_Attributes == other.m_Attributes;
    }
    bool EqualsObject(KavexObject* other) const
    {
        if (!other || KavexObjectGetClass(other) != gKavexClassSlot<MeshGenerationResult>)
            return false;
        return Equals(*static_cast<const MeshGenerationResult*>(KavexObjectUnbox(other)));
    }
    bool EqualsResult(MeshGenerationResult other) const { return Equals(other); }
    int32_t GetHashCode() const
    {
        int32_t hash = m_MeshId.GetHashCode();
        hash = CombineHash(hash, ReferenceHash(m_Mesh));
        hash = CombineHash(hash, ReferenceHash(m_MeshCollider));
        hash = CombineHash(hash, m_Status);
        return CombineHash(hash, m_Attributes);
    }
};

// Bone, Eyes and Hand: a feature of one device.
template <class T>
struct DeviceFeatureMembers : T
{
    bool Equals(T other) const { return this->m_DeviceId == other.m_DeviceId && this->m_FeatureIndex == other.m_FeatureIndex; }
    bool EqualsObject(KavexObject* other) const
    {
        if (!other || KavexObjectGetClass(other) != gKavexClassSlot<T>)
            return false;
        return Equals(*static_cast<const T*>(KavexObjectUnbox(other)));
    }
    int32_t GetHashCode() const { return HashOf(this->m_DeviceId) ^ static_cast<int32_t>(this->m_FeatureIndex << 1); }
};

struct InputFeatureUsageMembers : InputFeatureUsage
{
    bool Equals(InputFeatureUsage other) const { return StringsEqual(m_Name, other.m_Name) && m_InternalType == other.m_InternalType; }
    bool EqualsObject(KavexObject* other) const
    {
        if (!other || KavexObjectGetClass(other) != gKavexClassSlot<InputFeatureUsage>)
            return false;
        return Equals(*static_cast<const InputFeatureUsage*>(KavexObjectUnbox(other)));
    }
    int32_t GetHashCode() const
    {
        const int32_t nameHash = int32_t(System::Collections::Generic::DictionaryStringHash(m_Name));
        return nameHash ^ static_cast<int32_t>(m_InternalType << 1);
    }
    KavexString* get_name() const { return m_Name; }
};

template <class T>
void DescribeDeviceFeature(KavexClassBuilder<T>& kx)
{
    using Members = DeviceFeatureMembers<T>;
    kx.Flags(kValueTypeFlags);
    kx.Field("m_DeviceId", &T::m_DeviceId, kKavexFieldPrivate);
    kx.Field("m_FeatureIndex", &T::m_FeatureIndex, kKavexFieldPrivate);
    kx.template Method<&Members::EqualsObject>("Equals", kOverride);
    kx.template Method<&Members::Equals>("Equals");
    kx.template Method<&Members::GetHashCode>("GetHashCode", kOverride);
}
} // namespace

KX_CLASS(kXRModuleImage, "QuarnEngine.Experimental.XR", "TrackableId", TrackableId, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("m_SubId1", &Self::m_SubId1, kKavexFieldPrivate);
    kx.Field("m_SubId2", &Self::m_SubId2, kKavexFieldPrivate);
    kx.StaticMethod<&TrackableIdMembers::get_invalidId>("get_invalidId");
    kx.Method<&TrackableIdMembers::EqualsObject>("Equals", kOverride);
    kx.Method<&TrackableIdMembers::EqualsId>("Equals");
    kx.Method<&TrackableIdMembers::Hash>("GetHashCode", kOverride);
    kx.Method<&TrackableIdMembers::ToString>("ToString", kOverride);
KX_END()

KX_CLASS(kXRModuleImage, "QuarnEngine.Experimental.XR", "MeshGenerationResult", MeshGenerationResult, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("m_MeshId", &Self::m_MeshId, kKavexFieldPrivate);
    kx.Field("m_Mesh", &Self::m_Mesh, kKavexFieldPrivate);
    kx.Field("m_MeshCollider", &Self::m_MeshCollider, kKavexFieldPrivate);
    kx.Field("m_Status", &Self::m_Status, kKavexFieldPrivate);
    kx.Field("m_Attributes", &Self::m_Attributes, kKavexFieldPrivate);
    kx.Method<&MeshGenerationResultMembers::EqualsObject>("Equals", kOverride);
    kx.Method<&MeshGenerationResultMembers::EqualsResult>("Equals");
    kx.Method<&MeshGenerationResultMembers::GetHashCode>("GetHashCode", kOverride);
KX_END()

KX_CLASS(kXRModuleImage, "QuarnEngine.XR", "Bone", Bone, System::ValueType)
    DescribeDeviceFeature(kx);
KX_END()
KX_CLASS(kXRModuleImage, "QuarnEngine.XR", "Eyes", Eyes, System::ValueType)
    DescribeDeviceFeature(kx);
KX_END()
KX_CLASS(kXRModuleImage, "QuarnEngine.XR", "Hand", Hand, System::ValueType)
    DescribeDeviceFeature(kx);
KX_END()

KX_CLASS(kXRModuleImage, "QuarnEngine.XR", "InputFeatureUsage", InputFeatureUsage, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("m_Name", &Self::m_Name, kKavexFieldPrivate);
    kx.Field("m_InternalType", &Self::m_InternalType, kKavexFieldPrivate);
    kx.Method<&InputFeatureUsageMembers::get_name>("get_name");
    kx.Method<&InputFeatureUsageMembers::EqualsObject>("Equals", kOverride);
    kx.Method<&InputFeatureUsageMembers::Equals>("Equals");
    kx.Method<&InputFeatureUsageMembers::GetHashCode>("GetHashCode", kOverride);
KX_END()
