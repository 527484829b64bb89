// Managed classes of the scripting manager tests: module assemblies with
// classes only they hold, and nested classes.
#include "tests/Runtime/Scripting/ScriptingManagerTestClasses.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace
{
struct OnlyInModuleA : KavexObject {};
struct Outer : KavexObject {};
struct Inner : KavexObject {};
struct SecondInner : KavexObject {};
} // namespace

KX_CLASS(ManagerTests::kModuleAImage, "QuarnEngine", "OnlyInModuleA", OnlyInModuleA, KavexObject)
KX_END()

KX_CLASS(ManagerTests::kModuleAImage, "ManagerTests", "Outer", Outer, KavexObject)
KX_END()

KX_CLASS(ManagerTests::kModuleAImage, "", "Inner", Inner, KavexObject)
    kx.NestedIn<Outer>();
KX_END()

KX_CLASS(ManagerTests::kModuleAImage, "", "SecondInner", SecondInner, KavexObject)
    kx.NestedIn<Inner>();
KX_END()

KX_CLASS(ManagerTests::kModuleBImage, "ManagerTests", "OnlyInModuleB", ManagerTests::OnlyInModuleB, KavexObject)
KX_END()
