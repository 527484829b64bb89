// The particle system as scripts reach it: play, stop, emit and the main
// module's start-delay multiplier.
#include <gtest/gtest.h>
#include "managed/ParticleSystemModule/ParticleSystemModuleTypes.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace ParticleSystemScriptTests
{
void RegisterParticleScriptTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gParticleScriptTestInternalCallsStaticInit(&RegisterParticleScriptTestInternalCalls, nullptr, 10);

class ParticleSystemScriptTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests(
            {{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {QuarnEngine::kParticleSystemModuleImage, 2}});
    }
};

TEST_F(ParticleSystemScriptTest, ScriptCallsReachTheSystemAndItsMainModule)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    ParticleSystem* native = NewRegisteredObject<ParticleSystem>();
    gameObject->AddComponentInternal(native);
    gameObject->Activate();
    auto* system = reinterpret_cast<QuarnEngine::ParticleSystem*>(Scripting::ScriptingWrapperFor(native));
    ASSERT_NE(system, nullptr);

    system->Play();
    EXPECT_TRUE(native->IsPlaying());
    system->Stop();
    EXPECT_FALSE(native->IsPlaying());
    EXPECT_TRUE(native->GetState().stopEmitting);
    system->Emit(15);
    EXPECT_EQ(native->GetParticleCount(), 15);

    QuarnEngine::ParticleSystem::MainModule main = system->get_main();
    EXPECT_EQ(main.get_startDelayMultiplier(), 0.0f) << "a new system starts without delay";
    main.set_startDelayMultiplier(0.01f);
    EXPECT_EQ(native->GetStartDelayMultiplier(), 0.01f);
    EXPECT_EQ(system->get_main().get_startDelayMultiplier(), 0.01f);
}
} // namespace ParticleSystemScriptTests
