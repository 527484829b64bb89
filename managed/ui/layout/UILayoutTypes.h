#pragma once
// "QuarnEngine.UI.dll": the layout components: the layout element that
// overrides sizes, the groups that place their children, and the fitters
// that size their own rect transform.
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine
{
struct Canvas;
struct RectOffset;
}

namespace QuarnEngine::UI
{
// Overrides the sizes the other components of its object report (its
// priority, 1 by default, beats theirs), or takes the object out of its
// parent's group. A value of -1 overrides nothing.
struct LayoutElement : UIBehaviour
{
    KavexBoolean m_IgnoreLayout;
    float m_MinWidth;
    float m_MinHeight;
    float m_PreferredWidth;
    float m_PreferredHeight;
    float m_FlexibleWidth;
    float m_FlexibleHeight;
    int32_t m_LayoutPriority;

    void ctor();
    bool get_ignoreLayout() { return static_cast<bool>(m_IgnoreLayout); }
    void set_ignoreLayout(bool value);
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return m_MinWidth; }
    void set_minWidth(float value);
    float get_minHeight() { return m_MinHeight; }
    void set_minHeight(float value);
    float get_preferredWidth() { return m_PreferredWidth; }
    void set_preferredWidth(float value);
    float get_preferredHeight() { return m_PreferredHeight; }
    void set_preferredHeight(float value);
    float get_flexibleWidth() { return m_FlexibleWidth; }
    void set_flexibleWidth(float value);
    float get_flexibleHeight() { return m_FlexibleHeight; }
    void set_flexibleHeight(float value);
    int32_t get_layoutPriority() { return m_LayoutPriority; }
    void set_layoutPriority(int32_t value);

    void OnEnable();
    void OnDisable();
    void OnTransformParentChanged() { SetDirty(); }
    void OnBeforeTransformParentChanged() { SetDirty(); }
    void OnDidApplyAnimationProperties() { SetDirty(); }
    // Marks the layout of its rect transform while active.
    void SetDirty();
};

// The base of the groups that lay out the rect-transform children of their
// object: padding, alignment, the children that take part, the group's own
// layout sizes and the placing of a child along one axis.
struct LayoutGroup : UIBehaviour
{
    RectOffset* m_Padding;
    int32_t m_ChildAlignment;
    RectTransform* m_Rect;
    Vector2 m_TotalMinSize;
    Vector2 m_TotalPreferredSize;
    Vector2 m_TotalFlexibleSize;
    ObjectList* m_RectChildren;

    void ctor();
    RectOffset* get_padding() { return m_Padding; }
    void set_padding(RectOffset* value);
    int32_t get_childAlignment() { return m_ChildAlignment; }
    void set_childAlignment(int32_t value);
    RectTransform* get_rectTransform();
    ObjectList* get_rectChildren() { return m_RectChildren; }

    // Collects the children that take part: rect transforms of active
    // objects that no ignorer of theirs leaves out.
    void CalculateLayoutInputHorizontal();
    float get_minWidth() { return m_TotalMinSize.x; }
    float get_preferredWidth() { return m_TotalPreferredSize.x; }
    float get_flexibleWidth() { return m_TotalFlexibleSize.x; }
    float get_minHeight() { return m_TotalMinSize.y; }
    float get_preferredHeight() { return m_TotalPreferredSize.y; }
    float get_flexibleHeight() { return m_TotalFlexibleSize.y; }
    int32_t get_layoutPriority() { return 0; }

