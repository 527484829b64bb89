// A stylus touch as the pen's state record: the tip's contact, where it is,
// how it leans and how hard it presses. The record keeps its last values, so
// each event carries the whole pen.
#include <cmath>
#include "Modules/Input/InputBackend.h"
#include "Platform/Shell/ShellTouch.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInput.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/TouchTable.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char kNewInputStylusSourceFile[] = "PlatformDependent/iPhonePlayer/NewInput/NewInputStylus";
constexpr uint16_t kPenTipButton = 1;
} // namespace

void HandleNewInputStylusTouch(NewInputBackend& backend, const ShellTouch& touch)
{
    NewInputPenStateEvent& pen = backend.penState;
    switch (touch.GetPhase())
    {
        case kShellTouchBegan:
        case kShellTouchMoved:
        case kShellTouchStationary:
            pen.buttons |= kPenTipButton;
            break;
        case kShellTouchEnded:
        case kShellTouchCancelled:
            pen.buttons &= uint16_t(~kPenTipButton);
            break;
        default:
        {
            const core::string message = Format("Unknown stylus event: %d", touch.GetPhase());
            SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kNewInputStylusSourceFile, __LINE__));
            break;
        }
    }
    const ShellPoint location = touch.LocationInView(touch.GetView());
    const Vector2f position = ViewPointToScreenPixels(location.x, location.y, ShellGetTouchView());
    pen.x = position.x;
    pen.y = position.y;
    const float azimuth = float(touch.GetAzimuthAngleInView(touch.GetView())), altitude = float(touch.GetAltitudeAngle());
    pen.tiltX = std::cos(altitude) * std::cos(azimuth);
    pen.tiltY = std::cos(altitude) * std::sin(azimuth);
    const double maximum = touch.GetMaximumPossibleForce();
    pen.pressure = maximum > 0.0 ? float(touch.GetForce() / maximum) : 0.0f;
    pen.time = UptimeToInputTime(touch.GetTimestamp());
    // Without a registered pen the record has size 0 and the queue refuses it.
    QueueInputEvent(reinterpret_cast<InputEventHeader*>(&pen));
}
