#pragma once
// The value conversions of the tolerant reader: stored basic values of one
// type read into running fields of another (floating point, integers and
// bools among themselves, class ids into type pointers).

// Registers all 79 conversions once per process; the persistent manager calls
// it when it is created. Later calls do nothing.
void RegisterSafeBinaryReadConversions();
// Empties the registry at shutdown and keeps it marked as registered, so that
// nothing registers it again while the process ends.
void ClearConversionsAtShutdown();
// Empties the registry and forgets that it was registered (tests).
void ResetSafeBinaryReadConversionsForTests();
