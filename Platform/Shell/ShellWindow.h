#pragma once
// A window of the kit: the screen it shows on, its bounds in points, whether
// it is hidden and the root of its views (not owned).
class ShellScreen;
class ShellView;

class ShellWindow
{
public:
    ShellWindow(double widthPoints, double heightPoints) : m_BoundsWidth(widthPoints), m_BoundsHeight(heightPoints) {}

    double GetBoundsWidth() const { return m_BoundsWidth; }
    double GetBoundsHeight() const { return m_BoundsHeight; }
    void SetScreen(ShellScreen* screen) { m_Screen = screen; }
    ShellScreen* GetScreen() const { return m_Screen; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    bool IsHidden() const { return m_Hidden; }
    void AddSubview(ShellView* view) { m_RootView = view; }
    ShellView* GetRootView() const { return m_RootView; }

private:
    double m_BoundsWidth;
    double m_BoundsHeight;
    ShellScreen* m_Screen = nullptr;
    ShellView* m_RootView = nullptr;
    bool m_Hidden = true;
};
