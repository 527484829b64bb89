#pragma once
// The members of a closed List`1 as every image registers them, so a module
// can register List`1 over a value type of its own (KX_CLASS in the base
// class library's image, InflatedFrom the open definition).
#include "managed/corlib/CorlibCollections.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace System::Collections::Generic
{
template <class L>
void DescribeList(KavexClassBuilder<L>& kx)
{
    kx.Field("m_Items", &L::m_Items, kKavexFieldPrivate);
    kx.Field("m_Size", &L::m_Size, kKavexFieldPrivate);
    kx.Field("m_Version", &L::m_Version, kKavexFieldPrivate);
    kx.template Method<&L::ctor>(".ctor");
    kx.template Method<&L::get_Count>("get_Count", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&L::Add>("Add", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&L::get_Item>("get_Item", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&L::set_Item>("set_Item", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&L::Clear>("Clear", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&L::RemoveAt>("RemoveAt", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Implements<IList>();
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
}
} // namespace System::Collections::Generic
