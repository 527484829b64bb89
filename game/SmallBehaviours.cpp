/*
 * Holds independent scene components that work from engine messages or button calls. The link
 * openers all pass through OpenURL to the shared OpenAddress. ComponentFlagSwitch and
 * ScreenshotButton work as a pair: the first writes the requested flag, and the second polls it
 * each frame, takes one picture and clears it. TimedBlinker relies on two repeating timers, and
 * TwoFingerMover turns its object and then limits its position.
 */
#include "game/SmallBehaviours.h"
#include <cstdio>
#include <cstdlib>
#include "game/GameController.h"
#include "game/SceneCalls.h"
#include "game/SelectionCalls.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/InputLegacyModule/InputLegacyModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
using QuarnEngine::Mathf;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
constexpr float kBoxNearZ = -13.34f;
constexpr float kBoxFarZ = -6.5f;

void OpenURL(const char* address)
{
    OpenAddress(KavexStringNew(address));
}

void CaptureScreenshot(const char* fileName)
{
    static KavexClass* const capture =
        KavexClassFromName(KavexFindImage("QuarnEngine.ScreenCaptureModule.dll"), "QuarnEngine", "ScreenCapture");
    static const KavexInternalCallSite<void(KavexString*, int32_t, int32_t)> site(&capture, "CaptureScreenshot", 3);
    site(KavexStringNew(fileName), 1, 1);
}
} // namespace

// Runs as Update. The turn needs exactly two touches, but the limits below apply on every frame,
// so a position set by other code is pulled back too.
void TwoFingerMover::UpdateTouches()
{
    using QuarnEngine::Input;
    QuarnEngine::TransformApi* transform = QuarnEngine::Api(TransformOfComponent(this));
    if (Input::get_touchCount() == 2)
    {
        const QuarnEngine::Touch a = Input::GetTouch(0);
        const QuarnEngine::Touch b = Input::GetTouch(1);
        // Taking each finger's movement off its position gives the distance one step earlier.
        // Fingers that go from 150 to 200 apart turn the object by 50 * 0.01 = 0.5 degrees at the
        // default rate; closing them turns it back.
        const float previous = Vector2::Distance(a.get_position() - a.get_deltaPosition(), b.get_position() - b.get_deltaPosition());
        const float current = Vector2::Distance(a.get_position(), b.get_position());
        // Spreading the fingers turns the object positively about its own z.
        transform->Rotate(Vector3(0.0f, 0.0f, (current - previous) * pinchRotateRate));
    }
    // z is clamped first because the x and y limits are worked out from it; an unclamped z could
    // put a lower limit above its upper one.
    Vector3 position = transform->get_position();
    position.z = Mathf::Clamp(position.z, kBoxNearZ, kBoxFarZ);
    transform->set_position(position);
    // The box narrows toward the near end: at z = -13.34 it closes to one point.
    const float k = kBoxNearZ - position.z;
    // k runs from 0 at the near end to -6.84 at the far end. There 5 * k / 9 is -3.8, so x may lie
    // from -5.77 to 1.83 and y from 1.348 to 9.1. At k = 0 both shrink to the point (-1.97, 7.2).
    position.x = Mathf::Clamp(position.x, 5.0f * k / 9.0f - 1.97f, -1.97f - 5.0f * k / 9.0f);
    position.y = Mathf::Clamp(position.y, 7.7f * k / 9.0f + 7.2f, -2.5f * k / 9.0f + 7.2f);
    transform->set_position(position);
}

void LinkButton::Open() { OpenURL(kLinkAddress); }
void SecondLinkButton::Open() { OpenURL(kSecondLinkAddress); }
void LinksMenu::OpenFirst() { OpenURL(kLinksMenuAddresses[0]); }
void LinksMenu::OpenSecond() { OpenURL(kLinksMenuAddresses[1]); }
void LinksMenu::OpenThird() { OpenURL(kLinksMenuAddresses[2]); }
void LinksMenu::OpenFourth() { OpenURL(kLinksMenuAddresses[3]); }

void QuitButton::Quit()
{
    static KavexClass* const application =
        KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", "Application");
    static const KavexInternalCallSite<void(int32_t)> site(&application, "Quit", 1);
    site(0);
}

void TimedBlinker::BeginTimers()
{
    // Both timers share the period of 100 s, so their offset stays fixed: on at 0, off at 17, on
    // at 100, off at 117. The names must match the methods registered for this class below.
    InvokeRepeating(this, "TurnOff", 17.0f, 100.0f);
    InvokeRepeating(this, "TurnOn", 0.0f, 100.0f);
}

void TimedBlinker::TurnOff() { SetShown(target, false); }
void TimedBlinker::TurnOn() { SetShown(target, true); }

void ComponentFlagSwitch::SetFlag(bool value)
{
    // The target must carry a ScreenshotButton, as the result is used without a test.
    ComponentOf<ScreenshotButton>(target)->requested = KavexBoolean::From(value);
}

void ScreenshotButton::TakeScreenshot()
{
    if (!static_cast<bool>(requested))
        return;
    // The counter is raised before it is used, so from the starting value of 6 the first file is
    // Screenshot7.png.
    shotCounter += 1.0f;
    // The counter in the general format, the shortest text that reads back
    // as the same float: 7 reads "7", 7.1 "7.1".
    char number[32];
    // Nine significant digits are enough for any float to read back unchanged, so the loop ends
    // with an exact text at the latest there.
    for (int precision = 6; precision <= 9; ++precision)
    {
        std::snprintf(number, sizeof(number), "%.*g", precision, double(shotCounter));
        if (std::strtof(number, nullptr) == shotCounter)
            break;
    }
    char fileName[96];
    std::snprintf(fileName, sizeof(fileName), "%s%s%s", kScreenshotPrefix, number, kScreenshotSuffix);
    CaptureScreenshot(fileName);
    // Clearing the flag makes one request give one picture; left set, it would take another on the
    // next Update.
    requested = KavexBoolean::From(false);
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "TwoFingerMover", TwoFingerMover, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(pinchRotateRate)
    kx.Method<&Self::ctor>(".ctor");
    // The engine finds the method by the name in quotes, not by the C++ name, so that text has to
    // stay "Update".
    kx.Method<&Self::UpdateTouches>("Update");
KX_END()

KX_CLASS(kGameImage, "Game", "LinkButton", LinkButton, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_METHOD(Open)
KX_END()

KX_CLASS(kGameImage, "Game", "SecondLinkButton", SecondLinkButton, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_METHOD(Open)
KX_END()

KX_CLASS(kGameImage, "Game", "LinksMenu", LinksMenu, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_METHOD(OpenFirst)
    KX_METHOD(OpenSecond)
    KX_METHOD(OpenThird)
    KX_METHOD(OpenFourth)
KX_END()

KX_CLASS(kGameImage, "Game", "QuitButton", QuitButton, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_METHOD(Quit)
KX_END()

KX_CLASS(kGameImage, "Game", "TimedBlinker", TimedBlinker, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(target)
    kx.Method<&Self::BeginTimers>("Start");
    KX_METHOD(TurnOff)
    KX_METHOD(TurnOn)
KX_END()

KX_CLASS(kGameImage, "Game", "ScreenshotButton", ScreenshotButton, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(requested)
    KX_FIELD(shotCounter)
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::TakeScreenshot>("Update");
KX_END()

KX_CLASS(kGameImage, "Game", "ComponentFlagSwitch", ComponentFlagSwitch, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(target)
    KX_METHOD(SetFlagA)
    KX_METHOD(SetFlagB)
    KX_METHOD(SetFlagC)
    KX_METHOD(ClearFlag)
KX_END()
