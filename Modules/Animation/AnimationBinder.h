#pragma once
// Binds the curves of a legacy Animation component to what they write:
// transform position, rotation, Euler angles and scale, a game object's
// active flag, properties of the renderer's materials, serialized fields of
// components and fields of scripts. Each distinct curve of the component
// (CurveKey) is resolved once into a BoundCurveTarget; the transforms the
// curves move are marked, and the top-most of them collected so that the
// component knows which hierarchies to tell after sampling. Main thread only.
#include <cstdint>
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Utilities/dynamic_array.h"

class KavexScript;
class Object;
class Transform;
class TypeTree;
struct Type;

// One distinct curve of a component. The texts belong to the clips' curve records.
struct CurveKey
{
    // The transform path below the component's transform; empty: the root.
    const char* path = "";
    const Type* type = nullptr;
    const char* attribute = "";
    const KavexScript* script = nullptr;
    // 0 until computed; never below 3 once it is.
    uint32_t hash = 0;

    uint32_t ComputeHash() const;
    bool operator==(const CurveKey& other) const;
};

struct CurveKeyHasher
{
    uint32_t operator()(const CurveKey& key) const { return key.hash ? key.hash : key.ComputeHash(); }
};

// The distinct curves of a component, each with its index in the bound array.
class CurveKeySet
{
public:
    using Map = core::hash_map<CurveKey, int32_t, CurveKeyHasher>;

    explicit CurveKeySet(MemLabelId label);
    // A new key gets the next index (the count before it); a known key keeps its own.
    int32_t Insert(const CurveKey& key);
    // Room for at least 2048 buckets.
    void Reserve();
    uint64_t size() const { return m_Keys.size(); }
    Map::const_iterator begin() const { return m_Keys.begin(); }
    Map::const_iterator end() const { return m_Keys.end(); }

private:
    Map m_Keys;
};

// The material kinds keep the property id in bits 5-28 of the kind word
// (22 bits of the id's index and its two kind bits) and the component in
// bits 29-31; the material index is kept in the target's pointer field.
uint32_t MakeMaterialTargetKind(uint32_t kind, int32_t propertyID, uint32_t component);
int32_t GetMaterialTargetPropertyID(uint32_t targetKind);
uint32_t GetMaterialTargetComponent(uint32_t targetKind);

class AnimationBinder
{
public:
    AnimationBinder();
    ~AnimationBinder();
    AnimationBinder(const AnimationBinder&) = delete;
    AnimationBinder& operator=(const AnimationBinder&) = delete;

    // The engine's own properties of a class on the target object: transform
    // values, material properties of a renderer, the active flag, and the
    // serialized fields (kinds 5, 6, 10, 12 and 13).
    bool BindBuiltinProperty(const Type* type, Object& target, const char* attribute, void*& outPointer, uint32_t& outKind);
    // A curve of any other class, through the binding cache.
    bool BindGenericCurve(const CurveKey& key, Object*& outTarget, Transform& target, void*& outPointer, uint32_t& outKind,
                          BoundCurveTarget& bound);
    // bound[i] for the key of index i; unbound entries keep kind 0.
    // affected gets the top-most transforms the curves move.
    void BindCurves(const CurveKeySet& keys, Transform& root, dynamic_array<BoundCurveTarget>& bound, dynamic_array<Transform*>& affected);
    // Unbound entries stay, kind 0, and sampling passes them over.
    static void RemoveUnboundCurves(CurveKeySet& keys, dynamic_array<BoundCurveTarget>& bound);
    // A sampled value into its target; false for a material index past the
    // renderer's materials.
    static bool SetFloatValue(const BoundCurveTarget& target, float value);

    uint64_t GetKeptTypeTreeCount() const { return m_TypeTrees.size(); }

private:
    const TypeTree* FindOrBuildTypeTree(const Type* type, Object& target, TypeTree*& scratch);

    struct KeptTypeTree
    {
        const Type* type;
        TypeTree* tree;
    };
    // By class, sorted; the trees live as long as the binder.
    dynamic_array<KeptTypeTree> m_TypeTrees;
};

AnimationBinder& GetAnimationBinder();

// The animated mark of the root and every transform below it goes.
void ClearTransformAnimatedFlags(Transform& root);
// Marked transforms from the root down, without the ones below a marked one.
void CollectAnimatedTransforms(Transform& root, dynamic_array<Transform*>& out);
// New entries are all zero (kind 0).
void ResizeBoundCurveTargets(dynamic_array<BoundCurveTarget>& targets, uint64_t count);
