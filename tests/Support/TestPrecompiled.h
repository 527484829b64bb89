#pragma once
// Precompiled once for every test program: Google Test and the standard
// headers most tests use. Engine headers stay out, so touching one rebuilds
// only the tests that include it.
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
