#pragma once
// "Game.dll": touch components that draw, spawn and report. A trail draws
// each finger's recorded movement as a line; a finger line draws a straight
// line from where the finger went down (or from a target) to the finger and
// reports it when the finger is lifted; a spawner makes copies of a prefab at
// a finger or along a reported line; a count text shows a multi-finger tap;
// a link button opens an address.
#include "game/RelayEvents.h"
#include "game/TouchHub.h"

namespace QuarnEngine
{
struct LineRenderer;
namespace UI
{
struct Text;
}
} // namespace QuarnEngine

namespace Game
{
struct FingerTrail : QuarnEngine::KavexBehaviour
{
    // One finger with its copy of the line prefab.
    struct Link : KavexObject
    {
        Game::Finger* Finger;
        QuarnEngine::LineRenderer* Line;
    };

    QuarnEngine::LineRenderer* LinePrefab;
    float Distance;
    int32_t MaxLines;
    QuarnEngine::Camera* Camera;
    TouchObjectList* Links; // Link

    void ctor();
    void Subscribe();
    void Unsubscribe();
    void CreateLine(Finger* finger);
    void UpdateTrail(Finger* finger);
    void ReleaseLine(Finger* finger);
    Link* FindLink(Finger* finger);
    // Overridable: the line through the finger's recorded positions.
    void DrawTrail(QuarnEngine::LineRenderer* line, Finger* finger);
    // Overridable: nothing here.
    void OnLinkReleased(Link*) {}

private:
    TouchObjectList* LinkList();
};

struct FingerLine : FingerTrail
{
    struct LineEvent : LineRelayEvent {};
    struct VectorEvent : VectorRelayEvent {};

    float ThicknessScale;
    float MinLength;
    float MaxLength;
    QuarnEngine::Transform* Target;
    LineEvent* OnLine;
    VectorEvent* OnVector;

    void Draw(QuarnEngine::LineRenderer* line, Finger* finger);
    void RaiseLine(Link* link);
    Vector3 GetStartPoint(Finger* finger);
    Vector3 GetEndPoint(Finger* finger, Vector3 start);
};

struct FingerSpawner : QuarnEngine::KavexBehaviour
{
    QuarnEngine::Transform* Prefab;
    float Distance;
    float VelocityMultiplier;

    void ctor();
    void SpawnWithVelocity(Vector3 start, Vector3 end);
    void SpawnHere();
    void SpawnAtFinger(Finger* finger);
};

struct FingerCountText : QuarnEngine::KavexBehaviour
{
    QuarnEngine::UI::Text* Text;

    void ShowCounts(int32_t tapCount, int32_t fingerCount);
};

struct TouchLinkButton : QuarnEngine::KavexBehaviour
{
    void Open(KavexString* address);
};
} // namespace Game
