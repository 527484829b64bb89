#pragma once
// The class half of the object model's start for programs that run without
// the whole engine start (tools, tests, benchmarks, fuzz targets): every
// engine class registered, plus the caller's, then numbered and initialised.
// The base object module must be initialised first.
using RegisterExtraClassesFunction = void (*)();

// False when the type registry could not number the classes.
bool StartObjectModelClasses(RegisterExtraClassesFunction registerExtraClasses = nullptr);
