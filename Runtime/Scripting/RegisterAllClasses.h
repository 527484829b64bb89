#pragma once
// Registers every engine class with the type registry under its module name.
// Run once during engine start-up, before TypeManager::InitializeAllTypes.
// Kept by hand until the scripting layer generates it.
void RegisterAllClasses();
