#pragma once
// The one full-screen view the game is drawn in. It keeps its drawable size
// in points, tells the screen manager the pixel size, content orientation,
// safe area and cutouts, rebuilds the main display's surface when its size,
// the rendering parameters or the orientation change, and hands its touches
// to the engine's touch entries and its hardware keys to the engine's key
// state. Main thread only.
#include <cstdint>
#include "Platform/Shell/ShellKeyCommand.h"
#include "Platform/Shell/ShellView.h"

class ShellEvent;
class ShellTouchSet;

// The layer kind behind the rendering views, chosen once per process.
enum class RenderingLayerClass
{
    kNone, // before InitializeForAPI
    kGL,
};

class QuarnRenderingView : public ShellView
{
public:
    static RenderingLayerClass LayerClass();
    // OpenGL ES 2 or 3: the GL layer. No other API has a layer on this
    // platform (there is no Metal), so any other value leaves none.
    static void InitializeForAPI(int api);
    static void ResetForTests();
};

class QuarnView : public QuarnRenderingView, public ShellKeyCommandResponder
{
public:
    // A frame of `width` x `height` points at the content scale.
    // The view takes the window's touches until it is destroyed.
    QuarnView(double width, double height, double scale = 1.0);
    ~QuarnView() override;
    // The main screen's bounds at its scale factor.
    static QuarnView* CreateFromMainScreen();

    // Stores the size, reports the truncated pixel size and orientation to
    // the screen manager (keeping the orientation it answers), then the safe
    // area and cutouts.
    void OnUpdateSurfaceSize(double width, double height);
    void LayoutSubviews() override;
    void SafeAreaInsetsDidChange() { UpdateSafeAreaAndCutouts(); }

    // Rebuilds when the size changed or a rendering parameter differs from
    // the main display's surface.
    void RecreateRenderingSurfaceIfNeeded();
    // Before graphics start only forgets the size change; once the game view
    // is shown refreshes the content with one (two while rotating) engine
    // frames that are not presented, unless the engine is paused.
    void RecreateRenderingSurface();

    // Interface orientations of the kit, the new one first; values above 4 are 1.
    void WillRotateToOrientation(int to, int from);
    void DidRotate();
    int ContentOrientation() const { return _curOrientation; }

    void TouchesBegan(const ShellTouchSet* touches, const ShellEvent* event) override;
    void TouchesMoved(const ShellTouchSet* touches, const ShellEvent* event) override;
    void TouchesEnded(const ShellTouchSet* touches, const ShellEvent* event) override;
    void TouchesCancelled(const ShellTouchSet* touches, const ShellEvent* event) override;

    // The hardware keyboard: none while the on-screen keyboard is open and
    // being edited, else every command of CreateKeyboard. A command presses
    // its key; the key is released by the first ProcessKeyboard (once per
    // frame) that finds its last command more than 0.5 s old.
    const ShellKeyCommandList* KeyCommands() override;
    void HandleKeyCommand(const ShellKeyCommand& command) override;
    static const ShellKeyCommandList& CreateKeyboard();
    static bool IsValidCodeForButton(int code) { return code > 0 && code < 128; }
    static void ProcessKeyboard();
    static void ResetPressedKeysForTests();

    bool ShouldRecreateView() const { return _shouldRecreateView; }
    bool IsRotating() const { return _viewIsRotating; }
    double GetSurfaceWidth() const { return _surfaceWidth; }
    double GetSurfaceHeight() const { return _surfaceHeight; }

private:
    void UpdateSafeAreaAndCutouts();

    int32_t _curOrientation = 0;
    bool _shouldRecreateView = false;
    bool _viewIsRotating = false;
    double _surfaceWidth = 0.0;
    double _surfaceHeight = 0.0;
};

// The safe area in pixels (origin bottom left) of a view of the bounds with
// the insets at the scale; sides are truncated and never below 0.
struct SafeAreaPixels
{
    float x, y, width, height;
};
SafeAreaPixels SafeAreaFromInsets(double boundsWidth, double boundsHeight, const ShellEdgeInsets& insets, float scale);
