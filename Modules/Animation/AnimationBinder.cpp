/*
 * Resolves curve keys (path, type, script and attribute) to a raw pointer plus a kind that tells
 * how to write there. BindCurves takes the number stored with each key as its slot in the bound
 * array, so callers can address targets by that number. Transform, GameObject and Material keys go
 * through BindBuiltinProperty, Animator keys stay unbound, and other types go to the generic
 * binding cache. Material kinds also carry the shader property and component, which SetFloatValue
 * unpacks when it writes. Binding also flags the transforms whose local values are animated and
 * then collects them.
 */
#include "Modules/Animation/AnimationBinder.h"
#include <xxhash.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Serialize/TypeTreeQueries.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/AnimationBinder";
constexpr uint32_t kCurveKeySeed = 0x8f37154bu;
constexpr uint32_t kCurveKeyBuckets = 2048;
// Set in a type tree offset when the field lies in the script instance instead of the native
// object.
constexpr uint32_t kManagedFieldOffsetBit = 0x80000000u;
// A material target kind fills 32 bits: 5 for the kind, 24 for the property from bit 5, and 3 for
// the component from bit 29.
constexpr uint32_t kMaterialKindMask = 0x1Fu;
constexpr uint32_t kMaterialPropertyShift = 5;
constexpr uint32_t kMaterialPropertyBits = 24;
constexpr uint32_t kMaterialComponentShift = 29;
// Of a property id: the index in 22 bits, the two kind bits above it.
constexpr uint32_t kPropertyIndexBits = 22;

RuntimeStatic<AnimationBinder> gAnimationBinder(kMemAnimation, "Animation", "AnimationBinder", RuntimeStaticCreation::kOnFirstUse);

uint32_t HashText(const char* text)
{
    return XXH32(text, std::strlen(text), kCurveKeySeed);
}

bool TextEquals(const char* a, const char* b)
{
    // Two nulls are equal, but null and "" are not, even though ComputeHash gives both the same
    // hash.
    return a == b || (a && b && std::strcmp(a, b) == 0);
}

bool IsLocalTransformAttribute(const char* attribute)
{
    return TextEquals(attribute, "m_LocalRotation") || TextEquals(attribute, "m_LocalEuler") || TextEquals(attribute, "m_LocalPosition") ||
           TextEquals(attribute, "m_LocalScale");
}

// "x" .. "w", "r" .. "a", "scale.x/y" and "offset.x/y" after the property
// name; false for anything else.
bool ParseMaterialSuffix(const char* suffix, const char* attribute, uint32_t& kind, uint32_t& component)
{
    // The first character of the suffix picks the kind, and the last one of the whole attribute
    // tells x from y. For "_MainTex.offset.y" these are 'o' and 'y', which gives component 3.
    const size_t length = std::strlen(attribute);
    const char last = length ? attribute[length - 1] : '\0';
    switch (suffix[0])
    {
    case 'x':
        kind = kTargetMaterialVector;
        component = 0;
        return true;
    case 'r':
        // ".rgb" and the like name no single component.
        if (last != 'r')
            return false;
        kind = kTargetMaterialVector;
        component = 0;
        return true;
    case 'g':
    case 'y':
        kind = kTargetMaterialVector;
        component = 1;
        return true;
    case 'b':
    case 'z':
        kind = kTargetMaterialVector;
        component = 2;
        return true;
    case 'a':
    case 'w':
        kind = kTargetMaterialVector;
        component = 3;
        return true;
    // Scale and offset share one group of four: 0 and 1 are the scale's x and y, 2 and 3 the
    // offset's.
    case 's':
        kind = kTargetMaterialScaleOffset;
        component = last == 'x' ? 0 : 1;
        return true;
    case 'o':
        kind = kTargetMaterialScaleOffset;
        component = last == 'x' ? 2 : 3;
        return true;
    default:
        return false;
    }
}

