// Attribute base classes.
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

KX_CLASS(kCorlibImage, "System", "Attribute", System::Attribute, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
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
