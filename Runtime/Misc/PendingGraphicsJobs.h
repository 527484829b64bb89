#pragma once
// Completes the graphics jobs the device still holds before objects they may
// read are destroyed: the real device's SyncPendingJobs; nothing without a device.
void FinishPendingGraphicsJobs();