// "[n]." names material n (0 without it); the property text follows.
bool BindMaterialProperty(const char* attribute, void*& outPointer, uint32_t& outKind)
{
    const char* property = attribute;
    long materialIndex = 0;
    // For "[2]._Color.g" the index is 2 and the property text "_Color.g", which then splits into
    // the name "_Color" and component 1.
    if (attribute[0] == '[')
    {
        const char* dot = std::strchr(attribute, '.');
        if (!dot)
            return false;
        char* end = nullptr;
        materialIndex = std::strtol(attribute + 1, &end, 10);
        // long can be wider than 32 bits, while SetFloatValue passes the index on as int32_t.
        if (materialIndex < 0 || materialIndex > INT32_MAX)
            return false;
        property = dot + 1;
    }
    const char* dot = std::strchr(property, '.');
    uint32_t kind = kTargetMaterialFloat;
    uint32_t component = 0;
    core::string name(kMemTempAlloc);
    if (!dot)
    {
        name.assign(property, std::strlen(property));
    }
    else
    {
        if (!ParseMaterialSuffix(dot + 1, attribute, kind, component))
            return false;
        name.assign(property, size_t(dot - property));
    }
    outKind = MakeMaterialTargetKind(kind, PropertyNameFromString(name.c_str()), component);
    // This is the material's index stored in the pointer field, not an address, so it must not be
    // dereferenced. SetFloatValue gets it back through GetTargetIndex.
    outPointer = reinterpret_cast<void*>(uintptr_t(materialIndex));
    return true;
}

void MarkAnimated(Transform& transform)
{
    transform.SetTransformFlag(Transform::kTransformAnimatedFlag, true);
}

TypeTree* NewTypeTree()
{
    void* memory = AllocateMemory(sizeof(TypeTree), alignof(TypeTree), kMemTypeTree, 0, kSourceFile, __LINE__);
    return new (memory) TypeTree(kMemTypeTree);
}

void DeleteTypeTree(TypeTree* tree)
{
    if (!tree)
        return;
    tree->~TypeTree();
    FreeMemory(tree, kMemTypeTree);
}
} // namespace

uint32_t CurveKey::ComputeHash() const
{
    // Type and script are left out of the hash; keys that differ just in those collide and are
    // told apart by operator==.
    const uint32_t combined = HashText(path ? path : "") ^ HashText(attribute ? attribute : "");
    // Results 0 and 1 are moved to 2. Insert reads 0 as a hash not yet computed, so a real hash
    // must not have that value.
    return combined < 3 ? 2 : combined;
}

bool CurveKey::operator==(const CurveKey& other) const
{
    return type == other.type && script == other.script && TextEquals(path, other.path) && TextEquals(attribute, other.attribute);
}

CurveKeySet::CurveKeySet(MemLabelId label) : m_Keys(label)
{
}

int32_t CurveKeySet::Insert(const CurveKey& key)
{
    CurveKey hashed = key;
    if (hashed.hash == 0)
        hashed.hash = hashed.ComputeHash();
    // The set's size before the insertion becomes the key's number, and a key already present
    // keeps its first one: inserting A, B, A returns 0, 1, 0.
    const auto inserted = m_Keys.insert(hashed, int32_t(m_Keys.size()));
    return inserted.first == m_Keys.end() ? -1 : inserted.first->second;
}

void CurveKeySet::Reserve()
{
    m_Keys.reserve_buckets(kCurveKeyBuckets);
}

uint32_t MakeMaterialTargetKind(uint32_t kind, int32_t propertyID, uint32_t component)
{
    const uint32_t id = uint32_t(propertyID);
    // Keeps the low 22 bits and the top two of the property ID, and drops the bits between. ID
    // 0x40000005 packs to 0x400005 and unpacks to the same ID; an index of 22 bits or more would
    // not survive, -1 excepted.
    const uint32_t packed = (id & ((1u << kPropertyIndexBits) - 1)) | ((id >> 30) << kPropertyIndexBits);
    return (kind & kMaterialKindMask) | ((packed & ((1u << kMaterialPropertyBits) - 1)) << kMaterialPropertyShift) |
           (component << kMaterialComponentShift);
}

