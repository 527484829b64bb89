#pragma once
// A window of the kit: the screen it shows on, its bounds in points, whether
// it is hidden, its views and its root view controller (neither owned).
class ShellScreen;
class ShellView;
class ShellViewController;

class ShellWindow
{
public:
    ShellWindow(double widthPoints, double heightPoints) : m_BoundsWidth(widthPoints), m_BoundsHeight(heightPoints) {}
    ~ShellWindow();

    double GetBoundsWidth() const { return m_BoundsWidth; }
    double GetBoundsHeight() const { return m_BoundsHeight; }
    void SetBounds(double widthPoints, double heightPoints)
    {
        m_BoundsWidth = widthPoints;
        m_BoundsHeight = heightPoints;
    }
    void SetScreen(ShellScreen* screen) { m_Screen = screen; }
    ShellScreen* GetScreen() const { return m_Screen; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    bool IsHidden() const { return m_Hidden; }
    // The front view: the one added or brought to the front last.
    void AddSubview(ShellView* view) { m_RootView = view; }
    void BringSubviewToFront(ShellView* view) { m_RootView = view; }
    ShellView* GetRootView() const { return m_RootView; }

    // The old root disappears and the new one appears, in the orientation the
    // kit gives it (ShellOrientationForController); null removes the root.
    void SetRootViewController(ShellViewController* controller);
    ShellViewController* GetRootViewController() const { return m_RootController; }
    // Shown, and the window that rotations and key input go to.
    void MakeKeyAndVisible();
    static ShellWindow* KeyWindow();
    // The root controller's layout pass around its view's.
    void LayoutSubviews();

private:
    double m_BoundsWidth;
    double m_BoundsHeight;
    ShellScreen* m_Screen = nullptr;
    ShellView* m_RootView = nullptr;
    ShellViewController* m_RootController = nullptr;
    bool m_Hidden = true;
};
