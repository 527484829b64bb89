#pragma once
// Script assets of the test classes, in a scripting manager's list.
class KavexManager;
class KavexScript;

// A script of class `className` in "KavexTests.dll" (namespace "KavexTests",
// none for an empty name), awoken and registered in the manager's list.
KavexScript* MakeKavexTestScript(KavexManager& manager, const char* className);