int32_t GetMaterialTargetPropertyID(uint32_t targetKind)
{
    const uint32_t packed = (targetKind >> kMaterialPropertyShift) & ((1u << kMaterialPropertyBits) - 1);
    const uint32_t kindBits = packed >> kPropertyIndexBits;
    const uint32_t index = packed & ((1u << kPropertyIndexBits) - 1);
    // -1 (no property) keeps every bit.
    if (kindBits == 3 && index == (1u << kPropertyIndexBits) - 1)
        return -1;
    return int32_t((kindBits << 30) | index);
}

uint32_t GetMaterialTargetComponent(uint32_t targetKind)
{
    // The component sits in the top bits, so the unsigned shift leaves nothing else to mask off.
    return targetKind >> kMaterialComponentShift;
}

AnimationBinder::AnimationBinder() : m_TypeTrees(kMemAnimation)
{
}

AnimationBinder::~AnimationBinder()
{
    for (KeptTypeTree& entry : m_TypeTrees)
        DeleteTypeTree(entry.tree);
}

const TypeTree* AnimationBinder::FindOrBuildTypeTree(const Type* type, Object& target, TypeTree*& scratch)
{
    // Script components differ per script: their trees are built per call.
    if (target.Is<KavexBehaviour>())
    {
        // A tree returned through scratch belongs to the caller, who must delete it. For a kept
        // tree scratch is not set, and the binder frees it in its destructor.
        scratch = NewTypeTree();
        GenerateTypeTree(&target, 0, *scratch);
        return scratch;
    }
    // The entries are sorted by type address, so the search also yields the insertion point.
    // Nothing may add to m_TypeTrees between here and the insert, or that position goes stale.
    KeptTypeTree* at = std::lower_bound(m_TypeTrees.begin(), m_TypeTrees.end(), type,
                                        [](const KeptTypeTree& entry, const Type* key) { return entry.type < key; });
    if (at != m_TypeTrees.end() && at->type == type)
        return at->tree;
    TypeTree* tree = NewTypeTree();
    GenerateTypeTree(&target, 0, *tree);
    m_TypeTrees.insert(at, KeptTypeTree{type, tree});
    return tree;
}

bool AnimationBinder::BindBuiltinProperty(const Type* type, Object& target, const char* attribute, void*& outPointer, uint32_t& outKind)
{
    // Cleared first so that a failed binding leaves no old pointer or kind behind.
    outPointer = nullptr;
    outKind = kTargetNone;
    if (!attribute)
        return false;
    // These four names skip the type tree. Other Transform attributes fall through to the lookup
    // by path below.
    if (type == Transform::GetClassType() && target.Is<Transform>())
    {
        Transform& transform = static_cast<Transform&>(target);
        if (TextEquals(attribute, "m_LocalPosition"))
        {
            outKind = kTargetTransformPosition;
            outPointer = transform.GetLocalPositionField();
            return true;
        }
        if (TextEquals(attribute, "m_LocalScale"))
        {
            outKind = kTargetTransformScale;
            outPointer = transform.GetLocalScaleField();
            return true;
        }
        if (TextEquals(attribute, "m_LocalRotation"))
        {
            outKind = kTargetTransformRotation;
            outPointer = transform.GetLocalRotationField();
            return true;
        }
        if (TextEquals(attribute, "m_LocalEuler"))
        {
            outKind = kTargetTransformEuler;
            // The same field as for m_LocalRotation; the kind alone tells the writer that the
            // values are Euler angles.
            outPointer = transform.GetLocalRotationField();
            return true;
        }
    }
    else if (type == Material::GetClassType())
    {
        // A Material key is bound on the Renderer that uses the material, and a failure here does
        // not go on to the type tree.
        return target.Is<Renderer>() && BindMaterialProperty(attribute, outPointer, outKind);
    }
    else if (type == GameObject::GetClassType() && TextEquals(attribute, "m_IsActive"))
    {
        outKind = kTargetGameObjectActive;
        // The pointer is the object itself, not a field, unlike the transform targets above.
        outPointer = &target;
        return true;
    }

    TypeTree* scratch = nullptr;
    const TypeTree* tree = FindOrBuildTypeTree(type, target, scratch);
    const TypeTreeIterator node = FindTypeTreeNodeByPath(tree->Root(), attribute);
    bool bound = false;
    // An offset of -1 means the node has no fixed place in the object, so there is nothing to
    // point at.
    if (!node.IsNull() && node.ByteOffset() != -1)
    {
        uint32_t kind = TypeTreeNodeToTargetKind(node);
        if (kind == kTargetNone)
        {
            if (TypeNameEquals(node.Type(), "PPtr<Material>"))
                kind = kTargetMaterialReference;
            else if (TypeNameEquals(node.Type(), "PPtr<Sprite>"))
                kind = kTargetSpriteReference;
        }
        if (kind != kTargetNone)
        {
            const uint32_t offset = uint32_t(node.ByteOffset());
            uint8_t* base = reinterpret_cast<uint8_t*>(&target);
            // With the bit set, the rest of the offset counts from the script instance: 0x80000010
            // means 16 bytes into it. Without an instance the base is null and the curve stays
            // unbound.
            if ((offset & kManagedFieldOffsetBit) != 0)
                base = target.Is<KavexBehaviour>() ? reinterpret_cast<uint8_t*>(static_cast<KavexBehaviour&>(target).GetInstance()) : nullptr;
            if (base)
            {
                outKind = kind;
                outPointer = base + (offset & ~kManagedFieldOffsetBit);
                bound = true;
            }
        }
    }
    // The node refers into the tree, so the delete waits until the node is no longer used. For a
    // kept tree scratch is null and this does nothing.
    DeleteTypeTree(scratch);
    return bound;
}

