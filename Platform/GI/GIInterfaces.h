#pragma once
// The small interfaces the GI solver layer and the engine hand each other:
// tagged allocation, releasable objects, GPU textures and their updaters,
// and a system whose solution space has outputs to hand on.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/Hash128.h"

struct GIInputWorkspace;
struct GIVisibilityData;

class GIAllocator
{
public:
    virtual ~GIAllocator() = default;
    // The tag names what the block is for in the owner's accounting.
    virtual void* Allocate(size_t size, size_t alignment, const char* tag) = 0;
    virtual void Free(void* block, const char* tag) = 0;
};

class GIReleasable
{
public:
    // Gives the object back; it must not be used afterwards.
    virtual void Release() = 0;

protected:
    virtual ~GIReleasable() = default;
};

// What an output destination holds, as the solver names it.
enum GITextureFormat : int32_t
{
    kGITextureFormatRGBA8 = 3,  // RGBM irradiance, or directionality
    kGITextureFormatRGB9E5 = 11,
};

// The irradiance output a solver makes (its properties and solution spaces say).
enum GIIrradianceOutputFormat : int32_t
{
    kGIIrradianceOutputRGB9E5 = 5,
    kGIIrradianceOutputRGBM = 6,
};

// Where one output of a system goes: the address of the system's first texel
// and the bytes from one row to the next.
class GITextureUpdater : public GIReleasable
{
public:
    virtual void* GetTextureData() = 0;
    virtual int32_t GetRowPitch() const = 0;
    // The colour space the decoder of the texture reads in (1 linear, else gamma).
    virtual int32_t GetColorSpace() const = 0;
    // Whether the destination holds the format the solver will write.
    virtual bool IsFormatCompatible(int32_t textureFormat) const = 0;
};

class GIGpuTexture : public GIReleasable
{
public:
    virtual GITextureUpdater* GetTextureUpdater() = 0;
};

enum GIOutputKind : int32_t
{
    kGIOutputIrradiance = 0,
    kGIOutputDirectionality = 1,
    kGIOutputKindCount = 2,
};

// What a system's solve takes its surfaces' albedo and emission from (the
// solver's set-parameter value): the two buffers of GISolverBuffers.h; the
// other inputs stay null here. Changed says the buffers are new.
struct GISystemAlbedoData
{
    const void* albedoBuffer = nullptr;
    const void* emissiveBuffer = nullptr;
    const void* otherInputs[3] = {nullptr, nullptr, nullptr};
    bool changed = false;
};
static_assert(sizeof(GISystemAlbedoData) == 48, "the set-parameter value is 48 bytes");

class GISolutionSpace
{
public:
    virtual ~GISolutionSpace() = default;
    virtual bool HasNewOutput() const = 0;
    // Hands the new output of every kind to its GPU texture.
    virtual void HandOutput() = 0;
    virtual bool IsOutputValid(GIOutputKind kind) const = 0;
    // A solve step's new irradiance (linear RGB), handed out by the next HandOutput.
    virtual void TakeSolution(const float /*irradiance*/[3]) {}
};

// The solver's record of one system. The solution space is attached once,
// after everything the output path reads is in place; the solver's thread
// takes the system up only once it sees it.
class GISystemBase
{
public:
    virtual ~GISystemBase() = default;
    // Called after a solve step of the system, on the solver's thread.
    virtual void UpdateTextures() = 0;

    void SetSolutionSpace(GISolutionSpace* space) { m_SolutionSpace.store(space, std::memory_order_release); }
    GISolutionSpace* GetSolutionSpace() const { return m_SolutionSpace.load(std::memory_order_acquire); }

    const Hash128& GetIdentifier() const { return m_Identifier; }
    void SetIdentifier(const Hash128& identifier) { m_Identifier = identifier; }
    // Solves left: -1 without end, 0 none; a step counts a positive value down.
    int32_t GetSolveCounter() const { return m_SolveCounter.load(std::memory_order_acquire); }
    void SetSolveCounter(int32_t count) { m_SolveCounter.store(count, std::memory_order_release); }
    // The environment whose light the system receives (a set-parameter target).
    void SetEnvironment(const Hash128& environment) { m_Environment = environment; }
    const Hash128& GetEnvironment() const { return m_Environment; }
    // The albedo and emission the system's solve takes (a set-parameter target).
    void SetAlbedoData(const GISystemAlbedoData& data) { m_AlbedoData = data; }
    const GISystemAlbedoData& GetAlbedoData() const { return m_AlbedoData; }
    // Solved afresh by the next step whatever its counter.
    bool IsMarked() const { return m_Marked; }
    void SetMarked(bool marked) { m_Marked = marked; }
    // The precomputed inputs the system was allocated from (the caller keeps them).
    void SetInputs(const GIInputWorkspace* workspace, const GIVisibilityData* visibility)
    {
        m_InputWorkspace = workspace;
        m_Visibility = visibility;
    }
    const GIInputWorkspace* GetInputWorkspace() const { return m_InputWorkspace; }

private:
    std::atomic<GISolutionSpace*> m_SolutionSpace{nullptr};
    Hash128 m_Identifier;
    std::atomic<int32_t> m_SolveCounter{0};
    Hash128 m_Environment;
    GISystemAlbedoData m_AlbedoData;
    bool m_Marked = false;
    const GIInputWorkspace* m_InputWorkspace = nullptr;
    const GIVisibilityData* m_Visibility = nullptr;
};
