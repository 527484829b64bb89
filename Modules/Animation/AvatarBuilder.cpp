/*
 * Flattens a transform hierarchy into a list and builds from it a skeleton whose node i is list
 * entry i, identified by the hash of its path. Parent links, poses and body part maps share that
 * index, so the list must keep its order throughout a build. BuildAvatar gathers the list and
 * chooses the description; BuildAvatarConstant makes the skeleton and poses, then either a human
 * or a root-motion chain. What the constant keeps comes from the caller's allocator, while working
 * arrays use temporary memory. FindBestRoot works the other way round and scores the transforms of
 * a hierarchy against a finished skeleton's ids.
 */
#include "Modules/Animation/AvatarBuilder.h"
#include <cstring>
#include "Modules/Animation/HumanTrait.h"
#include "Modules/Animation/KinoraMathConversions.h"
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Modules/Animation/kinora/Human.h"
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kAvatarBuilderSourceFile[] = "Modules/Animation/AvatarBuilder.cpp";
constexpr int32_t kBodyPartCount = kinora::kAvatarBodyPartCount;
constexpr int32_t kHandPartCount = kinora::kAvatarHandPartCount;

bool Equals(const core::string& a, const core::string& b)
{
    // The sizes are compared first, which keeps memcmp within both strings. The match is
    // case-sensitive.
    return a.size() == b.size() && std::memcmp(a.c_str(), b.c_str(), a.size()) == 0;
}

void AddChildren(Transform& transform, uint32_t running, const core::string& path, dynamic_array<NamedTransform>& out,
                 const dynamic_array<core::string>& filter)
{
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChild(i);
        if (!child)
            continue;
        const char* name = child->GetName();
        // The unfinished hash is handed down, so a child extends its parent's hash instead of
        // hashing the whole path again. Below the root, "Hips" is hashed without a slash, and its
        // child "Spine" adds "/Spine", which gives the hash of "Hips/Spine", the same text as
        // childPath.
        const uint32_t childRunning = ComputePathHash(running, name);
        core::string childPath(path.c_str(), path.size(), kMemTempAlloc);
        if (!path.empty())
            childPath.append("/");
        childPath.append(name);
        bool wanted = filter.empty();
        for (const core::string& entry : filter)
            wanted = wanted || std::strcmp(entry.c_str(), name) == 0;
        if (wanted)
            out.push_back(NamedTransform{core::string(name, kMemTempAlloc), childPath, Crc32Finish(childRunning), child});
        // Done even for a transform the filter left out. Its name stays part of its descendants'
        // paths, so their hashes do not depend on the filter.
        AddChildren(*child, childRunning, childPath, out, filter);
    }
}

// The index of the transform's parent in the array: searched backwards from
// the node, then forwards; -1 for the root or a parent outside the array.
int32_t FindParentIndex(const dynamic_array<NamedTransform>& transforms, int32_t node)
{
    // An entry without a transform is treated as a root. In a depth-first list the parent stands
    // before the node, so the backward search finds it; the forward search serves lists in another
    // order.
    Transform* parent = transforms[uint64_t(node)].m_Transform ? transforms[uint64_t(node)].m_Transform->GetParent() : nullptr;
    if (!parent)
        return -1;
    for (int32_t i = node - 1; i >= 0; --i)
        if (transforms[uint64_t(i)].m_Transform == parent)
            return i;
    for (int32_t i = node + 1; i < int32_t(transforms.size()); ++i)
        if (transforms[uint64_t(i)].m_Transform == parent)
            return i;
    return -1;
}

const HumanBone* FindHumanBone(const HumanDescription& description, const core::string& partName)
{
    // The first bone for a part wins. The pointer leads into the description's vector, which must
    // stay alive and unchanged while the part maps are in use.
    for (const HumanBone& bone : description.m_HumanBones)
        if (Equals(bone.m_BodyPartName, partName))
            return &bone;
    return nullptr;
}

