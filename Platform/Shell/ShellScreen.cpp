#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellOptionalMethod.h"

namespace
{
ShellOptionalMethod<ShellScreen::MaximumFramesPerSecondBody> gMaximumFramesPerSecond("10.3");
} // namespace

ShellScreen& ShellScreen::Main()
{
    static ShellScreen sMain;
    return sMain;
}

int64_t ShellScreen::MaximumFramesPerSecond() const
{
    if (gMaximumFramesPerSecond.IsNative())
        return m_MaximumFramesPerSecond;
    const MaximumFramesPerSecondBody body = gMaximumFramesPerSecond.GetAdded();
    return body ? body(*this) : 0;
}

bool ShellScreen::InstancesRespondToMaximumFramesPerSecond()
{
    return gMaximumFramesPerSecond.InstancesRespond();
}

void ShellScreen::AddMaximumFramesPerSecond(MaximumFramesPerSecondBody body)
{
    gMaximumFramesPerSecond.Add(body);
}

void ShellScreen::ResetForTests()
{
    gMaximumFramesPerSecond.ResetForTests();
    Main().m_MaximumFramesPerSecond = 60;
}
