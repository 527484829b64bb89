/*
 * Builds, wires and frees the records that make up an avatar's rig, and sets up the joint frames
 * of its fingers. A rig is assembled from the bottom up: skeletons and poses first, then a human
 * that takes its own skeleton and pose, then the constant that takes them all and derives the
 * index maps between skeletons. Release runs from the top down, through delete functions that
 * accept null, so a partly filled rig can be freed the same way. One allocator has to serve a rig
 * from creation to release. The record constructors and SetupHand also log themselves in one
 * shared array.
 */
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Modules/Animation/kinora/Human.h"
#include "Modules/Animation/kinora/MuscleSpace.h"
#include "Modules/Animation/kinora/SkeletonPose.h"
#include <array>
#include <new>
#include "Runtime/Allocator/RuntimeBaseAllocator.h"

namespace kinora
{
namespace
{
// The array comes into being on the first call, whichever function makes it, so logging doesn't
// depend on the order of static initialisation.
dynamic_array<RecordedCall>& Calls()
{
    static dynamic_array<RecordedCall> calls(kMemAnimation);
    return calls;
}

// Keeps the pointer and not the text, so name must outlive the log; the callers here pass string
// literals.
void Record(const char* name, uint32_t count)
{
    Calls().push_back(RecordedCall{name, count});
}

} // namespace

Skeleton* NewSkeleton(uint32_t count, uint32_t axesCount, RuntimeBaseAllocator& allocator)
{
    // Logged before the allocation, so a call that ends in null still leaves its entry. The other
    // constructors do the same.
    Record("NewSkeleton", count);
    Skeleton* skeleton = NewRecordArray<Skeleton>(allocator, 1);
    if (!skeleton)
        return nullptr;
    skeleton->m_Count = count;
    // A count of 0 gives a null array, here and for the axes below, so DeleteSkeleton has to test
    // each pointer before freeing it.
    skeleton->m_Node = NewRecordArray<SkeletonNode>(allocator, count);
    skeleton->m_ID = NewRecordArray<uint32_t>(allocator, count);
    skeleton->m_AxesCount = axesCount;
    skeleton->m_AxesArray = NewRecordArray<Axes>(allocator, axesCount);
    return skeleton;
}

void DeleteSkeleton(Skeleton* skeleton, RuntimeBaseAllocator& allocator)
{
    if (!skeleton)
        return;
    if (skeleton->m_Node)
        allocator.Deallocate(skeleton->m_Node);
    if (skeleton->m_ID)
        allocator.Deallocate(skeleton->m_ID);
    if (skeleton->m_AxesArray)
        allocator.Deallocate(skeleton->m_AxesArray);
    // The record goes last because the array pointers are read from it.
    allocator.Deallocate(skeleton);
}

// The pose copies the node count and keeps no link to the skeleton, so it can outlive it but must
// be used with one of the same node count.
SkeletonPose* NewSkeletonPose(const Skeleton& skeleton, RuntimeBaseAllocator& allocator)
{
    Record("NewSkeletonPose", skeleton.m_Count);
    SkeletonPose* pose = NewRecordArray<SkeletonPose>(allocator, 1);
    if (!pose)
        return nullptr;
    pose->m_Count = skeleton.m_Count;
    pose->m_X = NewRecordArray<xform>(allocator, skeleton.m_Count);
    return pose;
}

void DeleteSkeletonPose(SkeletonPose* pose, RuntimeBaseAllocator& allocator)
{
    if (!pose)
        return;
    if (pose->m_X)
        allocator.Deallocate(pose->m_X);
    allocator.Deallocate(pose);
}

Human* NewHuman(Skeleton* skeleton, SkeletonPose* pose, RuntimeBaseAllocator& allocator)
{
    Record("NewHuman", skeleton ? skeleton->m_Count : 0);
    Human* human = NewRecordArray<Human>(allocator, 1);
    if (!human)
        return nullptr;
    human->m_Skeleton = skeleton;
    human->m_SkeletonPose = pose;
    // The indices have no initializer of their own, and 0 is a real node, so without this loop
    // unmapped parts would seem to sit on node 0.
    for (int32_t& index : human->m_HumanBoneIndex)
        index = -1;
    // The masses in a new record are all zero until this call fills them in.
    SetDefaultHumanBoneMasses(*human);
    return human;
}

Hand* NewHand(RuntimeBaseAllocator& allocator)
{
    Record("NewHand", 1);
    Hand* hand = NewRecordArray<Hand>(allocator, 1);
    // As in NewHuman, -1 has to be written explicitly; SetupHand skips a part by testing for a
    // negative index.
    if (hand)
        for (int32_t& index : hand->m_HandBoneIndex)
            index = -1;
    return hand;
}

void DeleteHand(Hand* hand, RuntimeBaseAllocator& allocator)
{
    if (hand)
        allocator.Deallocate(hand);
}

// The human owns both hands as well as its skeleton and pose, so none of them may be shared with
// another human or freed separately.
void DeleteHuman(Human* human, RuntimeBaseAllocator& allocator)
{
    if (!human)
        return;
    DeleteSkeleton(human->m_Skeleton, allocator);
    DeleteSkeletonPose(human->m_SkeletonPose, allocator);
    DeleteHand(human->m_LeftHand, allocator);
    DeleteHand(human->m_RightHand, allocator);
    allocator.Deallocate(human);
}

namespace
{
const char* const kFingerNames[] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalanxNames[] = {"Proximal", "Intermediate", "Distal"};
const char* const kFingerDoFNames[] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

// Every finger part has type 1, bone axis 0 and an x range of 0 to 0; the parts differ only in the
// values passed in.
AxesDescription FingerAxes(float4 preQ, float4 mainAxis, float minY, float minZ, float maxY, float maxZ, float4 sgn)
{
    AxesDescription description;
    description.m_PreQ = preQ;
    description.m_MainAxis = mainAxis;
    description.m_LimitMin = float4{0.0f, minY, minZ, 0.0f};
    description.m_LimitMax = float4{0.0f, maxY, maxZ, 0.0f};
    description.m_Sgn = sgn;
    description.m_Type = 1;
    description.m_BoneAxis = 0;
    return description;
}

// Finger-major: thumb, index, middle, ring, little; proximal, intermediate,
// distal.
const AxesDescription& FingerAxesDescription(int32_t part)
{
    // Built once, on the first call. part is not range-checked and must lie in 0-14; SetupHand's
    // loops give just those values.
    static const std::array<AxesDescription, kAvatarHandPartCount> table = [] {
        const float4 yAxis{0.0f, 1.0f, 0.0f, 0.0f}, zAxis{0.0f, 0.0f, 1.0f, 0.0f};
        const float4 distalSgn{-1.0f, 1.0f, -1.0f, -1.0f};
        // Shared by the intermediate and distal parts of the four fingers other than the thumb.
        // Its y range is 0 to 0, so these parts move about z alone, between -45 and 45.
        const AxesDescription curl = FingerAxes(float4{0.0f, 0.0f, 0.33f, 1.0f}, zAxis, 0.0f, -45.0f, 0.0f, 45.0f, distalSgn);
        const AxesDescription thumbOuter = FingerAxes(float4{0.0f, -0.2f, 0.0f, 1.0f}, yAxis, 0.0f, -40.0f, 0.0f, 35.0f, float4{-1.0f, 1.0f, 1.0f, -1.0f});
        // The order must match part = finger * 3 + phalanx. Part 6, the middle finger's proximal,
        // is the seventh entry, with a y range of -7.5 to 7.5; the index and little fingers'
        // proximals (parts 3 and 12) get -20 to 20.
        return std::array<AxesDescription, kAvatarHandPartCount>{
            FingerAxes(float4{0.0f, 0.125f, 0.125f, 1.0f}, yAxis, -25.0f, -20.0f, 25.0f, 20.0f, float4{-1.0f, -1.0f, 1.0f, -1.0f}),
            thumbOuter,
            thumbOuter,
            FingerAxes(float4{0.0f, 0.08f, 0.3f, 1.0f}, zAxis, -20.0f, -50.0f, 20.0f, 50.0f, float4{-1.0f, -1.0f, -1.0f, -1.0f}),
            curl,
            curl,
            FingerAxes(float4{0.0f, 0.04f, 0.3f, 1.0f}, zAxis, -7.5f, -50.0f, 7.5f, 50.0f, float4{-1.0f, -1.0f, -1.0f, -1.0f}),
            curl,
            curl,
            FingerAxes(float4{0.0f, -0.04f, 0.3f, 1.0f}, zAxis, -7.5f, -50.0f, 7.5f, 50.0f, distalSgn),
            curl,
            curl,
            FingerAxes(float4{0.0f, -0.08f, 0.3f, 1.0f}, zAxis, -20.0f, -50.0f, 20.0f, 50.0f, distalSgn),
            curl,
            curl};
    }();
    return table[part];
}
} // namespace

const char* FingerName(int32_t finger)
{
    return finger >= 0 && finger < 5 ? kFingerNames[finger] : nullptr;
}

const char* PhalanxName(int32_t phalanx)
{
    return phalanx >= 0 && phalanx < 3 ? kPhalanxNames[phalanx] : nullptr;
}

// The index is not a phalanx number: the spread sits at 1, so the second and third phalanxes'
// stretches are at 2 and 3.
const char* FingerDoFName(int32_t dof)
{
    return dof >= 0 && dof < 4 ? kFingerDoFNames[dof] : nullptr;
}

// Reads the hand's node indices and the global pose and passes the skeleton on to have its axes
// set, so the hand must be mapped and the pose computed beforehand.
void SetupHand(Hand& hand, Skeleton& skeleton, const SkeletonPose& globalPose, int32_t flag)
{
    Record("SetupHand", globalPose.m_Count);
    for (int32_t finger = 0; finger < 5; ++finger)
        for (int32_t phalanx = 0; phalanx < 3; ++phalanx)
        {
            const int32_t part = finger * 3 + phalanx;
            const int32_t node = hand.m_HandBoneIndex[part];
            // An unmapped phalanx is skipped, but its neighbours are still set up.
            if (node < 0)
                continue;
            // The next phalanx gives the bone's direction; the last one
            // (or one without a next) points away from the previous one.
            const int32_t next = phalanx < 2 ? hand.m_HandBoneIndex[part + 1] : -1;
            // The phalanx tests keep the lookup inside one finger. Without them part 2, the
            // thumb's distal, would take part 3 of the index finger as its next, and parts 0 and
            // 14 would read outside the array.
            const int32_t previous = phalanx > 0 ? hand.m_HandBoneIndex[part - 1] : -1;
            int32_t reference = next;
            float factor = 1.0f;
            // For the index finger's distal (part 5) next is -1, so the reference becomes the node
            // of part 4 with factor -0.75. A phalanx with neither neighbour mapped keeps reference
            // -1 and factor 1.
            if (next < 0 && previous >= 0)
            {
                reference = previous;
                factor = -0.75f;
            }
            SkeletonSetupAxes(skeleton, globalPose, FingerAxesDescription(part), node, reference, flag, factor);
        }
}

namespace
{
// The entries are left unset for the build functions to fill. Null means either a count of 0 or a
// failed allocation, so callers have to check the count to tell them apart.
int32_t* NewIndexArray(uint32_t count, RuntimeBaseAllocator& allocator)
{
    return count ? static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * count, 16)) : nullptr;
}
} // namespace