// The three part maps (body, left hand, right hand): node -> part, -1 unmapped.
struct PartMaps
{
    dynamic_array<int32_t> map[3]{dynamic_array<int32_t>(kMemTempAlloc), dynamic_array<int32_t>(kMemTempAlloc), dynamic_array<int32_t>(kMemTempAlloc)};
    // The hands' rows have the body's length too, so the hand part count must not exceed the body
    // part count. An entry can be set even when no transform bears the bone's name.
    const HumanBone* bones[3][kBodyPartCount] = {};
    // Set once at least one part of that kind has found a transform; a hand is built only then.
    bool present[3] = {};
};

// The kind is the index used in PartMaps: 0 for the body, 1 for the left hand, 2 for the right
// hand.
core::string PartName(int32_t kind, int32_t part)
{
    if (kind == 0)
        return HumanTrait::GetBodyBoneName(part);
    return kind == 1 ? HumanTrait::GetLeftHandBoneName(part) : HumanTrait::GetRightHandBoneName(part);
}

void MapParts(const dynamic_array<NamedTransform>& transforms, const HumanDescription& description, PartMaps& maps)
{
    for (int32_t kind = 0; kind < 3; ++kind)
    {
        maps.map[kind].resize_filled(transforms.size(), -1);
        const int32_t partCount = kind == 0 ? kBodyPartCount : kHandPartCount;
        for (int32_t part = 0; part < partCount; ++part)
        {
            const HumanBone* bone = FindHumanBone(description, PartName(kind, part));
            maps.bones[kind][part] = bone;
            if (!bone)
                continue;
            // The search goes on after a match, so all transforms of that name get the part. If
            // two bones of one kind name the same transform, the higher part number stays, as
            // parts are taken in rising order.
            for (uint64_t node = 0; node < transforms.size(); ++node)
                if (Equals(transforms[node].m_Name, bone->m_TransformName))
                {
                    maps.map[kind][node] = part;
                    maps.present[kind] = true;
                }
        }
    }
}

bool IsMapped(const PartMaps& maps, uint64_t node)
{
    // A node mapped both in the body and in a hand counts as one mapped node, and so gets one set
    // of axes.
    return maps.map[0][node] >= 0 || maps.map[1][node] >= 0 || maps.map[2][node] >= 0;
}

