/*
 * Keeps one DisplayConnection per attached screen in a singleton and answers the engine's
 * questions about screens. Construction registers the screens already present; later notifications
 * add or remove entries, and after each one the engine gets a fresh screen list. The frame calls
 * walk the connections that have a surface and hand them to the installed display surface
 * functions or to the connection itself. The resolution queries go through EnsureDisplaySurface,
 * so merely asking for a size can create a view and build a surface. The manager owns its
 * connections; the screens are only pointed to.
 */
#include "Classes/DisplayManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Runtime/GfxDevice/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceBridge.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"
#include "Platform/Shell/ShellAssert.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellScreen.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char* const kDisplayManagerFile = "Classes/DisplayManager";
constexpr int32_t kFramesPerSecondBeforeMaximum = 30;

DisplayManager* gDisplayManager = nullptr;

// Placement new on the engine's allocator: the object must go back through DeleteConnection, never
// through plain delete.
DisplayConnection* NewConnection(ShellScreen& screen)
{
    void* memory = AllocateMemory(sizeof(DisplayConnection), alignof(DisplayConnection), kMemDefault, 0, kDisplayManagerFile, __LINE__);
    return new (memory) DisplayConnection(screen);
}

void DeleteConnection(DisplayConnection* connection)
{
    connection->~DisplayConnection();
    FreeMemory(connection, kMemDefault);
}
} // namespace

DisplayManager::DisplayManager() : m_Connections(kMemDefault)
{
    // The screens present now are added by the loop below, later ones through these observers. A
    // screen reported both ways still gets one entry, because RegisterScreen looks it up first.
    ShellAddObserver(kShellScreenDidConnectNotification, &OnScreenNotification, this);
    ShellAddObserver(kShellScreenDidDisconnectNotification, &OnScreenNotification, this);
    for (size_t i = 0; i < ShellScreen::GetScreenCount(); ++i)
        RegisterScreen(*ShellScreen::GetScreen(i));
    // The lookup searches m_Connections, so it has to follow the loop; before it the main display
    // would come out null.
    m_MainDisplay = Display(&ShellScreen::Main());
}

DisplayManager::~DisplayManager()
{
    // Observers hold a raw pointer to this object, so they go before the connections are deleted.
    ShellRemoveObserver(this);
    for (const Entry& entry : m_Connections)
        DeleteConnection(entry.connection);
}

void DisplayManager::Initialize()
{
    if (gDisplayManager)
    {
        ShellHandleAssertionFailure("[DisplayManager Initialize] called after creating handler", kDisplayManagerFile, __LINE__);
        return;
    }
    Instance();
}

DisplayManager& DisplayManager::Instance()
{
    if (!gDisplayManager)
    {
        void* memory = AllocateMemory(sizeof(DisplayManager), alignof(DisplayManager), kMemDefault, 0, kDisplayManagerFile, __LINE__);
        // The pointer is set only once the constructor has returned. Code run by the constructor
        // must not call Instance(), which would still see null and start a second manager.
        gDisplayManager = new (memory) DisplayManager();
    }
    return *gDisplayManager;
}

bool DisplayManager::Exists()
{
    return gDisplayManager != nullptr;
}

void DisplayManager::DestroyForTests()
{
    if (!gDisplayManager)
        return;
    gDisplayManager->~DisplayManager();
    FreeMemory(gDisplayManager, kMemDefault);
    // Back to null, so that Exists() reports false and the next Instance() builds a new manager.
    gDisplayManager = nullptr;
}

void DisplayManager::RegisterScreen(ShellScreen& screen)
{
    if (!Display(&screen))
        m_Connections.push_back(Entry{&screen, NewConnection(screen)});
}

// Linear search by screen address. Null is not rejected here: it matches no entry, since entries
// are made from references, and gives null without the assertion of operator[].
DisplayConnection* DisplayManager::Display(const ShellScreen* screen) const
{
    for (const Entry& entry : m_Connections)
    {
        if (entry.screen == screen)
            return entry.connection;
    }
    return nullptr;
}

DisplayConnection* DisplayManager::operator[](const ShellScreen* screen) const
{
    if (!screen)
    {
        ShellHandleAssertionFailure("DisplayManager allows only UIScreen as subscript", kDisplayManagerFile, __LINE__);
        return nullptr;
    }
    return Display(screen);
}

