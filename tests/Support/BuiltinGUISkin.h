#pragma once
// The immediate-mode GUI's built-in skin for tests: a GUISkin script object
// made in the built-in resource file's place, where the native default-skin
// lookup finds it. The caller keeps the fake files for the skin's lifetime
// and, before the object model goes, resets the built-in resources
// (ResetBuiltinResourcesForTests).
#include <memory>
#include "tests/Support/FakePersistentManager.h"

class KavexManager;
namespace QuarnEngine
{
struct GUISkin;
}

// Null when the skin's script class does not resolve.
QuarnEngine::GUISkin* InstallBuiltinGUISkinForTests(KavexManager& manager, std::unique_ptr<FakePersistentManager>& files);
