#include "Modules/QuarnAnalytics/Dispatcher/DispatchEventData.h"
#include <utility>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr const char* kSourceFile = "Modules/QuarnAnalytics/Dispatcher/DispatchEventData";
}

DispatchEventData* DispatchEventData::Create(const core::string& type, const core::string& json, uint32_t flags,
                                             uint32_t kind, const core::string& url)
{
    void* memory = AllocateMemory(sizeof(DispatchEventData), alignof(DispatchEventData), kMemCloudService, 0,
                                  kSourceFile, __LINE__);
    DispatchEventData* event = new (memory) DispatchEventData();
    event->m_Type = type;
    event->m_JSON = json;
    event->m_URL = url;
    event->m_Flags = flags;
    event->m_Kind = kind;
    return event;
}

DispatchEventData* DispatchEventData::Create(core::string&& type, core::string&& json, uint32_t flags, uint32_t kind)
{
    const core::string empty;
    DispatchEventData* event = Create(empty, empty, flags, kind, empty);
    event->m_Type = std::move(type);
    event->m_JSON = std::move(json);
    return event;
}

void DispatchEventData::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~DispatchEventData();
    FreeMemory(this, kMemCloudService);
}