    float GetTotalMinSize(int32_t axis) { return axis == 0 ? m_TotalMinSize.x : m_TotalMinSize.y; }
    float GetTotalPreferredSize(int32_t axis) { return axis == 0 ? m_TotalPreferredSize.x : m_TotalPreferredSize.y; }
    float GetTotalFlexibleSize(int32_t axis) { return axis == 0 ? m_TotalFlexibleSize.x : m_TotalFlexibleSize.y; }
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis);
    // 0 left or top, 0.5 centre, 1 right or bottom.
    float GetAlignmentOnAxis(int32_t axis);
    // Where a block of the required size starts on the axis: the padding's
    // leading edge plus the surplus share the alignment gives (negative when
    // the block is larger than the room).
    float GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding);
    // The same with the group's rect size on the axis already read: a group
    // placing many children reads its own rect once, not per child.
    float StartOffsetInSize(int32_t axis, float requiredSpaceWithoutPadding, float rectSize);
    // Anchors the child to the parent's top-left corner and places it on the
    // axis at pos (rightwards from the left, downwards from the top).
    void SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos);
    void SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos, float size);
    void SetChildAlongAxisWithScale(RectTransform* rect, int32_t axis, float pos, float scaleFactor);
    void SetChildAlongAxisWithScale(RectTransform* rect, int32_t axis, float pos, float size, float scaleFactor);
    bool get_isRootLayoutGroup();
    // Marks the layout while active; a change made inside the layout pass is
    // marked a frame later.
    void SetDirty();

    void OnEnable();
    void OnDisable();
    void OnDidApplyAnimationProperties() { SetDirty(); }
    void OnRectTransformDimensionsChange();
    void OnTransformChildrenChanged() { SetDirty(); }

    // The padding totals (left + right for axis 0, top + bottom for 1) and leading edge.
    float PaddingTotal(int32_t axis);
    float PaddingStart(int32_t axis);
    // The group's own rect size on the axis.
    float RectSize(int32_t axis);
};

// A row (HorizontalLayoutGroup) or a column (VerticalLayoutGroup): children
// share the room from their minimum towards their preferred sizes by one
// fraction, then any surplus by their flexible sizes.
struct HorizontalOrVerticalLayoutGroup : LayoutGroup
{
    float m_Spacing;
    KavexBoolean m_ChildForceExpandWidth;
    KavexBoolean m_ChildForceExpandHeight;
    KavexBoolean m_ChildControlWidth;
    KavexBoolean m_ChildControlHeight;
    KavexBoolean m_ChildScaleWidth;
    KavexBoolean m_ChildScaleHeight;

    void ctor();
    float get_spacing() { return m_Spacing; }
    void set_spacing(float value);
    bool get_childForceExpandWidth() { return static_cast<bool>(m_ChildForceExpandWidth); }
    void set_childForceExpandWidth(bool value);
    bool get_childForceExpandHeight() { return static_cast<bool>(m_ChildForceExpandHeight); }
    void set_childForceExpandHeight(bool value);
    bool get_childControlWidth() { return static_cast<bool>(m_ChildControlWidth); }
    void set_childControlWidth(bool value);
    bool get_childControlHeight() { return static_cast<bool>(m_ChildControlHeight); }
    void set_childControlHeight(bool value);
    bool get_childScaleWidth() { return static_cast<bool>(m_ChildScaleWidth); }
    void set_childScaleWidth(bool value);
    bool get_childScaleHeight() { return static_cast<bool>(m_ChildScaleHeight); }
    void set_childScaleHeight(bool value);

    // The group's own sizes on the axis from its children's.
    void CalcAlongAxis(int32_t axis, bool isVertical);
    void SetChildrenAlongAxis(int32_t axis, bool isVertical);
};

struct HorizontalLayoutGroup : HorizontalOrVerticalLayoutGroup
{
    void CalculateLayoutInputHorizontal();
    void CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() { SetChildrenAlongAxis(1, false); }
};

struct VerticalLayoutGroup : HorizontalOrVerticalLayoutGroup
{
    void CalculateLayoutInputHorizontal();
    void CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() { SetChildrenAlongAxis(1, true); }
};

