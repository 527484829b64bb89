#pragma once
// "Game.dll": small components of the scenes: a two-finger rotator that also
// keeps its object inside a box, link openers, a quit button, a timed
// show-and-hide of one object, a flag switch for a screenshot taker, and the
// screenshot taker.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace Game
{
// The web addresses the link buttons open (documentation addresses).
inline constexpr const char* kLinkAddress = "https://www.example.org/quarn";
inline constexpr const char* kSecondLinkAddress = "https://www.example.org/quarn/news";
inline constexpr const char* kLinksMenuAddresses[4] = {
    "https://www.example.org/quarn/help",
    "https://www.example.org/quarn/credits",
    "https://www.example.org/quarn/privacy",
    "https://www.example.org/quarn/contact",
};
// Screenshots are named prefix + number + suffix, inside the Documents folder.
inline constexpr const char* kScreenshotPrefix = "Screenshot";
inline constexpr const char* kScreenshotSuffix = ".png";

struct TwoFingerMover : QuarnEngine::KavexBehaviour
{
    float pinchRotateRate; // degrees per unit of finger distance

    void ctor() { pinchRotateRate = 0.01f; }
    void UpdateTouches();
};

struct LinkButton : QuarnEngine::KavexBehaviour
{
    void Open();
};

struct SecondLinkButton : QuarnEngine::KavexBehaviour
{
    void Open();
};

struct LinksMenu : QuarnEngine::KavexBehaviour
{
    void OpenFirst();
    void OpenSecond();
    void OpenThird();
    void OpenFourth();
};

struct QuitButton : QuarnEngine::KavexBehaviour
{
    void Quit();
};

// Shows the target for 17 s of every 100 s.
struct TimedBlinker : QuarnEngine::KavexBehaviour
{
    QuarnEngine::GameObject* target;

    void BeginTimers();
    void TurnOff();
    void TurnOn();
};

struct ScreenshotButton : QuarnEngine::KavexBehaviour
{
    KavexBoolean requested; // the flag ComponentFlagSwitch sets
    float shotCounter;

    void ctor() { shotCounter = 6.0f; }
    void TakeScreenshot();
};

// Sets or clears the screenshot button's request on the target.
struct ComponentFlagSwitch : QuarnEngine::KavexBehaviour
{
    QuarnEngine::GameObject* target;

    void SetFlagA() { SetFlag(true); }
    void SetFlagB() { SetFlag(true); }
    void SetFlagC() { SetFlag(true); }
    void ClearFlag() { SetFlag(false); }

private:
    void SetFlag(bool value);
};
} // namespace Game
