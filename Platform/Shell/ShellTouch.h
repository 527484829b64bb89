#pragma once
// The kit's touches: one finger on a view, the sets the kit hands to a view,
// and the event those sets belong to. On Linux a touch is a direct touch
// with force and radius 0 (no force touch; the pointer devices make no
// stylus touches, tests may); sets keep insertion order. Main thread.
#include <cstdint>
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShellView;

enum ShellTouchPhase : int32_t
{
    kShellTouchBegan = 0,
    kShellTouchMoved = 1,
    kShellTouchStationary = 2,
    kShellTouchEnded = 3,
    kShellTouchCancelled = 4,
};

enum ShellTouchType : int32_t
{
    kShellTouchDirect = 0,
    kShellTouchIndirect = 1,
    kShellTouchStylus = 2,
};

struct ShellPoint
{
    double x = 0.0;
    double y = 0.0;
};

// Counted: whoever keeps a touch beyond the call that handed it retains it.
// A new touch has one reference, owned by its creator.
class ShellTouch : public ThreadSharedObject
{
public:
    // Began at `location` (points in the view, origin at the top left) at
    // `timestamp` (seconds of the kit's clock).
    static ShellTouch* Create(ShellView* view, ShellPoint location, double timestamp, int32_t tapCount = 1);
    ShellTouch(MemLabelId label, ShellView* view, ShellPoint location, double timestamp, int32_t tapCount);
    ~ShellTouch() override = default;

    // The next event of the finger: the location so far becomes the previous one.
    void Update(int32_t phase, ShellPoint location, double timestamp);

    ShellView* GetView() const { return m_View; }
    int32_t GetPhase() const { return m_Phase; }
    int32_t GetType() const { return m_Type; }
    // In the given view; views share their origin on Linux.
    ShellPoint LocationInView(const ShellView*) const { return m_Location; }
    ShellPoint PreviousLocationInView(const ShellView*) const { return m_PreviousLocation; }
    double GetTimestamp() const { return m_Timestamp; }
    int32_t GetTapCount() const { return m_TapCount; }
    double GetForce() const { return m_Force; }
    double GetMaximumPossibleForce() const { return m_MaximumPossibleForce; }
    // A stylus's angles in radians: azimuth in the view's plane, altitude from it.
    double GetAzimuthAngleInView(const ShellView*) const { return m_AzimuthAngle; }
    double GetAltitudeAngle() const { return m_AltitudeAngle; }
    // Makes this a stylus touch with that force and those angles.
    void SetStylus(double force, double maximumPossibleForce, double azimuthAngle, double altitudeAngle);
    double GetMajorRadius() const { return 0.0; }
    double GetMajorRadiusTolerance() const { return 0.0; }

private:
    ShellView* m_View;
    int32_t m_Phase = kShellTouchBegan;
    ShellPoint m_Location;
    ShellPoint m_PreviousLocation;
    double m_Timestamp;
    int32_t m_TapCount;
    int32_t m_Type = kShellTouchDirect;
    double m_Force = 0.0;
    double m_MaximumPossibleForce = 0.0;
    double m_AzimuthAngle = 0.0;
    double m_AltitudeAngle = 0.0;
};

// An ordered set of touches; it retains its members.
class ShellTouchSet
{
public:
    ShellTouchSet() = default;
    ~ShellTouchSet();
    ShellTouchSet(const ShellTouchSet&) = delete;
    ShellTouchSet& operator=(const ShellTouchSet&) = delete;

    // Nothing when the touch is a member already.
    void Add(ShellTouch* touch);
    void Remove(ShellTouch* touch);
    bool Contains(const ShellTouch* touch) const;
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Touches.size()); }
    ShellTouch* At(uint32_t index) const { return m_Touches[index]; }
    void Clear();

private:
    dynamic_array<ShellTouch*> m_Touches{kMemDefault};
};

// One touch event: all touches on the window at its time.
class ShellEvent
{
public:
    ShellTouchSet& GetAllTouches() { return m_AllTouches; }
    const ShellTouchSet& GetAllTouches() const { return m_AllTouches; }

private:
    ShellTouchSet m_AllTouches;
};

// The view the window's touches go to (the game's main view sets itself);
// null: touches are dropped.
void ShellSetTouchView(ShellView* view);
ShellView* ShellGetTouchView();
// Hands the touches of one phase to the touch view (the window's event pump
// and the event script call it).
void ShellDeliverTouches(int32_t phase, const ShellTouchSet& touches, const ShellEvent& event);
