#pragma once
// The managed classes of the particle module ("QuarnEngine.ParticleSystemModule.dll").
#include <cstdint>
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"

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
    // Bits of a particle record's flags.
    static constexpr uint32_t kParticleFlag3DSize = 1u << 0;
    static constexpr uint32_t kParticleFlag3DRotation = 1u << 1;
    static constexpr uint32_t kParticleFlagMeshIndex = 1u << 2;

    // One particle as scripts see it (QuarnEngine.ParticleSystem/Particle):
    // 128 bytes, angles in radians.
    struct Particle
    {
        Vector3 m_Position;
        Vector3 m_Velocity;
        Vector3 m_AnimatedVelocity;
        Vector3 m_InitialVelocity; // the emitter's at birth
        Vector3 m_AxisOfRotation;
        Vector3 m_Rotation;
        Vector3 m_AngularVelocity;
        Vector3 m_StartSize;
        Color32 m_StartColor;
        uint32_t m_RandomSeed;
        float m_Lifetime; // remaining, seconds
        float m_StartLifetime;
        int32_t m_MeshIndex;
        float m_EmitAccumulator0;
        float m_EmitAccumulator1;
        uint32_t m_Flags;

        // Degrees in; radians stored, the record then carries 3D rotation.
        void set_rotation3D(Vector3 degrees);
        void set_angularVelocity3D(Vector3 degreesPerSecond);
    };

    // A script emission's record and which of its values override the system's.
    struct EmitParams
    {
        Particle particle;
        bool positionSet;
        bool velocitySet;
        bool axisOfRotationSet;
        bool rotationSet;
        bool rotationalSpeedSet;
        bool startSizeSet;
        bool startColorSet;
        bool randomSeedSet;
        bool startLifetimeSet;
        bool meshIndexSet;
        bool applyShapeToPosition;
    };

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
    void StopChildren(bool withChildren);
    void StopWith(bool withChildren, int32_t stopBehavior);
    void Emit(int32_t count);
    void EmitWithParams(EmitParams emitParams, int32_t count);
    // Deprecated forms.
    void EmitParticle(Particle particle);
    void EmitAt(Vector3 position, Vector3 velocity, float size, float lifetime, Color32 color);
    float get_startDelay();
    void set_startDelay(float value);
    // The particles alive now.
    int32_t get_particleCount();
    MainModule get_main() { return MainModule{this}; }
};

struct ParticleSystemRenderer : Renderer
{
    // The meshes of its filled slots into the array's first elements; how many.
    int32_t GetMeshes(KavexArrayOf<Mesh*>* meshes);
};
} // namespace QuarnEngine
