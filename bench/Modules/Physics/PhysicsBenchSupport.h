#pragma once
// The object model with a physics manager, started once for all of this
// folder's benchmarks; false when it could not start.
bool StartPhysicsBenchObjectModel();
