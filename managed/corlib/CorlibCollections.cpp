// Registration of the collection classes. The generic definitions use
// GenericParameter for their parameters; List`1 of Int32, of String and of
// Object, and Dictionary`2 of String to Object, of Object to Int32 and of
// Int32 to Int32, are registered closed instances. A field of a closed generic type that is not
// registered has no class, and nothing serializes it.
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibListDescription.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace
{
using namespace System::Collections;
using namespace System::Collections::Generic;

using ObjectList = List<KavexObject*>;
using StringList = List<KavexString*>;
using StringObjectDictionary = Dictionary<KavexString*, KavexObject*>;
using ObjectIntDictionary = Dictionary<KavexObject*, int32_t>;
using IntDictionary = Dictionary<int32_t, int32_t>;
using DictionaryOpen = Dictionary<GenericParameter*, GenericParameter*>;

} // namespace

uint32_t System::Collections::Generic::DictionaryStringHash(const KavexString* text)
{
    if (!text)
        return 0;
    // FNV-1a over the UTF-16 units.
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < text->m_Length; ++i)
        hash = (hash ^ text->m_Chars[i]) * 16777619u;
    return hash;
}

namespace
{
struct ArrayListMembers : ArrayList
{
    void ctor() {}
    int32_t get_Count() { return m_Size; }
    int32_t Add(KavexObject* item)
    {
        if (!m_Items || uintptr_t(m_Size) == m_Items->Length())
        {
            const uintptr_t capacity = m_Items ? m_Items->Length() * 2 : 4;
            auto* items = static_cast<KavexArrayOf<KavexObject*>*>(
                KavexArrayNew(KavexClassFromName(KavexGetCorlib(), "System", "Object"), capacity));
            if (!items)
                CorlibRaise("InvalidOperationException", "Out of memory growing a list");
            for (int32_t i = 0; i < m_Size; ++i)
                (*items)[i] = (*m_Items)[i];
            KavexGCWriteBarrier(&m_Items, items);
        }
        KavexGCWriteBarrier(&(*m_Items)[m_Size], item);
        ++m_Version;
        return m_Size++;
    }
    KavexObject* get_Item(int32_t index)
    {
        if (index < 0 || index >= m_Size)
            CorlibRaise("ArgumentOutOfRangeException", "Index was out of range.");
        return (*m_Items)[index];
    }
};

struct HashtableMembers : Hashtable
{
    void ctor() {}
    int32_t get_Count() { return m_Count; }
};

template <class D>
void DescribeDictionary(KavexClassBuilder<D>& kx)
{
    kx.Field("m_Keys", &D::m_Keys, kKavexFieldPrivate);
    kx.Field("m_Values", &D::m_Values, kKavexFieldPrivate);
    kx.Field("m_Count", &D::m_Count, kKavexFieldPrivate);
    kx.Field("m_Version", &D::m_Version, kKavexFieldPrivate);
    kx.Field("m_Buckets", &D::m_Buckets, kKavexFieldPrivate);
    kx.template Method<&D::ctor>(".ctor");
    kx.template Method<&D::get_Count>("get_Count", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&D::Add>("Add", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&D::get_Item>("get_Item", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&D::set_Item>("set_Item", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&D::ContainsKey>("ContainsKey", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&D::TryGetValue>("TryGetValue", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&D::Remove>("Remove", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&D::Clear>("Clear", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Implements<IDictionary>();
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
}
} // namespace

KX_CLASS(kCorlibImage, "System", "IDisposable", System::IDisposable, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Abstract<void()>("Dispose");
KX_END()

KX_CLASS(kCorlibImage, "System.Collections", "IEnumerator", IEnumerator, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Abstract<bool()>("MoveNext");
    kx.Abstract<KavexObject*()>("get_Current");
    kx.Abstract<void()>("Reset");
KX_END()

KX_CLASS(kCorlibImage, "System.Collections", "IList", IList, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Abstract<int32_t()>("get_Count");
KX_END()

KX_CLASS(kCorlibImage, "System.Collections", "IDictionary", IDictionary, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Abstract<int32_t()>("get_Count");
KX_END()

KX_CLASS(kCorlibImage, "System.Collections", "ArrayList", ArrayList, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_Items", &Self::m_Items, kKavexFieldPrivate);
    kx.Field("m_Size", &Self::m_Size, kKavexFieldPrivate);
    kx.Field("m_Version", &Self::m_Version, kKavexFieldPrivate);
    kx.Method<&ArrayListMembers::ctor>(".ctor");
    kx.Method<&ArrayListMembers::get_Count>("get_Count", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&ArrayListMembers::Add>("Add", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&ArrayListMembers::get_Item>("get_Item", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Implements<IList>();
KX_END()

KX_CLASS(kCorlibImage, "System.Collections", "Hashtable", Hashtable, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_Keys", &Self::m_Keys, kKavexFieldPrivate);
    kx.Field("m_Values", &Self::m_Values, kKavexFieldPrivate);
    kx.Field("m_Count", &Self::m_Count, kKavexFieldPrivate);
    kx.Field("m_Version", &Self::m_Version, kKavexFieldPrivate);
    kx.Method<&HashtableMembers::ctor>(".ctor");
    kx.Method<&HashtableMembers::get_Count>("get_Count", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Implements<IDictionary>();
KX_END()

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", ListOpenDefinition, KavexObject)
    DescribeList(kx);
    kx.GenericDefinition();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<int32_t>, KavexObject)
    DescribeList(kx);
    kx.InflatedFrom<ListOpenDefinition>();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", StringList, KavexObject)
    DescribeList(kx);
    kx.InflatedFrom<ListOpenDefinition>();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", ObjectList, KavexObject)
    DescribeList(kx);
    kx.InflatedFrom<ListOpenDefinition>();
KX_END()

KX_CLASS(kCorlibImage, "System.Collections.Generic", "Dictionary`2", DictionaryOpen, KavexObject)
    DescribeDictionary(kx);
    kx.GenericDefinition();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "Dictionary`2", StringObjectDictionary, KavexObject)
    DescribeDictionary(kx);
    kx.InflatedFrom<DictionaryOpen>();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "Dictionary`2", ObjectIntDictionary, KavexObject)
    DescribeDictionary(kx);
    kx.InflatedFrom<DictionaryOpen>();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "Dictionary`2", IntDictionary, KavexObject)
    DescribeDictionary(kx);
    kx.InflatedFrom<DictionaryOpen>();
KX_END()
