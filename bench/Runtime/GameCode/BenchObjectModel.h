#pragma once
// Starts the object model once for all benchmarks of this executable, the way
// engine start-up does, with the classes that the benchmark files add.
using BenchClassRegistration = void (*)();

// From a static initialiser of a benchmark file (before main); returns true.
bool AddBenchClassRegistration(BenchClassRegistration registration);
// The first call starts the model; false when it could not start.
bool BenchObjectModelStarted();
