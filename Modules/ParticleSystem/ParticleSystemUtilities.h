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
#include "Runtime/Math/Vector2.h"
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

enum ForceFieldShape : int32_t
{
    kForceFieldSphere = 0,
    kForceFieldHemisphere = 1,
    kForceFieldCylinder = 2,
    kForceFieldBox = 3,
};

// A force field's settings, shared by reference count with the jobs that read it.
struct ForceFieldParameters
{
    // The curves, in this order, all over the normalized distance in the range.
    enum Curve
    {
        kDirectionX,
        kDirectionY,
        kDirectionZ,
        kGravity,
        kRotationSpeed,
        kRotationAttraction,
        kDrag,
        kVectorFieldSpeed,
        kVectorFieldAttraction,
        kCurveCount
    };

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
    float length = 1.0f;       // the cylinder's height along local y
    float gravityFocus = 0.0f; // the fraction of the range where gravity turns
    Vector2f rotationRandomness = Vector2f(0.0f, 0.0f); // turns about local x and z, centred on 0
    bool multiplyDragByParticleSize = true;
    bool multiplyDragByParticleVelocity = true;
    MinMaxCurve curves[kCurveCount];
    int32_t vectorFieldInstanceID = 0;
    // The voxels of the texture cachedTextureInstanceID names, x fastest, then
    // y, then z (r, g, b the vector); empty, with a size of 0, when it has none.
    int32_t cachedTextureInstanceID = 0;
    dynamic_array<Vector4f> texels;
    int32_t cacheWidth = 0;
    int32_t cacheHeight = 0;
    int32_t cacheDepth = 0;
};

class Component;

// What the external forces module asks of a force-field component: the
// component (its game object, which may be null, and its enabled state) and
// the parameter block it holds, which gathering may replace by a private
// copy. A component implements it beside its Behaviour base.
class ParticleForceFieldSource
{
public:
    virtual const Component& GetForceFieldComponent() const = 0;
    virtual ForceFieldParameters*& GetForceFieldParameters() = 0;

protected:
    ~ParticleForceFieldSource() = default;
};

// The force fields the external-forces module reads through the layer mask:
// each entry a ParticleForceFieldSource*, in the order they registered.
dynamic_array<void*>* GetForceFieldList();
void CreateForceFieldList();
void DestroyForceFieldList();
