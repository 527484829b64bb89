#pragma once
// A rectangle of the user interface: the kit's view.
#include "Platform/Shell/ShellAffineTransform.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShellEvent;
class ShellTouchSet;

struct ShellEdgeInsets
{
    double top = 0.0;
    double left = 0.0;
    double bottom = 0.0;
    double right = 0.0;
};

class ShellView
{
public:
    using SafeAreaInsetsBody = ShellEdgeInsets (*)(const ShellView& view);

    virtual ~ShellView() = default;

    // The bounds in points (also its layer's) and the pixels per point.
    void SetBounds(double width, double height) { m_BoundsWidth = width; m_BoundsHeight = height; }
    double GetBoundsWidth() const { return m_BoundsWidth; }
    double GetBoundsHeight() const { return m_BoundsHeight; }
    void SetContentScaleFactor(double scale) { m_ContentScaleFactor = scale; }
    double GetContentScaleFactor() const { return m_ContentScaleFactor; }

    // How the view follows its parent's size (1 left margin, 2 width, 4 right
    // margin, 8 top margin, 16 height, 32 bottom margin).
    void SetAutoresizingMask(int mask) { m_AutoresizingMask = mask; }
    int GetAutoresizingMask() const { return m_AutoresizingMask; }
    // A layout pass is due.
    void SetNeedsLayout(bool needs) { m_NeedsLayout = needs; }
    bool NeedsLayout() const { return m_NeedsLayout; }

    // The views inside this one, in order (not owned).
    void AddSubview(ShellView* view) { m_Subviews.push_back(view); }
    const dynamic_array<ShellView*>& GetSubviews() const { return m_Subviews; }
    void RemoveSubview(ShellView* view);
    // The view's transform about its centre; identity at first.
    void SetTransform(const ShellAffineTransform& transform) { m_Transform = transform; }
    const ShellAffineTransform& GetTransform() const { return m_Transform; }
    // The kit's layout pass of this view; nothing by default.
    virtual void LayoutSubviews() {}
    // Sent by the game view to its subviews on each of its layout passes; a
    // view that does not implement it ignores it.
    virtual void OnQuarnUpdateViewLayout() {}
    // The kit's touches of one phase on this view, with their event; ignored by default.
    virtual void TouchesBegan(const ShellTouchSet*, const ShellEvent*) {}
    virtual void TouchesMoved(const ShellTouchSet*, const ShellEvent*) {}
    virtual void TouchesEnded(const ShellTouchSet*, const ShellEvent*) {}
    virtual void TouchesCancelled(const ShellTouchSet*, const ShellEvent*) {}

    // Native on kits from 11.0 (no screen edges cut into a headless view); on
    // older kits the added body, or zero insets.
    ShellEdgeInsets SafeAreaInsets() const;
    static bool InstancesRespondToSafeAreaInsets();
    static void AddSafeAreaInsets(SafeAreaInsetsBody body);
    static void ResetForTests();

private:
    double m_BoundsWidth = 0.0;
    double m_BoundsHeight = 0.0;
    double m_ContentScaleFactor = 1.0;
    ShellAffineTransform m_Transform;
    int m_AutoresizingMask = 0;
    bool m_NeedsLayout = false;
    dynamic_array<ShellView*> m_Subviews{kMemDefault};
};
