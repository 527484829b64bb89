#pragma once
// The managed classes of the particle module ("QuarnEngine.ParticleSystemModule.dll").
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine
{
inline constexpr const char kParticleSystemModuleImage[] = "QuarnEngine.ParticleSystemModule.dll";

// How Stop ends the particles (QuarnEngine.ParticleSystemStopBehavior).
enum ParticleSystemStopBehavior : int32_t
{
    kStopEmittingAndClear = 0,
    kStopEmitting = 1,
};

struct ParticleSystem : Component
{
    // The system's main module: a view that reaches its system.
    struct MainModule
    {
        ParticleSystem* m_ParticleSystem;

        float get_startDelayMultiplier();
        void set_startDelayMultiplier(float value);
    };

    // With children.
    void Play();
    void PlayWithChildren(bool withChildren);
    // With children, stop emitting.
    void Stop();
    void StopWith(bool withChildren, int32_t stopBehavior);
    void Emit(int32_t count);
    MainModule get_main() { return MainModule{this}; }
};
} // namespace QuarnEngine