bool AnimationBinder::BindGenericCurve(const CurveKey& key, Object*& outTarget, Transform& target, void*& outPointer, uint32_t& outKind,
                                       BoundCurveTarget& bound)
{
    GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache();
    if (!cache)
        return false;
    GenericBinding binding;
    const core::string path(key.path ? key.path : "", kMemTempAlloc);
    const core::string attribute(key.attribute ? key.attribute : "", kMemTempAlloc);
    cache->CreateGenericBinding(path, key.type, key.script ? key.script->GetInstanceID() : 0, attribute, false,
                                binding);
    if (!cache->BindGeneric(binding, target, bound))
        return false;
    // Copies the cache's result into the separate outputs, so BindCurves can finish generic and
    // built-in curves in the same way. Other fields the cache set in bound stay there.
    outTarget = bound.m_TargetObject;
    outPointer = bound.m_TargetPtr;
    outKind = bound.m_TargetKind;
    return true;
}

void AnimationBinder::BindCurves(const CurveKeySet& keys, Transform& root, dynamic_array<BoundCurveTarget>& bound,
                                 dynamic_array<Transform*>& affected)
{
    ResizeBoundCurveTargets(bound, keys.size());
    affected.clear();
    // Flags from an earlier binding have to go first, or transforms that are no longer animated
    // would be collected at the end.
    ClearTransformAnimatedFlags(root);
    const Type* transformType = Transform::GetClassType();
    for (const auto& entry : keys)
    {
        const CurveKey& key = entry.first;
        const uint64_t index = uint64_t(entry.second);
        if (index >= bound.size())
            continue;
        BoundCurveTarget& out = bound[index];
        out = BoundCurveTarget();
        // An empty or null path means the root itself.
        Transform* transform = key.path && key.path[0] ? FindTransformByPath(root, key.path, false) : &root;
        if (!transform || !key.type)
            continue;
        Object* targetObject = nullptr;
        void* pointer = nullptr;
        uint32_t kind = kTargetNone;
        bool ok = false;
        if (key.type == GameObject::GetClassType())
        {
            targetObject = transform->GetGameObjectPtr();
            ok = targetObject && BindBuiltinProperty(key.type, *targetObject, key.attribute, pointer, kind);
        }
        else if (key.type == Animator::GetClassType())
        {
            // The Animator plays its own curves.
        }
        else if (key.type == transformType)
        {
            targetObject = transform;
            ok = BindBuiltinProperty(key.type, *transform, key.attribute, pointer, kind);
        }
        else if (key.type == Material::GetClassType())
        {
            GameObject* gameObject = transform->GetGameObjectPtr();
            targetObject = gameObject ? gameObject->QueryComponentByType(Renderer::GetClassType()) : nullptr;
            ok = targetObject && BindBuiltinProperty(key.type, *targetObject, key.attribute, pointer, kind);
        }
        else
        {
            ok = BindGenericCurve(key, targetObject, *transform, pointer, kind, out);
        }
        if (!ok || !targetObject)
        {
            // Clears what a failed generic binding may have written. The slot stays in place, so
            // the numbers of the other curves do not shift.
            out = BoundCurveTarget();
            continue;
        }
        if (key.type->IsDerivedFrom(transformType) && IsLocalTransformAttribute(key.attribute) && targetObject->Is<Transform>())
            MarkAnimated(static_cast<Transform&>(*targetObject));
        out.m_TargetPtr = pointer;
        out.m_TargetKind = kind;
        out.m_TargetObject = targetObject;
        out.m_TargetInstanceID = targetObject->GetInstanceID();
    }
    // Runs after the loop because it reads the flags set there.
    CollectAnimatedTransforms(root, affected);
}

