#pragma once
// Precompiled once for every test program: Google Test and the standard
// headers most tests use; the engine's most included headers join them from
// cmake/EnginePrecompiled.h (touching one of those rebuilds every test
// program, touching any other only the tests that include it).
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