// Main screen first, then the others in registration order. With connections A, B, C and B as the
// main one, the engine receives B, A, C.
void DisplayManager::UpdateDisplayListCacheInQuarn()
{
    ShellScreen* displays[kMaxEngineDisplays];
    int32_t count = 0;
    if (m_MainDisplay)
        displays[count++] = &m_MainDisplay->GetScreen();
    for (const Entry& entry : m_Connections)
    {
        // The array is fixed in size, so screens beyond kMaxEngineDisplays are left out of the
        // engine's list while their connections stay in m_Connections.
        if (count == kMaxEngineDisplays)
            break;
        if (entry.connection != m_MainDisplay)
            displays[count++] = entry.screen;
    }
    EngineUpdateDisplayList(displays, count);
}

void DisplayManager::StartFrameRendering()
{
    // EnumerateDisplays skips connections without a surface, which is what makes the dereference
    // valid here and in EndFrameRendering.
    EnumerateDisplays([](DisplayConnection& connection) { GetDisplaySurfaceFunctions().StartFrameRendering(*connection.GetSurface()); });
}

void DisplayManager::EndFrameRendering()
{
    EnumerateDisplays([](DisplayConnection& connection) { GetDisplaySurfaceFunctions().EndFrameRendering(*connection.GetSurface()); });
}

void DisplayManager::Present()
{
    EnumerateDisplays([](DisplayConnection& connection) { connection.Present(); });
}

void DisplayManager::OnScreenNotification(const ShellNotification& notification, void* observer)
{
    DisplayManager* manager = static_cast<DisplayManager*>(observer);
    ShellScreen* screen = static_cast<ShellScreen*>(notification.object);
    if (!screen)
        return;
    // The constructor subscribes this callback to just two names, so whatever is not a connect is
    // a disconnect. Subscribing it to a third name would need a branch of its own.
    if (std::strcmp(notification.name, kShellScreenDidConnectNotification) == 0)
        manager->ScreenDidConnect(*screen);
    else
        manager->ScreenDidDisconnect(*screen);
}

void DisplayManager::ScreenDidConnect(ShellScreen& screen)
{
    RegisterScreen(screen);
    UpdateDisplayListCacheInQuarn();
}

void DisplayManager::ScreenDidDisconnect(ShellScreen& screen)
{
    for (size_t i = 0; i < m_Connections.size(); ++i)
    {
        if (m_Connections[i].screen != &screen)
            continue;
        DisplayConnection* connection = m_Connections[i].connection;
        // The engine is told while the surface's buffers still exist; after DeleteConnection the
        // connection can no longer be asked for them.
        if (const QuarnDisplaySurfaceBase* surface = connection->GetSurface())
            EngineDisplayDisconnected(surface->engineColorBuffer, surface->engineDepthBuffer);
        m_Connections.erase(m_Connections.begin() + i);
        // Cleared before the deletion so that m_MainDisplay never dangles. No other screen is
        // promoted: GetMainDisplay() then returns null and callers have to allow for it.
        if (connection == m_MainDisplay)
            m_MainDisplay = nullptr;
        DeleteConnection(connection);
        // Erasing shifts the later entries, and a screen has at most one entry, so the search ends
        // here.
        break;
    }
    UpdateDisplayListCacheInQuarn();
}

// The engine's questions about displays.
int32_t QueryDisplayCount()
{
    return static_cast<int32_t>(DisplayManager::Instance().GetDisplayCount());
}

namespace
{
// Gives a connection whose surface is certain to exist, building it if needed, or null for a null
// or unregistered screen.
DisplayConnection* EnsuredConnection(ShellScreen* display)
{
    if (!display)
        return nullptr;
    DisplayConnection* connection = DisplayManager::Instance().Display(display);
    if (connection)
        EnsureDisplaySurface(connection);
    return connection && connection->GetSurface() ? connection : nullptr;
}
} // namespace

