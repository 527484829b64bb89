/*
 * Keeps a group's alpha and switches and tells the hierarchy below when they may have changed.
 * Loading, a new alpha on an enabled group and joining or leaving the manager all end in
 * NotifySubtree. The message carries no alpha: ComputeCanvasGroupAlpha works out the effective
 * value afresh on each call by walking up the parents.
 */
#include "Modules/UI/CanvasGroup.h"
#include <algorithm>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace UI
{
namespace
{
Type gCanvasGroupType;
// Awake modes that together mean the object is being activated from a loaded file.
constexpr int32_t kCanvasGroupQuietAwake = 1 | 4;
} // namespace

CanvasGroup::CanvasGroup(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Alpha(1.0f), m_Interactable(true), m_BlocksRaycasts(true), m_IgnoreParentGroups(false)
{
}

CanvasGroup::~CanvasGroup() = default;

QUARN_IMPLEMENT_CLASS(CanvasGroup, Behaviour, 225, .classNamespace = "UI")

template <class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}

void CanvasGroup::AwakeFromLoad(int32_t mode)
{
    Behaviour::AwakeFromLoad(mode);
    // Both bits must be set to stay silent: mode 5 sends nothing, while 1 or 4 alone still
    // notifies.
    if ((mode & kCanvasGroupQuietAwake) != kCanvasGroupQuietAwake)
        NotifySubtree();
}

void CanvasGroup::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // Loaded data bypasses SetAlpha, so the range is enforced here as well.
    m_Alpha = m_Alpha < 0.0f ? 0.0f : std::min(m_Alpha, 1.0f);
}

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    m_Alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (GetEnabled())
        NotifySubtree();
}

void CanvasGroup::AddToManager()
{
    NotifySubtree();
}

void CanvasGroup::RemoveFromManager()
{
    NotifySubtree();
}

void CanvasGroup::NotifySubtree()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActive())
        return;
    if (Transform* transform = gameObject->GetTransformPtr())
    {
        MessageData data;
        transform->BroadcastMessageAny(kOnCanvasGroupChanged, data);
    }
}

float ComputeCanvasGroupAlpha(Transform* transform)
{
    float alpha = 1.0f;
    for (; transform; transform = transform->GetParent())
    {
        GameObject* gameObject = transform->GetGameObjectPtr();
        // Moves on to the parent; an object without a game object does not end the walk.
        if (!gameObject)
            continue;
        bool stop = false;
        for (int32_t c = 0; c < gameObject->GetComponentCount(); ++c)
        {
            Component& component = gameObject->GetComponentAtIndex(c);
            if (!component.Is<CanvasGroup>())
                continue;
            const CanvasGroup& group = static_cast<const CanvasGroup&>(component);
            if (!group.GetEnabled())
                continue;
            // Groups at 0.5 on a child and 0.5 on its parent give 0.25. If the child's group
            // ignores its parents, the result is 0.5.
            alpha *= group.GetAlpha();
            stop = stop || group.GetIgnoreParentGroups();
        }
        // Tested after the component loop, so every enabled group on this object counts, whichever
        // of them asked to stop.
        if (stop)
            break;
    }
    return alpha;
}
} // namespace UI

IMPLEMENT_OBJECT_TRANSFER(UI::CanvasGroup)
