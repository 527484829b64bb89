/*
 * Removes children from a view's list and answers safe area queries through one optional method
 * shared by all views.
 */
#include "Platform/Shell/ShellView.h"
#include "Platform/Shell/ShellOptionalMethod.h"

namespace
{
ShellOptionalMethod<ShellView::SafeAreaInsetsBody> gSafeAreaInsets("11.0");
} // namespace

void ShellView::RemoveSubview(ShellView* view)
{
    for (size_t i = 0; i < m_Subviews.size(); ++i)
    {
        if (m_Subviews[i] == view)
        {
            // Only the first match goes; the others keep their order.
            m_Subviews.erase(m_Subviews.begin() + i);
            return;
        }
    }
}

ShellEdgeInsets ShellView::SafeAreaInsets() const
{
    // The native answer is zero insets, so an added body is consulted only when the method is not
    // native.
    if (gSafeAreaInsets.IsNative())
        return ShellEdgeInsets();
    const SafeAreaInsetsBody body = gSafeAreaInsets.GetAdded();
    return body ? body(*this) : ShellEdgeInsets();
}

bool ShellView::InstancesRespondToSafeAreaInsets()
{
    return gSafeAreaInsets.InstancesRespond();
}

void ShellView::AddSafeAreaInsets(SafeAreaInsetsBody body)
{
    gSafeAreaInsets.Add(body);
}

void ShellView::ResetForTests()
{
    gSafeAreaInsets.ResetForTests();
}
