/*
 * Keeps one process-wide key window, the one last made key, and passes bounds and layout requests
 * on to a window's root view when it has one.
 */
#include "Platform/Shell/ShellWindow.h"
#include "Platform/Shell/ShellView.h"

namespace
{
ShellWindow* gKeyWindow = nullptr;
} // namespace

ShellWindow::~ShellWindow()
{
    // Otherwise the global would outlive the window and the next layout call would read freed
    // memory.
    if (gKeyWindow == this)
        gKeyWindow = nullptr;
}

void ShellWindow::SetBounds(double widthPoints, double heightPoints)
{
    m_BoundsWidth = widthPoints;
    m_BoundsHeight = heightPoints;
    if (m_RootView)
        m_RootView->SetBounds(widthPoints, heightPoints);
}

void ShellWindow::MakeKeyAndVisible()
{
    m_Hidden = false;
    gKeyWindow = this;
}

ShellWindow* ShellWindow::GetKeyWindow()
{
    return gKeyWindow;
}

void ShellWindow::LayoutKeyWindowIfNeeded()
{
    if (gKeyWindow && gKeyWindow->m_RootView)
        gKeyWindow->m_RootView->LayoutIfNeeded();
}
