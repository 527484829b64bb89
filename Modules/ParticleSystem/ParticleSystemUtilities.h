#pragma once
// Small helpers the particle modules share: the inverse-lerp range mapping,
// the conversions between simulation and module spaces, and the force-field
// parameter block that update jobs read while the main thread may replace it.
#include <atomic>
#include <cstdint>
#include <utility>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

// (scale, offset) so that v * scale + offset maps [min, max] onto [0, 1]; an
// empty range (|max - min| <= 1e-9) takes min as its scale.
std::pair<float, float> CalculateInverseLerpOffsetScale(float min, float max);

// The 3x3 that turns module-space vectors into simulation space.
Matrix3x3f GetSpaceConversionMatrix3(bool simulationIsWorld, bool moduleIsWorld, const Matrix4x4f& localToWorld,
                                     const Matrix4x4f& worldToLocal, const Vector3f& emitterScale);
// True with (localToWorld, worldToLocal) for world simulation or the reverse
// for local when the spaces differ; false with identities when they agree.
bool GetSpaceConversionMatrices(bool simulationIsWorld, bool moduleIsWorld, const Matrix4x4f& localToWorld,
                                const Matrix4x4f& worldToLocal, Matrix3x3f& toSimulation, Matrix3x3f& fromSimulation);
bool GetSpaceConversionTransforms(bool simulationIsWorld, bool moduleIsWorld, const Matrix4x4f& localToWorld,
                                  const Matrix4x4f& worldToLocal, Matrix4x4f& toSimulation, Matrix4x4f& fromSimulation);

// A force field's settings, shared by reference count with the jobs that read it.
struct ForceFieldParameters
{
    static constexpr int kCurveCount = 9;

    explicit ForceFieldParameters(MemLabelId label);
    ForceFieldParameters(const ForceFieldParameters&) = delete;
    ForceFieldParameters& operator=(const ForceFieldParameters&) = delete;

    static ForceFieldParameters* Create(MemLabelId label);
    // Drops one reference; the last frees the block.
    void Release();
    // The block itself when unshared, else a private copy (one reference
    // moves from the old block to it).
    static ForceFieldParameters* MakeUnique(ForceFieldParameters* block);

    MemLabelId label;
    std::atomic<int32_t> refCount{1};
    int32_t shape = 0;
    float startRange = 0.0f;
    float endRange = 1.0f;
    MinMaxCurve curves[kCurveCount];
    int32_t vectorFieldInstanceID = 0;
    int32_t cachedTextureInstanceID = 0;
    dynamic_array<Vector4f> texels;
    int32_t cacheWidth = 0;
    int32_t cacheHeight = 0;
    int32_t cacheDepth = 0;
};

// The force fields the external-forces module reads.
dynamic_array<void*>* GetForceFieldList();
void CreateForceFieldList();
void DestroyForceFieldList();