AvatarConstant* NewAvatarConstant(Skeleton* skeleton, SkeletonPose* referencePose, SkeletonPose* scenePose, Human* human,
                                  Skeleton* rootMotionSkeleton, int32_t rootMotionIndex, const xform& rootMotionX,
                                  RuntimeBaseAllocator& allocator)
{
    Record("NewAvatarConstant", skeleton ? skeleton->m_Count : 0);
    AvatarConstant* constant = NewRecordArray<AvatarConstant>(allocator, 1);
    if (!constant)
        return nullptr;
    constant->m_AvatarSkeleton = skeleton;
    constant->m_AvatarSkeletonPose = referencePose;
    constant->m_DefaultPose = scenePose;
    constant->m_Human = human;
    constant->m_RootMotionSkeleton = rootMotionSkeleton;
    constant->m_RootMotionBoneIndex = rootMotionIndex;
    constant->m_RootMotionBoneX = rootMotionX;
    bool complete = true;
    // The two kinds of map exclude each other. A human without a skeleton gets neither, even when
    // a root motion chain is passed, because the second branch requires that there is no human.
    if (human && human->m_Skeleton && skeleton)
    {
        const Skeleton& humanSkeleton = *human->m_Skeleton;
        constant->m_HumanSkeletonIndexArray = NewIndexArray(humanSkeleton.m_Count, allocator);
        constant->m_HumanSkeletonReverseIndexArray = NewIndexArray(skeleton->m_Count, allocator);
        // A null array counts as a failure only when its skeleton has nodes.
        complete = (constant->m_HumanSkeletonIndexArray || !humanSkeleton.m_Count) &&
                   (constant->m_HumanSkeletonReverseIndexArray || !skeleton->m_Count);
        if (complete)
        {
            // The counts are set only once both arrays exist, so a non-zero count implies an array
            // to read.
            constant->m_HumanSkeletonIndexCount = humanSkeleton.m_Count;
            constant->m_HumanSkeletonReverseIndexCount = skeleton->m_Count;
            SkeletonBuildIndexArray(constant->m_HumanSkeletonIndexArray, humanSkeleton, *skeleton);
            // Inverts the map built just before, so the order matters. If human nodes 0 and 1 map
            // to avatar nodes 0 and 2 of three, the reverse map is 0, -1, 1.
            SkeletonBuildReverseIndexArray(constant->m_HumanSkeletonReverseIndexArray, constant->m_HumanSkeletonIndexArray,
                                           humanSkeleton.m_Count, *skeleton);
        }
    }
    else if (!human && rootMotionSkeleton && skeleton)
    {
        constant->m_RootMotionSkeletonIndexArray = NewIndexArray(rootMotionSkeleton->m_Count, allocator);
        complete = constant->m_RootMotionSkeletonIndexArray || !rootMotionSkeleton->m_Count;
        if (complete)
        {
            constant->m_RootMotionSkeletonIndexCount = rootMotionSkeleton->m_Count;
            SkeletonBuildIndexArray(constant->m_RootMotionSkeletonIndexArray, *rootMotionSkeleton, *skeleton);
        }
    }
    if (!complete)
    {
        // The constant already holds everything passed in, so this also frees the skeletons, the
        // poses and the human.
        DestroyAvatarConstant(constant, allocator);
        return nullptr;
    }
    return constant;
}

