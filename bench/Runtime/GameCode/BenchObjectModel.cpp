/*
 * Stores up to eight registration callbacks and runs them in the order added when
 * BenchObjectModelStarted is first called; later calls return that first result, so a callback
 * added afterwards is never run.
 */
#include "bench/Runtime/GameCode/BenchObjectModel.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/ObjectModelStart.h"

namespace
{
constexpr int kMaxRegistrations = 8;
// Zero-initialised before any dynamic initialiser runs, so other files can add callbacks whatever
// their initialisation order.
BenchClassRegistration gRegistrations[kMaxRegistrations];
int gRegistrationCount = 0;

bool StartObjectModel()
{
    InitializeBaseObjectModule();
    return StartObjectModelClasses([] {
        for (int i = 0; i < gRegistrationCount; ++i)
            gRegistrations[i]();
    });
}
}

bool AddBenchClassRegistration(BenchClassRegistration registration)
{
    if (gRegistrationCount == kMaxRegistrations)
        return false;
    gRegistrations[gRegistrationCount++] = registration;
    return true;
}

bool BenchObjectModelStarted()
{
    static const bool started = StartObjectModel();
    return started;
}