void AnimationBinder::RemoveUnboundCurves(CurveKeySet&, dynamic_array<BoundCurveTarget>&)
{
}

bool AnimationBinder::SetFloatValue(const BoundCurveTarget& target, float value)
{
    const uint32_t kind = target.m_TargetKind & kMaterialKindMask;
    // The range test relies on the material float, vector and scale-offset kinds being
    // consecutive. Custom bindings and other kinds go to the general writer.
    if (target.m_CustomBinding || kind < kTargetMaterialFloat || kind > kTargetMaterialScaleOffset)
    {
        SetBoundCurveFloatValue(target, value);
        return true;
    }
    Object* object = target.m_TargetObject;
    if (!object || !object->Is<Renderer>())
        return false;
    Renderer& renderer = static_cast<Renderer&>(*object);
    const uintptr_t materialIndex = target.GetTargetIndex();
    // Checked at each write, since the renderer's material count may have changed after binding.
    if (materialIndex >= uintptr_t(renderer.GetMaterialCount()))
        return false;
    // Writes go to the renderer's own instance, so other users of the shared material are not
    // changed.
    Material* material = renderer.GetOrCreateMaterialInstance(int32_t(materialIndex), true);
    if (!material)
        return false;
    const ShaderPropertyID id{GetMaterialTargetPropertyID(target.m_TargetKind)};
    const int32_t component = int32_t(GetMaterialTargetComponent(target.m_TargetKind));
    if (kind == kTargetMaterialScaleOffset)
        material->SetTextureScaleOffsetComponent(id, component, value);
    else if (kind == kTargetMaterialVector)
        material->SetColorComponent(id, component, value);
    else
        material->SetFloat(id, value);
    return true;
}

AnimationBinder& GetAnimationBinder()
{
    return *gAnimationBinder.Get();
}

void ClearTransformAnimatedFlags(Transform& root)
{
    // An explicit stack, so a deep hierarchy does not deepen the call stack.
    dynamic_array<Transform*> pending(kMemTempAlloc);
    pending.push_back(&root);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        transform->SetTransformFlag(Transform::kTransformAnimatedFlag, false);
        for (int32_t i = transform->GetChildrenCount(); i > 0; --i)
        {
            if (Transform* child = transform->GetChild(i - 1))
                pending.push_back(child);
        }
    }
}

void CollectAnimatedTransforms(Transform& root, dynamic_array<Transform*>& out)
{
    // Depth first in child order, as a walk from the root would visit them.
    dynamic_array<Transform*> pending(kMemTempAlloc);
    pending.push_back(&root);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        if (transform->TestTransformFlag(Transform::kTransformAnimatedFlag))
        {
            out.push_back(transform);
            // The children of an animated transform are not visited, so the list holds the topmost
            // ones: if A and its child B are both flagged, A alone is listed.
            continue;
        }
        // Children are pushed last to first so that the first child is taken off the stack first.
        for (int32_t i = transform->GetChildrenCount(); i > 0; --i)
        {
            if (Transform* child = transform->GetChild(i - 1))
                pending.push_back(child);
        }
    }
}

void ResizeBoundCurveTargets(dynamic_array<BoundCurveTarget>& targets, uint64_t count)
{
    targets.resize_zeroed(count);
}
