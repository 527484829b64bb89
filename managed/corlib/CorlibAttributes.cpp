// Attribute base classes.
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

KX_CLASS(kCorlibImage, "System", "Attribute", System::Attribute, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
KX_END()

namespace
{
struct ObsoleteAttributeMembers : System::ObsoleteAttribute
{
    void ctor(KavexString* message) { KavexGCWriteBarrier(&_message, message); }
    KavexString* get_Message() { return _message; }
    bool get_IsError() { return _error; }
};
} // namespace

KX_CLASS(kCorlibImage, "System", "ObsoleteAttribute", System::ObsoleteAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("_message", &Self::_message, kKavexFieldPrivate);
    kx.Field("_error", &Self::_error, kKavexFieldPrivate);
    kx.Method<&ObsoleteAttributeMembers::ctor>(".ctor");
    kx.Method<&ObsoleteAttributeMembers::get_Message>("get_Message");
    kx.Method<&ObsoleteAttributeMembers::get_IsError>("get_IsError");
KX_END()

KX_CLASS(kCorlibImage, "System", "AttributeUsageAttribute", System::AttributeUsageAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("m_attributeTarget", &Self::m_attributeTarget, kKavexFieldPrivate);
    kx.Field("m_inherited", &Self::m_inherited, kKavexFieldPrivate);
    kx.Field("m_allowMultiple", &Self::m_allowMultiple, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCorlibImage, "System.Runtime.CompilerServices", "FixedBufferAttribute",
         System::Runtime::CompilerServices::FixedBufferAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_ElementType", &Self::m_ElementType, kKavexFieldPrivate);
    kx.Field("m_Length", &Self::m_Length, kKavexFieldPrivate);
KX_END()
