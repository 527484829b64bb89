#pragma once
// The native records behind the scripts' local and remote notifications and
// the bodies of QuarnEngine.iOS.NotificationHelper that free them. A record
// holds one platform notification object (shared, released when the record
// goes); a remote one also holds three texts of the notification. Records are
// allocated under the label "Default".
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

struct LocalNotificationRecord
{
    ThreadSharedObject* notification = nullptr;
};

struct RemoteNotificationRecord
{
    ThreadSharedObject* notification = nullptr;
    core::string alertBody{kMemString};
    core::string soundName{kMemString};
    core::string userInfo{kMemString};
};

// A new record under "Default" taking over one reference of the object (may be null).
LocalNotificationRecord* NewLocalNotificationRecord(ThreadSharedObject* notification);
RemoteNotificationRecord* NewRemoteNotificationRecord(ThreadSharedObject* notification);

namespace NotificationScripting
{
// Null frees nothing.
void DestroyLocal(void* record);
void DestroyRemote(void* record);
} // namespace NotificationScripting
