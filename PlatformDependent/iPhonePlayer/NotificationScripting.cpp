#include "PlatformDependent/iPhonePlayer/NotificationScripting.h"
#include <new>

namespace
{
template <class Record>
Record* NewRecord(ThreadSharedObject* notification)
{
    void* memory = AllocateMemory(sizeof(Record), alignof(Record), kMemDefault, 0, __FILE__, __LINE__);
    if (!memory)
    {
        if (notification)
            notification->Release();
        return nullptr;
    }
    Record* record = new (memory) Record();
    record->notification = notification;
    return record;
}

template <class Record>
void DestroyRecord(void* pointer)
{
    if (!pointer)
        return;
    Record* record = static_cast<Record*>(pointer);
    if (record->notification)
        record->notification->Release();
    record->~Record();
    FreeMemory(record, kMemDefault);
}
} // namespace

LocalNotificationRecord* NewLocalNotificationRecord(ThreadSharedObject* notification)
{
    return NewRecord<LocalNotificationRecord>(notification);
}

RemoteNotificationRecord* NewRemoteNotificationRecord(ThreadSharedObject* notification)
{
    return NewRecord<RemoteNotificationRecord>(notification);
}

void NotificationScripting::DestroyLocal(void* record)
{
    DestroyRecord<LocalNotificationRecord>(record);
}

void NotificationScripting::DestroyRemote(void* record)
{
    DestroyRecord<RemoteNotificationRecord>(record);
}