// GridLayoutGroup.Corner, .Axis and .Constraint.
enum GridCorner : int32_t
{
    kGridUpperLeft = 0,
    kGridUpperRight = 1,
    kGridLowerLeft = 2,
    kGridLowerRight = 3,
};
enum GridAxis : int32_t
{
    kGridAxisHorizontal = 0,
    kGridAxisVertical = 1,
};
enum GridConstraint : int32_t
{
    kGridFlexible = 0,
    kGridFixedColumnCount = 1,
    kGridFixedRowCount = 2,
};

// Equal cells filled from a corner, row by row or column by column; the
// children's own layout sizes play no part.
struct GridLayoutGroup : LayoutGroup
{
    int32_t m_StartCorner;
    int32_t m_StartAxis;
    Vector2 m_CellSize;
    Vector2 m_Spacing;
    int32_t m_Constraint;
    int32_t m_ConstraintCount;

    void ctor();
    int32_t get_startCorner() { return m_StartCorner; }
    void set_startCorner(int32_t value);
    int32_t get_startAxis() { return m_StartAxis; }
    void set_startAxis(int32_t value);
    Vector2 get_cellSize() { return m_CellSize; }
    void set_cellSize(Vector2 value);
    Vector2 get_spacing() { return m_Spacing; }
    void set_spacing(Vector2 value);
    int32_t get_constraint() { return m_Constraint; }
    void set_constraint(int32_t value);
    int32_t get_constraintCount() { return m_ConstraintCount; }
    // Raised to at least 1.
    void set_constraintCount(int32_t value);

    void CalculateLayoutInputHorizontal();
    void CalculateLayoutInputVertical();
    void SetLayoutHorizontal() { SetCellsAlongAxis(0); }
    void SetLayoutVertical() { SetCellsAlongAxis(1); }
    // Axis 0 sizes every cell; axis 1 places them all.
    void SetCellsAlongAxis(int32_t axis);
};

// ContentSizeFitter.FitMode.
enum FitMode : int32_t
{
    kFitUnconstrained = 0,
    kFitMinSize = 1,
    kFitPreferredSize = 2,
};

// Sizes its own rect transform to the minimum or preferred size its object's
// layout elements report, the width in the horizontal pass and the height in
// the vertical one.
struct ContentSizeFitter : UIBehaviour
{
    int32_t m_HorizontalFit;
    int32_t m_VerticalFit;
    RectTransform* m_Rect;

    void ctor();
    int32_t get_horizontalFit() { return m_HorizontalFit; }
    void set_horizontalFit(int32_t value);
    int32_t get_verticalFit() { return m_VerticalFit; }
    void set_verticalFit(int32_t value);
    RectTransform* get_rectTransform();
    void SetLayoutHorizontal() { HandleSelfFittingAlongAxis(0); }
    void SetLayoutVertical() { HandleSelfFittingAlongAxis(1); }
    void SetDirty();

    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange() { SetDirty(); }

private:
    void HandleSelfFittingAlongAxis(int32_t axis);
};

// AspectRatioFitter.AspectMode.
enum AspectMode : int32_t
{
    kAspectNone = 0,
    kAspectWidthControlsHeight = 1,
    kAspectHeightControlsWidth = 2,
    kAspectFitInParent = 3,
    kAspectEnvelopeParent = 4,
};

// Keeps a width-to-height ratio by deriving one side from the other, or by
// fitting into or covering the parent. It resizes at once whenever a
// setting, its enabled state or its rect changes; the layout passes leave it alone.
struct AspectRatioFitter : UIBehaviour
{
    int32_t m_AspectMode;
    float m_AspectRatio;
    RectTransform* m_Rect;

    void ctor();
    int32_t get_aspectMode() { return m_AspectMode; }
    void set_aspectMode(int32_t value);
    float get_aspectRatio() { return m_AspectRatio; }
    // Stored as given; sizes are computed with at least 0.001.
    void set_aspectRatio(float value);
    RectTransform* get_rectTransform();
    void SetLayoutHorizontal() {}
    void SetLayoutVertical() {}

    void OnEnable() { UpdateRect(); }
    void OnDisable();
    void OnRectTransformDimensionsChange() { UpdateRect(); }

