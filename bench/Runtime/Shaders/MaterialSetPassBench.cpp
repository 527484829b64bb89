// Material::SetPass of a built, unchanged material against Pass::Apply of
// the same pass with the material's sheet and state key, both on the null
// device with its call log off (goal: at most 1.2x).
#include <benchmark/benchmark.h>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// Builds one shared world of a null device, a runtime shader and its material, then times two
// routes through the same pass. Both benchmarks fetch the world before their loops, so whichever
// runs first pays for the setup outside its timing. One loop goes through the material, the other
// calls Apply directly with the shared data taken from that material. A setup that stops early
// leaves the material null, and both benchmarks then skip with an error.
struct SetPassBenchWorld
{
    GfxDeviceNull device;
    Shader* shader = nullptr;
    Material* material = nullptr;
    ShaderPassContext context;

    SetPassBenchWorld()
    {
        InitializeBaseObjectModule();
        if (!StartObjectModelClasses(nullptr))
            return;
        device.SetLogging(false);
        SetGfxDevice(&device);
        shader = CreateRuntimeShader("Bench/SetPass", 1);
        material = shader ? Material::CreateMaterial(shader, 0) : nullptr;
        // This first call happens outside the timed loops, so any work needed only once for a new
        // material is not counted in them.
        if (material)
            material->SetPass(0, context, 0);
    }
};

SetPassBenchWorld& GetSetPassBenchWorld()
{
    // Static storage keeps the device alive while the benchmarks run, which matters because
    // SetGfxDevice was handed its address.
    static SetPassBenchWorld world;
    return world;
}

void BM_MaterialSetPass(benchmark::State& state)
{
    SetPassBenchWorld& world = GetSetPassBenchWorld();
    if (!world.material)
    {
        state.SkipWithError("no material");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(world.material->SetPass(0, world.context, 0));
}
BENCHMARK(BM_MaterialSetPass);

void BM_PassApplyBaseline(benchmark::State& state)
{
    SetPassBenchWorld& world = GetSetPassBenchWorld();
    if (!world.material)
    {
        state.SkipWithError("no material");
        return;
    }
    // Taken once before the loop and released after it, so neither call is timed and the sheet
    // stays held while its address is in use.
    SharedMaterialData* shared = world.material->AcquireSharedData();
    Pass* pass = world.shader->GetParsedForm()->GetSubShader(0).GetPass(0);
    ShaderOwner owner{world.shader->GetName(), world.shader->GetInstanceID()};
    SubProgram* programs[ShaderState::kStageCount] = {};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            pass->Apply(static_cast<int32_t>(shared->stateKey), &shared->properties, world.context, &owner, nullptr, programs, nullptr));
    shared->Release();
}
BENCHMARK(BM_PassApplyBaseline);
} // namespace
