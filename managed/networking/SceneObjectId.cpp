// QuarnEngine.Networking.SceneObjectId.
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/NetworkingTypes.h"
#include "managed/networking/SceneObjectId.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

// Equality is by exact class and then by value. A null or an object of another class gives false
// rather than an exception.
bool SceneObjectId::EqualsObject(KavexObject* other) const
{
    // The class must be exactly SceneObjectId: a boxed uint32_t 7 does not equal id 7. The test
    // also guards the cast below, which reads the unboxed bytes without a check.
    if (!other || KavexObjectGetClass(other) != gKavexClassSlot<SceneObjectId>)
        return false;
    return static_cast<const SceneObjectId*>(KavexObjectUnbox(other))->m_Value == m_Value;
}

namespace
{
// Adds no fields, so its methods can run on the storage of a plain SceneObjectId.
struct SceneObjectIdMembers : SceneObjectId
{
    void ctor(uint32_t value) { m_Value = value; }
    KavexString* ToString() { return CorlibStringFromUTF8(Text()); }
    bool Equals(KavexObject* other) { return EqualsObject(other); }
    // Keeps the bits, so equal ids hash alike as Equals requires; id 4294967295 hashes to -1.
    int32_t HashCode() { return GetHashCode(); }
};
} // namespace

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "SceneObjectId", SceneObjectId, System::ValueType)
    kx.Field("m_Value", &Self::m_Value, kKavexFieldPrivate);
    kx.Method<&SceneObjectIdMembers::ctor>(".ctor");
    KX_METHOD(Value)
    KX_METHOD(IsEmpty)
    kx.Method<&SceneObjectIdMembers::HashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&SceneObjectIdMembers::Equals>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&SceneObjectIdMembers::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