    void UpdateRect();
    float GetSizeDeltaToProduceSize(float size, int32_t axis);
    Vector2 GetParentSize();
};

// CanvasScaler.ScaleMode, .ScreenMatchMode and .Unit.
enum CanvasScaleMode : int32_t
{
    kScaleConstantPixels = 0,
    kScaleWithScreen = 1,
    kScaleConstantPhysical = 2,
};
enum CanvasScreenMatchMode : int32_t
{
    kMatchBlendWidthHeight = 0,
    kMatchExpand = 1,
    kMatchShrink = 2,
};
enum CanvasPhysicalUnit : int32_t
{
    kUnitCentimeters = 0,
    kUnitMillimeters = 1,
    kUnitInches = 2,
    kUnitPoints = 3,
    kUnitPicas = 4,
};

// Sets its root canvas's scale factor and reference pixels per unit every
// frame from a constant factor, the screen's size against a reference
// resolution, or the screen's density; the canvas is written only when a
// value changes.
struct CanvasScaler : UIBehaviour
{
    int32_t m_UiScaleMode;
    float m_ReferencePixelsPerUnit;
    float m_ScaleFactor;
    Vector2 m_ReferenceResolution;
    int32_t m_ScreenMatchMode;
    float m_MatchWidthOrHeight;
    int32_t m_PhysicalUnit;
    float m_FallbackScreenDPI;
    float m_DefaultSpriteDPI;
    float m_DynamicPixelsPerUnit;
    Canvas* m_Canvas;
    float m_PrevScaleFactor;
    float m_PrevReferencePixelsPerUnit;

    void ctor();
    int32_t get_uiScaleMode() { return m_UiScaleMode; }
    void set_uiScaleMode(int32_t value) { m_UiScaleMode = value; }
    float get_referencePixelsPerUnit() { return m_ReferencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { m_ReferencePixelsPerUnit = value; }
    float get_scaleFactor() { return m_ScaleFactor; }
    // Stored as at least 0.01.
    void set_scaleFactor(float value);
    Vector2 get_referenceResolution() { return m_ReferenceResolution; }
    // A component within 0.00001 of zero is stored as 0.00001 of its sign (+ for 0).
    void set_referenceResolution(Vector2 value);
    int32_t get_screenMatchMode() { return m_ScreenMatchMode; }
    void set_screenMatchMode(int32_t value) { m_ScreenMatchMode = value; }
    float get_matchWidthOrHeight() { return m_MatchWidthOrHeight; }
    void set_matchWidthOrHeight(float value) { m_MatchWidthOrHeight = value; }
    int32_t get_physicalUnit() { return m_PhysicalUnit; }
    void set_physicalUnit(int32_t value) { m_PhysicalUnit = value; }
    float get_fallbackScreenDPI() { return m_FallbackScreenDPI; }
    void set_fallbackScreenDPI(float value) { m_FallbackScreenDPI = value; }
    float get_defaultSpriteDPI() { return m_DefaultSpriteDPI; }
    // Stored as at least 1.
    void set_defaultSpriteDPI(float value);
    float get_dynamicPixelsPerUnit() { return m_DynamicPixelsPerUnit; }
    void set_dynamicPixelsPerUnit(float value) { m_DynamicPixelsPerUnit = value; }

    void OnEnable();
    void OnDisable();
    void Update() { Handle(); }
    // Nothing without a canvas or on a nested one.
    void Handle();
    void HandleWorldCanvas();
    void HandleConstantPixelSize();
    // A screen with no width or no height (a minimised window) keeps the last factor.
    void HandleScaleWithScreenSize();
    void HandleConstantPhysicalSize();
    // Write to the canvas only what differs from the value written last.
    void SetScaleFactor(float scaleFactor);
    void SetReferencePixelsPerUnit(float referencePixelsPerUnit);
};
} // namespace QuarnEngine::UI
