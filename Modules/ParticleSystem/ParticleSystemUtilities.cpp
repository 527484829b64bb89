/*
 * Shared helpers for the particle modules: range remapping, conversion between module and
 * simulation space, and the storage behind force fields. Force field parameters live in
 * reference-counted blocks that holders may share; MakeUnique gives a holder a block of its own
 * before it writes, and Release frees a block with its last reference. The list of force fields is
 * a single global that has to be created before use and destroyed explicitly.
 */
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include <cmath>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
// Null until CreateForceFieldList and again after DestroyForceFieldList. Nothing here locks it.
dynamic_array<void*>* gParticleForceFields = nullptr;

// The translation is lost, so the result suits directions and extents, not positions.
Matrix3x3f RotationPart(const Matrix4x4f& matrix)
{
    Matrix3x3f out;
    out.FromMatrix4x4(matrix);
    return out;
}

Matrix4x4f IdentityMatrix4()
{
    Matrix4x4f out;
    out.SetIdentity();
    return out;
}

Matrix3x3f IdentityMatrix3()
{
    Matrix3x3f out;
    out.SetIdentity();
    return out;
}
} // namespace

// Returns the scale first and the offset second, for value * scale + offset. A range of 2 to 6
// gives 0.25 and -0.5, so 2 maps to 0, 4 to 0.5 and 6 to 1.
std::pair<float, float> CalculateInverseLerpOffsetScale(float min, float max)
{
    const float range = max - min;
    const float scale = std::fabs(range) > 1e-9f ? 1.0f / range : min;
    return {scale, -min * scale};
}

Matrix3x3f GetSpaceConversionMatrix3(bool simulationIsWorld, bool moduleIsWorld, const Matrix4x4f& localToWorld,
                                     const Matrix4x4f& worldToLocal, const Vector3f& emitterScale)
{
    if (simulationIsWorld && !moduleIsWorld)
        return RotationPart(localToWorld);
    if (moduleIsWorld && !simulationIsWorld)
    {
        Matrix3x3f out = RotationPart(worldToLocal);
        const float scales[3] = {emitterScale.x, emitterScale.y, emitterScale.z};
        // Scaling whole columns applies the emitter scale to the world-space input before it is
        // turned into local space; scaling rows would apply it afterwards.
        for (int column = 0; column < 3; ++column)
        {
            for (int row = 0; row < 3; ++row)
                out.Get(row, column) *= scales[column];
        }
        return out;
    }
    Matrix3x3f out = IdentityMatrix3();
    if (simulationIsWorld && moduleIsWorld)
    {
        out.Get(0, 0) = emitterScale.x;
        out.Get(1, 1) = emitterScale.y;
        out.Get(2, 2) = emitterScale.z;
    }
    return out;
}

bool GetSpaceConversionMatrices(bool simulationIsWorld, bool moduleIsWorld, const Matrix4x4f& localToWorld,
                                const Matrix4x4f& worldToLocal, Matrix3x3f& toSimulation, Matrix3x3f& fromSimulation)
{
    Matrix4x4f to, from;
    const bool differ = GetSpaceConversionTransforms(simulationIsWorld, moduleIsWorld, localToWorld, worldToLocal, to, from);
    toSimulation = RotationPart(to);
    fromSimulation = RotationPart(from);
    return differ;
}

// Both outputs are written in either case. False tells the caller that they are identities and the
// conversion can be skipped. The emitter scale plays no part here, unlike in
// GetSpaceConversionMatrix3.
bool GetSpaceConversionTransforms(bool simulationIsWorld, bool moduleIsWorld, const Matrix4x4f& localToWorld,
                                  const Matrix4x4f& worldToLocal, Matrix4x4f& toSimulation, Matrix4x4f& fromSimulation)
{
    if (simulationIsWorld == moduleIsWorld)
    {
        toSimulation = IdentityMatrix4();
        fromSimulation = IdentityMatrix4();
        return false;
    }
    toSimulation = simulationIsWorld ? localToWorld : worldToLocal;
    fromSimulation = simulationIsWorld ? worldToLocal : localToWorld;
    return true;
}

ForceFieldParameters::ForceFieldParameters(MemLabelId inLabel) : label(inLabel), texels(inLabel) {}

ForceFieldParameters* ForceFieldParameters::Create(MemLabelId label)
{
    void* memory = AllocateMemory(sizeof(ForceFieldParameters), 8, label, 0, __FILE__, __LINE__);
    return new (memory) ForceFieldParameters(label);
}

void ForceFieldParameters::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes writes by earlier releasers visible before the block is
    // destroyed.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied out first because the member is gone once the destructor has run.
    const MemLabelId blockLabel = label;
    this->~ForceFieldParameters();
    FreeMemory(this, blockLabel);
}

// Takes over the caller's reference to block, so the caller must go on with the returned pointer
// and drop the old one.
ForceFieldParameters* ForceFieldParameters::MakeUnique(ForceFieldParameters* block)
{
    if (block->refCount.load(std::memory_order_acquire) == 1)
        return block;
    ForceFieldParameters* copy = Create(block->label);
    // Fields are copied one by one, so a new field must be added here or shared blocks lose it
    // when split. The reference count stays out, as the copy has its own holder.
    copy->shape = block->shape;
    copy->startRange = block->startRange;
    copy->endRange = block->endRange;
    copy->length = block->length;
    copy->gravityFocus = block->gravityFocus;
    copy->rotationRandomness = block->rotationRandomness;
    copy->multiplyDragByParticleSize = block->multiplyDragByParticleSize;
    copy->multiplyDragByParticleVelocity = block->multiplyDragByParticleVelocity;
    for (int i = 0; i < kCurveCount; ++i)
        copy->curves[i] = block->curves[i];
    copy->vectorFieldInstanceID = block->vectorFieldInstanceID;
    copy->cachedTextureInstanceID = block->cachedTextureInstanceID;
    copy->texels = block->texels;
    copy->cacheWidth = block->cacheWidth;
    copy->cacheHeight = block->cacheHeight;
    copy->cacheDepth = block->cacheDepth;
    // Comes after the copying, because the other holders may have let go meanwhile and this
    // release may then free block.
    block->Release();
    return copy;
}

dynamic_array<void*>* GetForceFieldList()
{
    return gParticleForceFields;
}

void CreateForceFieldList()
{
    if (gParticleForceFields)
        return;
    void* memory = AllocateMemory(sizeof(dynamic_array<void*>), alignof(dynamic_array<void*>), kMemParticles, 0, __FILE__, __LINE__);
    gParticleForceFields = new (memory) dynamic_array<void*>(kMemParticles);
}

void DestroyForceFieldList()
{
    if (!gParticleForceFields)
        return;
    // Placement new in CreateForceFieldList calls for an explicit destructor before the memory is
    // freed. The force fields the entries point to are left alone.
    gParticleForceFields->~dynamic_array<void*>();
    FreeMemory(gParticleForceFields, kMemParticles);
    gParticleForceFields = nullptr;
}
