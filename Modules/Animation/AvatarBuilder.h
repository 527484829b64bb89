#pragma once
// Turns a live GameObject hierarchy and an Avatar's human description into
// the animation runtime's avatar constant: a skeleton with one node per
// transform, the scene and reference poses, and a human (humanoids) or a
// root-motion chain (generic avatars).
#include <cstdint>
#include "Modules/Animation/Avatar.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class AvatarNameTable;
class GameObject;
class RuntimeBaseAllocator;
class Transform;

namespace kinora
{
struct AvatarConstant;
struct Skeleton;
} // namespace kinora

struct NamedTransform
{
    core::string m_Name;
    // Below the root, names joined by "/"; empty for the root.
    core::string m_Path;
    // CRC-32 of the path; 0 for the root.
    uint32_t m_PathHash = 0;
    Transform* m_Transform = nullptr;
};

// The strings point to nothing inside the record.
template <>
struct IsTriviallyRelocatable<NamedTransform> : std::true_type
{
};

namespace AvatarBuilder
{
// Null when the avatar is a humanoid without human bones (logged) or the
// allocator gives nothing.
kinora::AvatarConstant* BuildAvatar(const AvatarData* avatar, GameObject& root, RuntimeBaseAllocator& allocator);
kinora::AvatarConstant* BuildAvatarConstant(const dynamic_array<NamedTransform>& transforms, GameObject& root, const HumanDescription& description,
                                            bool humanoid, AvatarNameTable& pathNames, RuntimeBaseAllocator& allocator, bool rootBonePose,
                                            bool readRootMotionTransform);
// Depth first, each transform before its children. With a non-empty
// filter, a transform whose name is not in it is left out but its children
// are still visited.
void GetAllChildren(Transform& root, dynamic_array<NamedTransform>& out, const dynamic_array<core::string>& filter);
} // namespace AvatarBuilder

// Continues a running (unfinished) CRC-32 with "/" unless it is the initial
// value, then with the name.
uint32_t ComputePathHash(uint32_t running, const char* name);
// The CRC-32 of a transform's name, as an avatar's name-id array keeps it.
uint32_t ComputeNameHash(const char* name);
// The transform of the hierarchy under root that matches the skeleton best;
// the first met on a tie, null when none matches at all.
Transform* FindBestRoot(const kinora::Skeleton& skeleton, const uint32_t* ids, Transform& root, bool byPath);
