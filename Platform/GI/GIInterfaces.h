#pragma once
// The small interfaces the GI solver layer and the engine hand each other:
// tagged allocation, releasable objects, GPU textures and their updaters,
// and a system whose solution space has outputs to hand on.
#include <cstddef>
#include <cstdint>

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

class GITextureUpdater : public GIReleasable
{
public:
    // Copies one row of new output into the texture.
    virtual void UpdateRow(int32_t row, const void* pixels, size_t bytes) = 0;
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

class GISolutionSpace
{
public:
    virtual ~GISolutionSpace() = default;
    virtual bool HasNewOutput() const = 0;
    // Hands the new output of every kind to its GPU texture.
    virtual void HandOutput() = 0;
    virtual bool IsOutputValid(GIOutputKind kind) const = 0;
};

class GISystemBase
{
public:
    virtual ~GISystemBase() = default;
    // Called after a solve step of the system, on the solver's thread.
    virtual void UpdateTextures() = 0;
    void SetSolutionSpace(GISolutionSpace* space) { m_SolutionSpace = space; }
    GISolutionSpace* GetSolutionSpace() const { return m_SolutionSpace; }

private:
    GISolutionSpace* m_SolutionSpace = nullptr;
};
