#pragma once
// The identity values of the last "deviceInfo" the core looked at, kept in
// memory only (every run starts empty), and the check that decides whether
// a newly built full event is due.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

namespace QuarnEngine
{
namespace Analytics
{
class DeviceInfoEvent;

struct DeviceInfoSnapshot
{
    core::string osVersion;
    core::string appVersion;
    core::string engineVersion;
    bool debugBuild = false;
};

// Compares the event's identity values with the snapshot and copies them in
// (the application version takes part in the comparison only when asked).
// Nothing differed, or the event's hash equals the stored one: the stored
// hash, and the event stays unfilled. Otherwise the event is filled and its
// hash returned, for the caller to store and send.
uint32_t CheckDeviceInfoChanged(DeviceInfoSnapshot& snapshot, DeviceInfoEvent& event, uint32_t storedHash, bool appVersionCounts);
} // namespace Analytics
} // namespace QuarnEngine
