// Custom attributes declared in C++ on classes, methods and fields. A query
// hands out an information block over the member's declaration list; every
// instance is built anew from the declaration when asked for.
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexMetadata.h"
#include "Runtime/Allocator/MemoryManager.h"

struct KavexCustomAttrInfo
{
    const dynamic_array<KavexAttribute>* m_Attributes;
};

namespace
{
const char kSourceFile[] = "Platform/Kavex/KavexAttributes";

std::atomic<int32_t> gLiveInfos{0};
KavexCachedCorlibClass gAttributeClass("System", "Attribute");
KavexCachedCorlibClass gObjectClass("System", "Object");

void Add(dynamic_array<KavexAttribute>& list, KavexClass* const* attributeSlot, KavexAttributeInit init)
{
    if (attributeSlot)
        list.push_back(KavexAttribute{attributeSlot, init});
}

bool Matches(const KavexAttribute& attribute, const KavexClass* attributeClass)
{
    const KavexClass* klass = *attribute.m_ClassSlot;
    return klass && attributeClass && KavexClassIsSubclassOf(klass, attributeClass, false);
}

const KavexAttribute* FindMatch(const dynamic_array<KavexAttribute>& list, const KavexClass* attributeClass)
{
    for (const KavexAttribute& attribute : list)
    {
        if (Matches(attribute, attributeClass))
            return &attribute;
    }
    return nullptr;
}

KavexCustomAttrInfo* NewInfo(const dynamic_array<KavexAttribute>& list)
{
    if (list.empty())
        return nullptr;
    void* memory = AllocateMemory(sizeof(KavexCustomAttrInfo), alignof(KavexCustomAttrInfo), kMemKavex, 0, kSourceFile,
                                  __LINE__);
    if (!memory)
        return nullptr;
    gLiveInfos.fetch_add(1, std::memory_order_relaxed);
    return new (memory) KavexCustomAttrInfo{&list};
}

KavexObject* Instantiate(const KavexAttribute& attribute)
{
    KavexClass* klass = *attribute.m_ClassSlot;
    KavexObject* object = klass ? KavexObjectNew(klass) : nullptr;
    if (object && attribute.m_Init)
        attribute.m_Init(object);
    return object;
}
} // namespace

void KavexClassAddAttribute(KavexClass* klass, KavexClass* const* attributeSlot, KavexAttributeInit init)
{
    if (klass)
        Add(klass->m_Attributes, attributeSlot, init);
}

void KavexMethodAddAttribute(KavexMethod* method, KavexClass* const* attributeSlot, KavexAttributeInit init)
{
    if (method)
        Add(method->m_Attributes, attributeSlot, init);
}

void KavexFieldAddAttribute(KavexField* field, KavexClass* const* attributeSlot, KavexAttributeInit init)
{
    if (field)
        Add(field->m_Attributes, attributeSlot, init);
}

KavexCustomAttrInfo* KavexCustomAttrsFromClass(const KavexClass* klass)
{
    return klass ? NewInfo(klass->m_Attributes) : nullptr;
}

KavexCustomAttrInfo* KavexCustomAttrsFromMethod(const KavexMethod* method)
{
    return method ? NewInfo(method->m_Attributes) : nullptr;
}

KavexCustomAttrInfo* KavexCustomAttrsFromField(const KavexField* field)
{
    return field ? NewInfo(field->m_Attributes) : nullptr;
}

bool KavexCustomAttrsHas(const KavexCustomAttrInfo* info, const KavexClass* attributeClass)
{
    return info && FindMatch(*info->m_Attributes, attributeClass);
}

KavexObject* KavexCustomAttrsGet(const KavexCustomAttrInfo* info, const KavexClass* attributeClass)
{
    const KavexAttribute* attribute = info ? FindMatch(*info->m_Attributes, attributeClass) : nullptr;
    return attribute ? Instantiate(*attribute) : nullptr;
}

KavexArray* KavexCustomAttrsConstruct(const KavexCustomAttrInfo* info)
{
    if (!info)
        return nullptr;
    KavexClass* elementClass = gAttributeClass.Get();
    if (!elementClass)
        elementClass = gObjectClass.Get();
    const dynamic_array<KavexAttribute>& list = *info->m_Attributes;
    KavexArray* array = KavexArrayNew(elementClass, list.size());
    if (!array)
        return nullptr;
    KavexObject** elements = static_cast<KavexObject**>(array->GetData());
    for (size_t i = 0; i < list.size(); ++i)
        KavexGCWriteBarrier(&elements[i], Instantiate(list[i]));
    return array;
}

void KavexCustomAttrsFree(KavexCustomAttrInfo* info)
{
    if (!info)
        return;
    gLiveInfos.fetch_sub(1, std::memory_order_relaxed);
    info->~KavexCustomAttrInfo();
    FreeMemory(info, kMemKavex);
}

int32_t KavexCustomAttrsGetLiveCount()
{
    return gLiveInfos.load(std::memory_order_relaxed);
}

bool KavexClassHasAttribute(const KavexClass* klass, const KavexClass* attributeClass)
{
    return klass && FindMatch(klass->m_Attributes, attributeClass);
}

bool KavexMethodHasAttribute(const KavexMethod* method, const KavexClass* attributeClass)
{
    return method && FindMatch(method->m_Attributes, attributeClass);
}

bool KavexFieldHasAttribute(const KavexField* field, const KavexClass* attributeClass)
{
    return field && FindMatch(field->m_Attributes, attributeClass);
}
