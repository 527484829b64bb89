/*
 * Keeps one process-wide flag for gyroscope input, true until a setter call changes it.
 */
#include "PlatformDependent/iPhonePlayer/MotionSensors.h"

namespace
{
bool gGyroscopeInputAllowed = true;
} // namespace

void StartMotionSensors() {}

bool IsGyroscopeInputAllowed() { return gGyroscopeInputAllowed; }
void SetGyroscopeInputAllowed(bool allowed) { gGyroscopeInputAllowed = allowed; }
