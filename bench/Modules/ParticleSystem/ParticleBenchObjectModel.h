#pragma once
// The object model the particle benchmarks create their systems in, started
// once for every benchmark of the program.

// False when the classes did not start or the particle manager is missing.
bool StartParticleBenchObjectModel();