// Copies the needed part of the avatar skeleton into a smaller human skeleton. Node 0 stands for
// the parent of the hips, and the other nodes follow in list order. With rootBonePose set, the
// caller's reference pose is changed as well. The result is null when one of the checked
// allocations fails.
kinora::Human* BuildHuman(const dynamic_array<NamedTransform>& transforms, const HumanDescription& description, const kinora::Skeleton& skeleton,
                          kinora::SkeletonPose& referencePose, const kinora::SkeletonPose& scenePose, bool rootBonePose,
                          RuntimeBaseAllocator& allocator)
{
    const uint64_t count = transforms.size();
    PartMaps maps;
    MapParts(transforms, description, maps);

    // Body part 0 marks the hips. If several transforms match, the last one counts; if none does,
    // this stays -1 and the walks below run up to the root.
    int32_t hips = -1;
    for (uint64_t node = 0; node < count; ++node)
        if (maps.map[0][node] == 0)
            hips = int32_t(node);
    // Every mapped node and its ancestors up to the hips.
    dynamic_array<uint8_t> marked(kMemTempAlloc);
    marked.resize_filled(count, 0);
    uint32_t axesCount = 0;
    for (uint64_t node = 0; node < count; ++node)
    {
        if (!IsMapped(maps, node))
            continue;
        // Only mapped nodes get axes; ancestors that are merely marked on the way do not. Say hips
        // is node 1, spine 2 and chest 3, with hips and chest mapped: that makes two axes.
        ++axesCount;
        // Stops at a marked node because an earlier walk has already covered the way up from
        // there. In the same example the walk from chest marks 3 and 2 and ends at 1.
        for (int32_t walk = int32_t(node); walk >= 0 && !marked[uint64_t(walk)]; walk = skeleton.m_Node[walk].m_ParentId)
        {
            marked[uint64_t(walk)] = 1;
            if (walk == hips)
                break;
        }
    }
    // Starts at 1 to make room for node 0. Three marked nodes give a human skeleton of four.
    uint32_t humanCount = 1;
    for (uint8_t flag : marked)
        humanCount += flag;

    kinora::Skeleton* human = kinora::NewSkeleton(humanCount, axesCount, allocator);
    if (!human)
        return nullptr;
    const int32_t hipsParent = hips >= 0 ? skeleton.m_Node[hips].m_ParentId : -1;
    human->m_ID[0] = hipsParent >= 0 ? skeleton.m_ID[hipsParent] : 0;
    human->m_Node[0] = kinora::SkeletonNode{-1, -1};
    dynamic_array<int32_t> humanIndexOf(kMemTempAlloc);
    humanIndexOf.resize_filled(count, -1);
    // The avatar skeleton's node of each human node (none for node 0).
    dynamic_array<int32_t> nodeOfHuman(kMemTempAlloc);
    nodeOfHuman.resize_filled(humanCount, -1);
    uint32_t next = 1;
    int32_t nextAxes = 0;
    for (uint64_t node = 0; node < count; ++node)
    {
        if (!marked[node])
            continue;
        const int32_t parent = skeleton.m_Node[node].m_ParentId;
        human->m_ID[next] = skeleton.m_ID[node];
        // By the node itself, not its id: two transforms of one path share
        // an id, and their children must keep their own parent. Parents
        // precede their children; node 0 stands for the hips' parent.
        const int32_t humanParent = parent < 0 ? -1 : parent == hipsParent ? 0 : humanIndexOf[uint64_t(parent)];
        // A parent that is not part of the human is replaced by node 0. Axes are numbered by the
        // same test that counted them, so the numbers stay below axesCount: hips gets 0, spine -1
        // and chest 1 in the example.
        human->m_Node[next] = kinora::SkeletonNode{humanParent >= 0 ? humanParent : 0, IsMapped(maps, node) ? nextAxes++ : -1};
        humanIndexOf[node] = int32_t(next);
        nodeOfHuman[next] = int32_t(node);
        ++next;
    }

    kinora::SkeletonPose* humanPose = kinora::NewSkeletonPose(*human, allocator);
    kinora::Human* result = kinora::NewHuman(human, humanPose, allocator);
    if (!humanPose || !result)
        return nullptr;
    // The first slot stays null so that the kind can be used as the index. A hand that is null
    // counts as absent in the steps below.
    kinora::Hand* hands[3] = {nullptr, maps.present[1] ? kinora::NewHand(allocator) : nullptr, maps.present[2] ? kinora::NewHand(allocator) : nullptr};
    result->m_LeftHand = hands[1];
    result->m_RightHand = hands[2];
    result->m_HasLeftHand = hands[1] != nullptr;
    result->m_HasRightHand = hands[2] != nullptr;
    for (uint64_t node = 0; node < count; ++node)
    {
        // The indices stored are those of the human skeleton, not of the avatar skeleton. If
        // several transforms share a part, the last one is kept, as with the hips. Parts without a
        // transform keep what NewHuman gave them.
        if (maps.map[0][node] >= 0)
            result->m_HumanBoneIndex[maps.map[0][node]] = humanIndexOf[node];
        for (int32_t kind = 1; kind < 3; ++kind)
            if (maps.map[kind][node] >= 0 && hands[kind])
                hands[kind]->m_HandBoneIndex[maps.map[kind][node]] = humanIndexOf[node];
    }
    for (int32_t i = 0; i < kinora::kHumanTuningCount; ++i)
        result->m_Tuning[i] = description.m_HumanTuning[i];
    result->m_HasTDoF = description.m_TranslationFlag;

    // Gives the hips' ancestors their scene pose in place of the description's. It has to come
    // before the global pose is computed, since that pose passes the ancestors' transforms on to
    // the hips and everything below them.
    if (rootBonePose)
        for (int32_t walk = hipsParent; walk >= 0; walk = skeleton.m_Node[walk].m_ParentId)
            referencePose.m_X[walk] = scenePose.m_X[walk];

    kinora::SkeletonPose* global = kinora::NewSkeletonPose(skeleton, allocator);
    if (!global)
        return nullptr;
    kinora::SkeletonPoseComputeGlobal(skeleton, referencePose, *global);
    // Starts at 1, as node 0 has no avatar node of its own. Global values are taken because the
    // ancestors of the hips are not copied, and their local transforms would be lost.
    for (uint32_t i = 1; i < humanCount; ++i)
        if (const int32_t node = nodeOfHuman[i]; node >= 0)
            humanPose->m_X[i] = global->m_X[node];
    // With an identity at node 0, the local pose of the hips equals their global one, so whatever
    // lay above them is folded into the hips.
    humanPose->m_X[0] = kinora::xform();
    kinora::DeleteSkeletonPose(global, allocator);
    // The human keeps the reference pose in local form: set it up from a
    // copy of the global one.
    kinora::SkeletonPose* humanGlobal = kinora::NewSkeletonPose(humanCount, allocator);
    if (!humanGlobal)
        return nullptr;
    kinora::CopyPose(*humanPose, *humanGlobal);
    kinora::HumanFoldMissingBoneMasses(*result);
    kinora::InitHuman(*result, *humanGlobal);
    for (int32_t kind = 1; kind < 3; ++kind)
        if (hands[kind])
            kinora::SetupHand(*hands[kind], *human, *humanGlobal, kind == 1 ? 1 : 0);
    kinora::DeleteSkeletonPose(humanGlobal, allocator);

    // Runs after InitHuman and SetupHand, so the description's limits have the last word on the
    // axes. Bones without m_UseLimits keep the limits set up before. A node mapped in two kinds
    // has one set of axes, and the later kind overwrites the earlier.
    for (uint64_t node = 0; node < count; ++node)
        for (int32_t kind = 0; kind < 3; ++kind)
        {
            const int32_t part = maps.map[kind][node];
            const HumanBone* bone = part >= 0 ? maps.bones[kind][part] : nullptr;
            const int32_t axes = humanIndexOf[node] >= 0 ? human->m_Node[humanIndexOf[node]].m_AxesId : -1;
            if (!bone || !bone->m_UseLimits || axes < 0)
                continue;
            const Vector3f& low = bone->m_LimitMin;
            const Vector3f& high = bone->m_LimitMax;
            // The description holds degrees and the axes radians: a limit of 90 becomes about
            // 1.571.
            human->m_AxesArray[axes].m_Min = kinora::float3{low.x * kDegreesToRadians, low.y * kDegreesToRadians, low.z * kDegreesToRadians, 0.0f};
            human->m_AxesArray[axes].m_Max = kinora::float3{high.x * kDegreesToRadians, high.y * kDegreesToRadians, high.z * kDegreesToRadians, 0.0f};
        }
    return result;
}
} // namespace

