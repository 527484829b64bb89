#pragma once
// A rectangle of the user interface: the kit's view.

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

    // The bounds in points (also its layer's) and the pixels per point. A
    // change of size asks for a layout pass.
    void SetBounds(double width, double height);
    double GetBoundsWidth() const { return m_BoundsWidth; }
    double GetBoundsHeight() const { return m_BoundsHeight; }
    void SetContentScaleFactor(double scale) { m_ContentScaleFactor = scale; }
    double GetContentScaleFactor() const { return m_ContentScaleFactor; }

    // Native on kits from 11.0 (no screen edges cut into a headless view); on
    // older kits the added body, or zero insets.
    ShellEdgeInsets SafeAreaInsets() const;

    // Asks for a layout pass, which the run does before the next refresh.
    void SetNeedsLayout() { m_NeedsLayout = true; }
    bool NeedsLayout() const { return m_NeedsLayout; }
    // Runs the pass the view asked for, if any.
    void LayoutIfNeeded();

    static bool InstancesRespondToSafeAreaInsets();
    static void AddSafeAreaInsets(SafeAreaInsetsBody body);
    static void ResetForTests();

protected:
    // The layout pass: a view lays out what it holds for its bounds.
    virtual void LayoutSubviews() {}

private:
    double m_BoundsWidth = 0.0;
    double m_BoundsHeight = 0.0;
    double m_ContentScaleFactor = 1.0;
    bool m_NeedsLayout = false;
};
