/*
 * Keeps the main screen as a static object and the connected screens as heap objects in a list,
 * which together form one index range with the main screen at 0. Connecting adds to the list
 * before notifying, and disconnecting notifies before removing and freeing, so observers can use
 * the screen and find it in the list in both cases. The frame rate limit goes through an optional
 * method shared by all screens, which depends on the kit version.
 */
#include "Platform/Shell/ShellScreen.h"
#include <cmath>
#include <new>
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellOptionalMethod.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/dynamic_array.h"

const char* const kShellScreenDidConnectNotification = "ShellScreenDidConnectNotification";
const char* const kShellScreenDidDisconnectNotification = "ShellScreenDidDisconnectNotification";

namespace
{
const char* const kShellScreenFile = "Platform/Shell/ShellScreen";
constexpr double kMainWidthPoints = 667.0;
constexpr double kMainHeightPoints = 375.0;
constexpr double kMainScale = 2.0;

ShellOptionalMethod<ShellScreen::MaximumFramesPerSecondBody> gMaximumFramesPerSecond("10.3");

// The connected screens after the main one; made on first use, kept for the process.
dynamic_array<ShellScreen*>* gConnectedScreens = nullptr;

dynamic_array<ShellScreen*>& ConnectedScreens()
{
    if (!gConnectedScreens)
    {
        void* memory = AllocateMemory(sizeof(dynamic_array<ShellScreen*>), alignof(dynamic_array<ShellScreen*>), kMemDefault, 0,
                                      kShellScreenFile, __LINE__);
        gConnectedScreens = new (memory) dynamic_array<ShellScreen*>(kMemDefault);
    }
    return *gConnectedScreens;
}

// Undoes the placement new and AllocateMemory of Connect, with the same memory label. The main
// screen is static and must not be passed here.
void FreeScreen(ShellScreen* screen)
{
    screen->~ShellScreen();
    FreeMemory(screen, kMemDefault);
}
} // namespace

ShellScreen::ShellScreen(double widthPoints, double heightPoints, double scale)
    : m_BoundsWidth(widthPoints), m_BoundsHeight(heightPoints), m_Scale(scale), m_NativeScale(scale)
{
    // Points times scale, rounded to the nearest pixel: 667 x 375 at scale 2 gives 1334 x 750. A
    // cast alone would cut a product such as 375.5 down to 375, where rounding gives 376.
    m_PreferredMode.width = static_cast<int32_t>(std::lround(widthPoints * scale));
    m_PreferredMode.height = static_cast<int32_t>(std::lround(heightPoints * scale));
    m_CurrentMode = m_PreferredMode;
}

ShellScreen& ShellScreen::Main()
{
    static ShellScreen sMain(kMainWidthPoints, kMainHeightPoints, kMainScale);
    return sMain;
}

size_t ShellScreen::GetScreenCount()
{
    return 1 + ConnectedScreens().size();
}

ShellScreen* ShellScreen::GetScreen(size_t index)
{
    if (index == 0)
        return &Main();
    dynamic_array<ShellScreen*>& connected = ConnectedScreens();
    // Index 0 has returned above, so the subtraction cannot wrap; with one connected screen, index
    // 1 gives it and index 2 gives null.
    return index - 1 < connected.size() ? connected[index - 1] : nullptr;
}

ShellScreen& ShellScreen::Connect(double widthPoints, double heightPoints, double scale)
{
    void* memory = AllocateMemory(sizeof(ShellScreen), alignof(ShellScreen), kMemDefault, 0, kShellScreenFile, __LINE__);
    ShellScreen* screen = new (memory) ShellScreen(widthPoints, heightPoints, scale);
    ConnectedScreens().push_back(screen);
    ShellPostNotification(kShellScreenDidConnectNotification, screen);
    return *screen;
}

// The main screen is not in the connected list, so passing it finds nothing and answers false.
// After true, the reference is dangling.
bool ShellScreen::Disconnect(ShellScreen& screen)
{
    dynamic_array<ShellScreen*>& connected = ConnectedScreens();
    for (size_t i = 0; i < connected.size(); ++i)
    {
        if (connected[i] != &screen)
            continue;
        ShellPostNotification(kShellScreenDidDisconnectNotification, &screen);
        // The observers may have changed the list: find the screen again.
        for (size_t j = 0; j < connected.size(); ++j)
        {
            if (connected[j] == &screen)
            {
                connected.erase(connected.begin() + j);
                break;
            }
        }
        FreeScreen(&screen);
        return true;
    }
    return false;
}

int64_t ShellScreen::MaximumFramesPerSecond() const
{
    // The native value wins even when a body was added; the body is consulted only on kits before
    // 10.3.
    if (gMaximumFramesPerSecond.IsNative())
        return m_MaximumFramesPerSecond;
    const MaximumFramesPerSecondBody body = gMaximumFramesPerSecond.GetAdded();
    return body ? body(*this) : 0;
}

bool ShellScreen::InstancesRespondToMaximumFramesPerSecond()
{
    // On an older kit this turns true once a non-null body has been added, and the method above
    // answers 0 until then.
    return gMaximumFramesPerSecond.InstancesRespond();
}

void ShellScreen::AddMaximumFramesPerSecond(MaximumFramesPerSecondBody body)
{
    gMaximumFramesPerSecond.Add(body);
}

void ShellScreen::ResetForTests()
{
    gMaximumFramesPerSecond.ResetForTests();
    for (ShellScreen* screen : ConnectedScreens())
        FreeScreen(screen);
    ConnectedScreens().clear();
    // Assigned in place, so references to the main screen obtained earlier stay valid and see the
    // starting values.
    Main() = ShellScreen(kMainWidthPoints, kMainHeightPoints, kMainScale);
}
