/*
 * Begin starts a repeating call of Step, whose counter picks the stage that ApplyRepairStage
 * applies to the controller.
 */
#include "game/StagedRepair.h"
#include "game/GameController.h"
#include "game/SceneCalls.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
void ApplyRepairStage(GameController& controller, int32_t stage)
{
    // Each stage works from the condition as it is then. From 40 the stages give 60, 80 and 100,
    // equal steps if nothing else changes it in between.
    const float d = controller.condition;
    switch (stage)
    {
    case 1: controller.condition = d + (100.0f - d) / 3.0f; break;
    case 2: controller.condition = d + (100.0f - d) * 0.5f; break;
    case 3: controller.condition = d + (100.0f - d); break;
    default: return;
    }
    controller.load += 2.0f;
}

void StagedRepair::Begin()
{
    InvokeRepeating(this, "Step", 1.2f, 3.0f);
    step = 0;
}

void StagedRepair::Step()
{
    // The timer is not stopped here; calls after the third just raise the counter.
    step += 1;
    if (step >= 1 && step <= 3)
        ApplyRepairStage(*ComponentOf<GameController>(controllerObject), step);
}
} // namespace Game

using Game::StagedRepair;

KX_CLASS(Game::kGameImage, "Game", "StagedRepair", StagedRepair, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(controllerObject)
    KX_FIELD(step)
    kx.Method<&Self::Begin>("Start");
    KX_METHOD(Step)
KX_END()
