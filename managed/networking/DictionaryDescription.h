#pragma once
// The fields of a closed Dictionary`2 as the package registers them (KX_CLASS
// in the base class library's image), inflated from the open definition.
#include "managed/corlib/CorlibCollections.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::Networking
{
template <class D>
void DescribeDictionary(KavexClassBuilder<D>& kx)
{
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Keys", &D::m_Keys, kKavexFieldPrivate);
    kx.Field("m_Values", &D::m_Values, kKavexFieldPrivate);
    kx.Field("m_Count", &D::m_Count, kKavexFieldPrivate);
    kx.Field("m_Version", &D::m_Version, kKavexFieldPrivate);
    kx.Field("m_Buckets", &D::m_Buckets, kKavexFieldPrivate);
    kx.template InflatedFrom<System::Collections::Generic::Dictionary<System::Collections::Generic::GenericParameter*,
                                                                      System::Collections::Generic::GenericParameter*>>();
}
} // namespace QuarnEngine::Networking
