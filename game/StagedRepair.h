#pragma once
// Restores the core's condition in three stages, 1.2 s after it starts and
// then every 3 s; each stage also adds 2 to the load.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace Game
{
struct GameController;

struct StagedRepair : QuarnEngine::KavexBehaviour
{
    QuarnEngine::GameObject* controllerObject;
    int32_t step;

    void Begin();
    void Step();
};

// One stage on the controller's condition and load; stages beyond 3 do nothing.
void ApplyRepairStage(GameController& controller, int32_t stage);
} // namespace Game