// Without a usable connection width and height are left untouched, so the caller sets its own
// defaults beforehand. The rendering query below behaves alike but reports the target size: a
// 2048x1536 screen drawn at 1024x768 gives the first pair here and the second there.
void QueryDisplaySystemResolution(ShellScreen* display, int32_t* width, int32_t* height)
{
    if (const DisplayConnection* connection = EnsuredConnection(display))
    {
        *width = static_cast<int32_t>(connection->GetSurface()->systemWidth);
        *height = static_cast<int32_t>(connection->GetSurface()->systemHeight);
    }
}

void QueryDisplayRenderingResolution(ShellScreen* display, int32_t* width, int32_t* height)
{
    if (const DisplayConnection* connection = EnsuredConnection(display))
    {
        *width = static_cast<int32_t>(connection->GetSurface()->targetWidth);
        *height = static_cast<int32_t>(connection->GetSurface()->targetHeight);
    }
}

RenderingSurfaceParams DefaultRenderingSurfaceParams()
{
    return RenderingSurfaceParams{EngineGetDesiredMSAASampleCount(1),
                                  -1,
                                  -1,
                                  EngineGetSRGBRequested(),
                                  0,
                                  EngineGetMetalFramebufferOnly(),
                                  EngineGetMemorylessDepthRequested(false),
                                  EngineGetDisableDepthAndStencil(),
                                  0};
}

void EnsureDisplaySurface(DisplayConnection* connection)
{
    if (!connection)
        return;
    // The view comes first because the surface record is made over the view's layer.
    if (!connection->GetView())
        connection->CreateView(true);
    DisplaySurfaceFunctions& functions = GetDisplaySurfaceFunctions();
    // A surface record alone is not enough, as its system framebuffer may not have been built;
    // only when both exist is there nothing to do.
    if (connection->GetSurface() && functions.HasSystemPart(*connection->GetSurface()))
        return;
    connection->RecreateSurface(DefaultRenderingSurfaceParams());
    // Building another screen's surface may leave that screen's context current, so the main
    // display's context is selected again for the engine.
    DisplayConnection* mainDisplay = DisplayManager::Instance().GetMainDisplay();
    if (mainDisplay && mainDisplay->GetSurface())
        functions.MakeContextCurrent(*mainDisplay->GetSurface());
}

int32_t MainDisplayIndex()
{
    return 0;
}

void* MainDisplayContextGLES()
{
    const DisplayConnection* mainDisplay = DisplayManager::Instance().GetMainDisplay();
    if (!mainDisplay || !mainDisplay->GetSurface())
        return nullptr;
    return GetDisplaySurfaceFunctions().GetContext(*mainDisplay->GetSurface());
}

void* GetMainDisplayContextGLES()
{
    return MainDisplayContextGLES();
}

int32_t MaxFramesPerSecond()
{
    if (!ShellKitVersionAtLeast("10.3"))
        return kFramesPerSecondBeforeMaximum;
    return static_cast<int32_t>(ShellScreen::Main().MaximumFramesPerSecond());
}

void StartFrameRenderingAllDisplays()
{
    DisplayManager::Instance().StartFrameRendering();
}

void DestroyDisplayRenderBuffers()
{
    // Asked first because Instance() would otherwise create a manager just to release nothing.
    if (!DisplayManager::Exists())
        return;
    DisplayManager::Instance().EnumerateDisplays(
        [](DisplayConnection& connection) { GetDisplaySurfaceFunctions().ReleaseEngineSurfaces(*connection.GetSurface()); });
}

void SetScreenBrightness(float brightness)
{
    // Out-of-range values are pulled to the nearer end: 1.7 becomes 1.0 and -0.2 becomes 0.0.
    ShellScreen::Main().SetBrightness(std::clamp(brightness, 0.0f, 1.0f));
}

float GetScreenBrightness()
{
    return static_cast<float>(ShellScreen::Main().GetBrightness());
}

float ScreenScaleFactor(const ShellScreen& screen)
{
    // The native scale is tested first, so an unknown one gives 1 even with a fixed DPI scale set.
    // With a native scale of 3, a fixed scale of 1.5 gives 1.5 and a fixed scale of 0 gives 3.
    const double nativeScale = screen.GetNativeScale();
    if (std::isnan(nativeScale) || nativeScale == 0.0)
        return 1.0f;
    const float fixedScale = EngineGetFixedDPIScale(&screen);
    return fixedScale > 0.0f ? fixedScale : static_cast<float>(nativeScale);
}
