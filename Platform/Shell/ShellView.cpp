#include "Platform/Shell/ShellView.h"
#include "Platform/Shell/ShellOptionalMethod.h"

namespace
{
ShellOptionalMethod<ShellView::SafeAreaInsetsBody> gSafeAreaInsets("11.0");
} // namespace

ShellEdgeInsets ShellView::SafeAreaInsets() const
{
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
