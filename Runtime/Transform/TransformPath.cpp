// Name paths through the transform tree.
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Resolves slash-separated names to transforms and builds such paths from them.
// FindActiveGameObject picks a starting object from the active lists and hands the rest of the
// path to FindRelativeTransformWithPath, which takes one segment per call and returns to the
// former for a path with a leading slash. This counter is shared by all those nested calls and
// limits their depth.
int32_t gPathNesting = 0;

// Lowers the count on every way out of the search, early returns included.
struct NestingScope
{
    NestingScope() { ++gPathNesting; }
    ~NestingScope() { --gPathNesting; }
};

// A transform without a GameObject counts as inactive.
bool IsGameObjectActive(const Transform* transform)
{
    const GameObject* go = transform->GetGameObjectPtr();
    return go && go->IsActive();
}

// Compares the object's whole name with the start of the path. For "Cube/Arm" and an object named
// "Cube" the rest is "Arm"; for "Cube/" it is empty and the object itself is the result. An
// absolute path accepts only objects without a parent.
Transform* MatchActiveObject(GameObject& go, const char* path, bool absolute)
{
    const char* name = go.GetName();
    const size_t length = strlen(name);
    if (strncmp(path, name, length) != 0)
        return nullptr;
    // The name must end where the path's segment ends: "Cub" is no match for "Cube".
    const char after = path[length];
    if (after != '\0' && after != '/')
        return nullptr;
    Transform* transform = static_cast<Transform*>(go.QueryComponentByType(Transform::GetClassType()));
    if (!transform || (absolute && transform->GetParent()))
        return nullptr;
    const char* rest = path + length + (after == '/' ? 1 : 0);
    if (*rest == '\0')
        return transform;
    return transform->FindRelativeTransformWithPath(rest, true);
}
}

void AppendPathComponent(core::string& path, const char* name)
{
    if (!path.empty())
        path.append("/");
    path.append(name);
}

// Depth first, starting with this transform itself, so the first match in sibling order wins.
Transform* Transform::FindDescendant(const char* name)
{
    if (strcmp(GetName(), name) == 0)
        return this;
    for (Transform* child : m_Children)
    {
        if (!child)
            continue;
        if (Transform* found = child->FindDescendant(name))
            return found;
    }
    return nullptr;
}

Transform* Transform::FindRelativeTransformWithPath(const char* path, bool onlyActive)
{
    if (gPathNesting >= kMaxPathNesting)
        return nullptr;
    NestingScope scope;
    if (!path || *path == '\0')
        return this;
    if (*path == '/')
        return FindActiveGameObject(path);
    if (path[0] == '.' && path[1] == '.' && (path[2] == '\0' || path[2] == '/'))
    {
        // Above a root there is nothing, so ".." gives null there, even with more path to follow.
        if (path[2] == '\0' || !m_Father)
            return m_Father;
        // Skips the three characters of "../". The active filter applies to one level only, so
        // deeper calls pass false.
        return m_Father->FindRelativeTransformWithPath(path + 3, false);
    }
    const char* slash = strchr(path, '/');
    const size_t length = slash ? static_cast<size_t>(slash - path) : strlen(path);
    for (uint64_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        if (!child || (onlyActive && !IsGameObjectActive(child)))
            continue;
        const char* name = child->GetName();
        if (strlen(name) != length || strncmp(name, path, length) != 0)
            continue;
        if (!slash)
            return child;
        // A dead end does not stop the search: a later sibling of the same name may still hold the
        // rest of the path.
        if (Transform* found = child->FindRelativeTransformWithPath(slash + 1, false))
            return found;
    }
    return nullptr;
}

Transform* FindTransformByPath(Transform& root, const char* path, bool onlyActive)
{
    return root.FindRelativeTransformWithPath(path, onlyActive);
}

Transform* FindActiveGameObject(const char* path)
{
    if (!path)
        return nullptr;
    const bool absolute = *path == '/';
    const char* rest = absolute ? path + 1 : path;
    if (*rest == '\0')
        return nullptr;
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (!lists)
        return nullptr;
    for (GameObjectListNode* head : {&lists->tagged, &lists->untagged})
    {
        // The list is a ring through its head, so an empty one ends at once. Tagged objects are
        // tried before untagged ones.
        for (GameObjectListNode* node = head->next; node != head; node = node->next)
        {
            if (Transform* found = MatchActiveObject(*node->owner, rest, absolute))
                return found;
        }
    }
    return nullptr;
}

// The root's own name is left out: for C in A/B/C, root A gives "B/C". With a null root, or one
// that is no ancestor, the path starts at the top of the tree, "A/B/C".
core::string Transform::GetTransformPath(const Transform* transform, const Transform* root)
{
    core::string path;
    if (!transform || transform == root)
        return path;
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    for (const Transform* t = transform; t && t != root && chain.size() < (1u << 20); t = t->m_Father)
        chain.push_back(t);
    for (uint64_t i = chain.size(); i > 0; --i)
        AppendPathComponent(path, chain[i - 1]->GetName());
    return path;
}
