#pragma once
// Managed classes of the scripting manager tests (ScriptingManagerTestClasses.cpp).
#include "Platform/Kavex/KavexObject.h"

namespace ManagerTests
{
inline constexpr const char kModuleAImage[] = "ManagerTests.ModuleA.dll";
inline constexpr const char kModuleBImage[] = "ManagerTests.ModuleB.dll";

struct OnlyInModuleB : KavexObject {};
} // namespace ManagerTests
