#pragma once
// The transform of user-interface elements: a Transform that also places a
// rectangle relative to its parent's rectangle through anchors, a pivot, an
// anchored position and a size delta. The rectangle and the local x and y are
// derived from those; a local position written through the plain transform
// interface is folded back into the anchored position the next time a rect
// value is read or written.
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Transform/Transform.h"

class RectTransform : public Transform
{
public:
    // Flags of Recalculate.
    enum : uint32_t
    {
        kPositionChanged = 1,
        kRectChanged = 2,
    };

    RectTransform(MemLabelId label, ObjectCreationMode mode);
    ~RectTransform() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void AwakeFromLoad(int32_t mode) override;
    void Reset() override;
    // Runs after Reset: sizes the rect to the game object's sprite.
    void AfterReset() override { FitToSprite(); }
    void Deactivate(int32_t operation) override;
    void ResetReplacement() override;

    Rectf GetRect();
    Vector2f GetAnchoredPosition();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    bool IsRectDirty() const { return m_RectDirty != 0; }

    // False when the value equals the stored one within 10 units in the last
    // place; else stores it, updates the rects below and returns true.
    bool SetAnchorMin(const Vector2f& value);
    bool SetAnchorMax(const Vector2f& value);
    bool SetAnchoredPosition(const Vector2f& value);
    bool SetSizeDelta(const Vector2f& value);
    bool SetPivot(const Vector2f& value);

    float GetLocalPositionZ();
    void SetLocalPositionZ(float z);

    uint32_t Recalculate();
    void UpdateRectRecursive(bool sendMessages);
    void ApplyPendingTranslationChanges(bool notify);
    void UpdateAnchoredPositionFromLocalPosition(bool notify);
    // The parent rect's points named by the anchors; (0, 0) for both without
    // a rect transform parent.
    void GetAnchorCorners(Vector2f& cornerMin, Vector2f& cornerMax);

    // Around re-parenting that keeps world values.
    void SaveSizeAndWorldPosition(Vector3f& worldPosition, Vector2f& size);
    void RestoreSizeAndWorldPosition(const Vector3f& worldPosition, const Vector2f& size, bool sendMessages);

    // The replacement of a plain transform hands over its local x and y.
    void TakeReplacedPosition(const Vector3f& localPosition);

    // The canvas code drives rect transforms through these; nothing is driven here.
    void SetDrivingObject(Object*) {}
    Object* GetDrivingObject() const { return nullptr; }
    void SetDrivenMask(uint32_t) {}
    void SendReapplyDrivenProperties();
    void FitToSprite();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void VirtualTransfer(BinaryWriteTransfer& transfer) override;
    void VirtualTransfer(BinaryReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;

private:
    // The walk of ApplyPendingTranslationChanges once the block has something pending.
    void ApplyPendingTranslationChangesOfBlock(const TransformAccess& access, bool notify);
    bool StoreIfDifferent(Vector2f& field, const Vector2f& value);
    Vector2f ReferencePoint(const Vector2f& cornerMin, const Vector2f& cornerMax) const;

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    uint8_t m_UpdatingFromLoad;
    uint8_t m_RectDirty;
};

// Equal within ulps units in the last place; values of different sign only
// when they compare equal.
bool CompareApproximatelyUlps(float a, float b, int32_t ulps);

// Folds every pending local position change of every rect transform into its
// anchored position.
void UpdateAllRectTransforms();

// One process-wide slot the frame loop calls to bring rect transforms up to
// date; the class installs UpdateAllRectTransforms at start-up.
using RectTransformUpdateHook = void (*)();
RectTransformUpdateHook GetRectTransformUpdateHook();
void SetRectTransformUpdateHook(RectTransformUpdateHook hook);

// -1 while the class is not initialised.
int32_t GetRectTransformChangeSystem();
int32_t GetRectTransformHierarchySystem();
int32_t GetRectTransformUpdateDepth();
// How often a driven-property refresh was asked for.
uint64_t GetReapplyDrivenPropertiesRequestCount();
void ResetRectTransformGlobalsForTests();
