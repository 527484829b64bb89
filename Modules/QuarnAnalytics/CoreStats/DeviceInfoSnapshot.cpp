#include "Modules/QuarnAnalytics/CoreStats/DeviceInfoSnapshot.h"
#include "Modules/QuarnAnalytics/Public/Events/DeviceInfoEvent.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace
{
// Byte-wise; the snapshot takes the new value either way.
template <class T>
bool TakeSnapshotValue(T& kept, const T& value)
{
    const bool differs = !(kept == value);
    kept = value;
    return differs;
}
} // namespace

uint32_t CheckDeviceInfoChanged(DeviceInfoSnapshot& snapshot, DeviceInfoEvent& event, uint32_t storedHash, bool appVersionCounts)
{
    bool changed = TakeSnapshotValue(snapshot.osVersion, event.GetOSVersion());
    const bool appChanged = TakeSnapshotValue(snapshot.appVersion, event.GetAppVersion());
    changed = (appVersionCounts && appChanged) || changed;
    changed = TakeSnapshotValue(snapshot.engineVersion, event.GetEngineVersion()) || changed;
    changed = TakeSnapshotValue(snapshot.debugBuild, event.IsDebugBuild()) || changed;
    if (!changed || event.GetHash() == storedHash)
        return storedHash;
    event.FillDetails();
    return event.GetHash();
}
} // namespace Analytics
} // namespace QuarnEngine