// Each pointer is freed on its own, so no two fields may hold the same record; one pose used as
// both reference and scene pose would be freed twice.
void DestroyAvatarConstant(AvatarConstant* constant, RuntimeBaseAllocator& allocator)
{
    if (!constant)
        return;
    DeleteSkeleton(constant->m_AvatarSkeleton, allocator);
    DeleteSkeletonPose(constant->m_AvatarSkeletonPose, allocator);
    DeleteSkeletonPose(constant->m_DefaultPose, allocator);
    DeleteHuman(constant->m_Human, allocator);
    DeleteSkeleton(constant->m_RootMotionSkeleton, allocator);
    DeleteSkeletonPose(constant->m_RootMotionSkeletonPose, allocator);
    // The casts give the list one element type, since the name identifiers are unsigned and the
    // index maps signed.
    for (void* array : {static_cast<void*>(constant->m_SkeletonNameIDArray), static_cast<void*>(constant->m_HumanSkeletonIndexArray),
                        static_cast<void*>(constant->m_HumanSkeletonReverseIndexArray),
                        static_cast<void*>(constant->m_RootMotionSkeletonIndexArray)})
        if (array)
            allocator.Deallocate(array);
    allocator.Deallocate(constant);
}

// A linear search in node order, so a duplicate id resolves to the lowest index. Identifiers start
// at 0, so searching for 0 also finds a node whose id was never assigned.
int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID[i] == id)
            return int32_t(i);
    return -1;
}

// This is the live array and not a snapshot: later calls add to it and ClearRecordedAvatarCalls
// empties it.
const dynamic_array<RecordedCall>& GetRecordedAvatarCalls()
{
    return Calls();
}

void ClearRecordedAvatarCalls()
{
    Calls().clear_dealloc();
}
} // namespace kinora