uint32_t ComputeNameHash(const char* name)
{
    // Hashes the name alone, wherever the transform stands. For a direct child of the root this
    // equals the path hash, since no slash comes before a first name.
    return Crc32Finish(Crc32UpdateWithTable(Crc32Init(), name, std::strlen(name)));
}

uint32_t ComputePathHash(uint32_t running, const char* name)
{
    // The initial value means that no name has been hashed yet. The result is left unfinished so
    // that it can be continued; callers apply Crc32Finish when they need an id.
    if (running != Crc32Init())
        running = Crc32UpdateWithTable(running, "/", 1);
    return Crc32UpdateWithTable(running, name, std::strlen(name));
}

namespace AvatarBuilder
{
void GetAllChildren(Transform& root, dynamic_array<NamedTransform>& out, const dynamic_array<core::string>& filter)
{
    const char* name = root.GetName();
    bool wanted = filter.empty();
    for (const core::string& entry : filter)
        wanted = wanted || std::strcmp(entry.c_str(), name) == 0;
    // The root gets an empty path and the hash of no bytes, which is 0. Its name enters no path,
    // so renaming the root leaves the ids below it unchanged.
    if (wanted)
        out.push_back(NamedTransform{core::string(name, kMemTempAlloc), core::string(kMemTempAlloc), Crc32Finish(Crc32Init()), &root});
    AddChildren(root, Crc32Init(), core::string(kMemTempAlloc), out, filter);
}

kinora::AvatarConstant* BuildAvatar(const AvatarData* avatar, GameObject& root, RuntimeBaseAllocator& allocator)
{
    Transform* transform = root.GetTransformPtr();
    if (!transform)
        return nullptr;
    dynamic_array<NamedTransform> transforms(kMemTempAlloc);
    GetAllChildren(*transform, transforms, dynamic_array<core::string>(kMemTempAlloc));

    HumanDescription description;
    bool humanoid = false;
    // The description is used only if the avatar already has a constant. Otherwise the build goes
    // on as generic, with a default description and the scene pose as reference.
    if (avatar && avatar->m_Constant)
    {
        description = avatar->m_HumanDescription;
        humanoid = avatar->m_IsHuman;
    }
    // Checked before anything is taken from the allocator. The log entry carries the instance id
    // of the root object, which ties the message to it.
    if (humanoid && description.m_HumanBones.empty())
    {
        const core::string message = Format(
            "Avatar '%s' is configured as a Humanoid but his HumanDescription is empty, reimport the asset or create a new one.", avatar->m_Name.c_str());
        LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kAvatarBuilderSourceFile, __LINE__);
        entry.instanceID = root.GetInstanceID();
        SubmitLogEntry(entry);
        return nullptr;
    }
    // Needed as an argument only; the names gathered in it are dropped when this call returns.
    AvatarNameTable pathNames;
    // The two flags leave the reference pose above the hips as the description gives it, and let a
    // root-motion bone's rotation be read from the scene.
    return BuildAvatarConstant(transforms, root, description, humanoid, pathNames, allocator, false, true);
}

