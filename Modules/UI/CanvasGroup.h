#pragma once
// Fades, disables or makes click-through a whole part of a UI hierarchy: the alpha of every
// enabled group multiplies down the hierarchy until a group that ignores its parents.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"

class Transform;

namespace UI
{
class CanvasGroup : public Behaviour
{
public:
    CanvasGroup(MemLabelId label, ObjectCreationMode mode);
    ~CanvasGroup() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void AwakeFromLoad(int32_t mode) override;
    void CheckConsistency() override;

    DECLARE_OBJECT_TRANSFER();

    float GetAlpha() const { return m_Alpha; }
    // Clamped to [0, 1]; an enabled group tells its subtree.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    // "OnCanvasGroupChanged" to the game object and everything below it, while it is active.
    void NotifySubtree();

    float m_Alpha;
    bool m_Interactable;
    bool m_BlocksRaycasts;
    bool m_IgnoreParentGroups;
};

// The product of the alphas of the enabled groups on the transform and above it; the walk ends
// after a group that ignores its parents.
float ComputeCanvasGroupAlpha(Transform* transform);
} // namespace UI
