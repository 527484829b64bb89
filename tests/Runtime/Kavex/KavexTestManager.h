#pragma once
// A scripting manager for script-component tests: registered, knowing the
// given assemblies, awoken; and script assets of the test classes in its list.
#include <initializer_list>

class KavexManager;
class KavexScript;

KavexManager* MakeKavexTestManager(std::initializer_list<const char*> assemblies);
// A script of class `className` in "KavexTests.dll" (namespace "KavexTests",
// none for an empty name), awoken and registered in the manager's list.
KavexScript* MakeKavexTestScript(KavexManager& manager, const char* className);