kinora::AvatarConstant* BuildAvatarConstant(const dynamic_array<NamedTransform>& transforms, GameObject&, const HumanDescription& description,
                                            bool humanoid, AvatarNameTable& pathNames, RuntimeBaseAllocator& allocator, bool rootBonePose,
                                            bool readRootMotionTransform)
{
    const uint32_t count = uint32_t(transforms.size());
    // The avatar skeleton has no axes, so its nodes below get -1. Axes belong to the human
    // skeleton.
    kinora::Skeleton* skeleton = kinora::NewSkeleton(count, 0, allocator);
    if (!skeleton)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        skeleton->m_Node[i] = kinora::SkeletonNode{FindParentIndex(transforms, int32_t(i)), -1};
        skeleton->m_ID[i] = transforms[i].m_PathHash;
        // Siblings of the same name share a path and therefore a hash; the entry already in the
        // table stays.
        AvatarNameTable::AddIfAbsent(pathNames, transforms[i].m_PathHash, transforms[i].m_Path);
    }
    // An empty list needs no array. Null then means nothing to store, while null for a list with
    // entries is a failed allocation.
    uint32_t* nameHashes = count ? static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * count, 16)) : nullptr;
    if (count && !nameHashes)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        nameHashes[i] = ComputeNameHash(transforms[i].m_Name.c_str());

    kinora::SkeletonPose* scenePose = kinora::NewSkeletonPose(*skeleton, allocator);
    kinora::SkeletonPose* referencePose = kinora::NewSkeletonPose(*skeleton, allocator);
    if (!scenePose || !referencePose)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Every entry must have a transform here, although FindParentIndex accepts one without.
        Transform& transform = *transforms[i].m_Transform;
        scenePose->m_X[i].t = ToFloat3(transform.GetLocalPosition());
        scenePose->m_X[i].q = ToFloat4(transform.GetLocalRotation());
        scenePose->m_X[i].s = ToFloat3(transform.GetLocalScale());
        // The reference starts as a copy of the scene pose, so nodes the description does not
        // mention still have a valid transform.
        referencePose->m_X[i] = scenePose->m_X[i];
    }
    const std::vector<SkeletonBone>& bones = description.m_SkeletonBones;
    for (size_t b = 0; b < bones.size() && count > 0; ++b)
    {
        // The first bone of the description goes to node 0 whatever its name is, so the root
        // object may be named differently from the description. Later bones are searched by name
        // from node 1 on, and the first match is taken.
        int32_t node = b == 0 ? 0 : -1;
        for (uint32_t i = 1; i < count && node < 0; ++i)
            if (Equals(transforms[i].m_Name, bones[b].m_TransformName))
                node = int32_t(i);
        // A bone whose transform is not in the hierarchy is passed over, and the build goes on
        // without it.
        if (node < 0)
            continue;
        referencePose->m_X[node].t = ToFloat3(bones[b].m_Position);
        referencePose->m_X[node].q = ToFloat4(bones[b].m_Rotation);
        referencePose->m_X[node].s = ToFloat3(bones[b].m_Scale);
    }

    kinora::Human* human = nullptr;
    kinora::Skeleton* rootMotion = nullptr;
    int32_t rootMotionIndex = -1;
    kinora::xform rootMotionX;
    if (humanoid)
    {
        // Comes after the reference pose is complete, because the human's pose is derived from it.
        // A humanoid gets no root-motion chain, even if the description names a bone for it.
        human = BuildHuman(transforms, description, *skeleton, *referencePose, *scenePose, rootBonePose, allocator);
        if (!human)
            return nullptr;
    }
    else if (!description.m_RootMotionBone.empty())
    {
        // The first transform of that name is taken. If there is none, the index stays -1 and the
        // constant is built without root motion.
        for (uint32_t i = 0; i < count && rootMotionIndex < 0; ++i)
            if (Equals(transforms[i].m_Name, description.m_RootMotionBone))
                rootMotionIndex = int32_t(i);
        if (rootMotionIndex >= 0)
        {
            // Only the rotation is read; position and scale keep their defaults. If the root
            // itself is the root-motion bone, the rotation keeps its default too.
            if (readRootMotionTransform && rootMotionIndex > 0)
                rootMotionX.q = ToFloat4(transforms[uint32_t(rootMotionIndex)].m_Transform->GetRotation());
            // The chain is walked twice: once for its length, which the allocation needs, and once
            // to fill it.
            uint32_t chain = 0;
            for (int32_t walk = rootMotionIndex; walk >= 0; walk = skeleton->m_Node[walk].m_ParentId)
                ++chain;
            rootMotion = kinora::NewSkeleton(chain, 0, allocator);
            if (!rootMotion)
                return nullptr;
            uint32_t slot = chain;
            for (int32_t walk = rootMotionIndex; walk >= 0; walk = skeleton->m_Node[walk].m_ParentId)
            {
                // Filled from the end, because the walk goes upwards while parents must come
                // first. For bone 4 below node 1 below root 0, the chain has three slots: slot 2
                // takes node 4, slot 1 node 1 and slot 0 node 0, with parents 1, 0 and -1.
                --slot;
                rootMotion->m_ID[slot] = skeleton->m_ID[walk];
                rootMotion->m_Node[slot] = kinora::SkeletonNode{int32_t(slot) - 1, -1};
            }
        }
    }

    kinora::AvatarConstant* constant =
        kinora::NewAvatarConstant(skeleton, referencePose, scenePose, human, rootMotion, rootMotionIndex, rootMotionX, allocator);
    if (!constant)
        return nullptr;
    // The name hashes are attached afterwards, as they are not passed to NewAvatarConstant. They
    // follow the node order, so entry i belongs to skeleton node i.
    constant->m_SkeletonNameIDCount = count;
    constant->m_SkeletonNameIDArray = nameHashes;
    return constant;
}
} // namespace AvatarBuilder

namespace
{
// Skeleton nodes matched below the node by the transform's children.
int32_t MatchByPath(const kinora::Skeleton& skeleton, const uint32_t* ids, int32_t node, Transform& transform, uint32_t running)
{
    int32_t matched = 0;
    int32_t matchesHere = 0;
    const int32_t children = transform.GetChildrenCount();
    // Begins after the node itself, which relies on parents standing before their children in the
    // skeleton. The test on children also keeps the remainder below from dividing by zero.
    for (uint32_t child = uint32_t(node) + 1; child < skeleton.m_Count && children > 0; ++child)
    {
        if (skeleton.m_Node[child].m_ParentId != node)
            continue;
        for (int32_t k = 0; k < children; ++k)
        {
            // The search starts after as many children as have matched so far and wraps round. If
            // both sides have the same order, the first try succeeds, and siblings of one name are
            // paired with different transforms: after two matches the third node starts at child
            // 2.
            Transform* candidate = transform.GetChild((matchesHere + k) % children);
            if (!candidate)
                continue;
            const uint32_t next = ComputePathHash(running, candidate->GetName());
            if (Crc32Finish(next) != ids[child])
                continue;
            ++matchesHere;
            // Counts the node and what matches beneath it, then leaves the inner loop, so one
            // skeleton node is not counted for two siblings. The starting node is not scored, and
            // the name of the candidate root has no influence.
            matched += 1 + MatchByPath(skeleton, ids, int32_t(child), *candidate, next);
            break;
        }
    }
    return matched;
}

int32_t MatchByName(const kinora::Skeleton& skeleton, const uint32_t* ids, Transform& transform)
{
    // Looks at direct children only but compares them with the whole skeleton. An id that occurs
    // twice in the array counts twice.
    int32_t matched = 0;
    for (int32_t k = 0; k < transform.GetChildrenCount(); ++k)
        if (Transform* child = transform.GetChild(k))
        {
            const uint32_t hash = ComputeNameHash(child->GetName());
            for (uint32_t i = 0; i < skeleton.m_Count; ++i)
                matched += hash == ids[i] ? 1 : 0;
        }
    return matched;
}

void CollectCandidates(Transform& transform, dynamic_array<Transform*>& out)
{
    // The transform goes in before its children, so the list is in depth-first order and the given
    // root is the first candidate.
    out.push_back(&transform);
    for (int32_t k = 0; k < transform.GetChildrenCount(); ++k)
        if (Transform* child = transform.GetChild(k))
            CollectCandidates(*child, out);
}
} // namespace

Transform* FindBestRoot(const kinora::Skeleton& skeleton, const uint32_t* ids, Transform& root, bool byPath)
{
    dynamic_array<Transform*> candidates(kMemTempAlloc);
    CollectCandidates(root, candidates);
    Transform* best = nullptr;
    int32_t bestScore = 0;
    for (uint64_t i = 0; i < candidates.size(); ++i)
    {
        // Ends the search once the best score is no less than the number of candidates left, this
        // one included. With 10 candidates and a best score of 6, it stops at index 4. As a
        // transform's descendants follow it in the list, later candidates have fewer transforms
        // left to match.
        if (uint64_t(bestScore) >= candidates.size() - i)
            break;
        // An empty skeleton scores 0 for each candidate, so the result is null. By path, the ids
        // must be path hashes and the comparison starts at skeleton node 0; by name, they must be
        // name hashes.
        const int32_t score = skeleton.m_Count == 0 ? 0
                              : byPath              ? MatchByPath(skeleton, ids, 0, *candidates[i], Crc32Init())
                                                    : MatchByName(skeleton, ids, *candidates[i]);
        if (score > bestScore)
        {
            bestScore = score;
            best = candidates[i];
        }
    }
    return best;
}
