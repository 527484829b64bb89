/*
 * Gives fingers visible lines and turns finished lines, touches and tap counts into copies, text
 * and opened addresses. FingerTrail hooks three handlers to the hub: a press stores a link holding
 * the finger and a copy of the line prefab, each held frame redraws that copy, and the lift drops
 * the link, runs a release hook and destroys the copy. Drawing and the release hook go through
 * runtime method lookup, so FingerLine reuses the whole life cycle and replaces only these two
 * steps. The start and end it reports on release have the form that
 * FingerSpawner::SpawnWithVelocity takes.
 */
#include "game/FingerLines.h"
#include <cmath>
#include <string>
#include "game/GameController.h"
#include "game/SelectionCalls.h"
#include "game/TouchCalls.h"
#include "game/TouchPhysicsQueries.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
using QuarnEngine::LineRenderer;

namespace
{
// The count display's wording.
constexpr const char* kCountLead = "Tapped ";
constexpr const char* kCountMiddle = " times with ";
constexpr const char* kCountEnd = " fingers";

// The list stores plain objects and the cast is unchecked, so nothing but a Link may be added to
// it. The index must be below m_Size.
FingerTrail::Link* LinkAt(TouchObjectList* links, int32_t index)
{
    return static_cast<FingerTrail::Link*>((*links->m_Items)[index]);
}
} // namespace

// ---- Trail ----
void FingerTrail::ctor()
{
    Distance = 1.0f;
    KavexGCWriteBarrier(&Links, NewTouchObjectList(4));
}

TouchObjectList* FingerTrail::LinkList()
{
    // The constructor already makes the list; this covers a Links field that is null all the same,
    // so that the handlers can use the result without a test.
    if (!Links) [[unlikely]]
        KavexGCWriteBarrier(&Links, NewTouchObjectList(4));
    return Links;
}

void FingerTrail::Subscribe()
{
    TouchHub::OnFingerDown()->Add(this, &FingerEventCall<FingerTrail, Finger, &FingerTrail::CreateLine>);
    TouchHub::OnFingerSet()->Add(this, &FingerEventCall<FingerTrail, Finger, &FingerTrail::UpdateTrail>);
    TouchHub::OnFingerUp()->Add(this, &FingerEventCall<FingerTrail, Finger, &FingerTrail::ReleaseLine>);
}

// Names the same target and function pairs as Subscribe. A handler added there needs its
// counterpart here.
void FingerTrail::Unsubscribe()
{
    TouchHub::OnFingerDown()->Remove(this, &FingerEventCall<FingerTrail, Finger, &FingerTrail::CreateLine>);
    TouchHub::OnFingerSet()->Remove(this, &FingerEventCall<FingerTrail, Finger, &FingerTrail::UpdateTrail>);
    TouchHub::OnFingerUp()->Remove(this, &FingerEventCall<FingerTrail, Finger, &FingerTrail::ReleaseLine>);
}

void FingerTrail::CreateLine(Finger* finger)
{
    TouchObjectList* links = LinkList();
    // Zero or a negative MaxLines means no limit. With MaxLines 2, a third finger gets no link,
    // and since only a press creates one, it stays without a line for its whole touch even if
    // another finger lifts meanwhile.
    if (MaxLines > 0 && links->m_Size >= MaxLines)
        return;
    // Without a prefab there is nothing to copy: the finger gets no link.
    if (!IsAlive(LinePrefab))
        return;
    auto* link = static_cast<Link*>(KavexObjectNew(gKavexClassSlot<Link>));
    // The barrier both stores the reference and tells the collector about it; a plain assignment
    // would leave out the second part.
    KavexGCWriteBarrier(&link->Finger, finger);
    KavexGCWriteBarrier(&link->Line, static_cast<LineRenderer*>(CopyOf(LinePrefab)));
    links->Add(link);
}

void FingerTrail::UpdateTrail(Finger* finger)
{
    Link* link = FindLink(finger);
    // Fingers refused by CreateLine have no link, and the line copy may have been destroyed
    // elsewhere during the touch.
    if (!link || !IsAlive(link->Line))
        return;
    // DrawTrail is not virtual in C++, so calling it directly would draw a trail even for a
    // FingerLine. The method is looked up once by name and parameter count, and CallOverride picks
    // the version of the object's own class.
    static KavexMethod* const drawTrail = DeclaredMethod(gKavexClassSlot<FingerTrail>, "DrawTrail", 2);
    void* arguments[] = {link->Line, finger};
    CallOverride(this, drawTrail, arguments);
}

void FingerTrail::ReleaseLine(Finger* finger)
{
    Link* link = FindLink(finger);
    if (!link)
        return;
    // The link leaves the list before the hook runs, so code called from there no longer finds
    // this finger. The local pointer keeps the link usable for the rest of the method.
    RemoveFromList(LinkList(), link);
    static KavexMethod* const released = DeclaredMethod(gKavexClassSlot<FingerTrail>, "OnLinkReleased", 1);
    void* arguments[] = {link};
    CallOverride(this, released, arguments);
    // The copy is destroyed after the hook, which can therefore still use the line. The whole game
    // object goes, not just its renderer.
    if (IsAlive(link->Line))
        DestroyLater(GameObjectOf(link->Line));
}

// Linear search by object identity; null means that the finger has no line.
FingerTrail::Link* FingerTrail::FindLink(Finger* finger)
{
    TouchObjectList* links = LinkList();
    for (int32_t i = 0; i < links->m_Size; ++i)
    {
        if (LinkAt(links, i)->Finger == finger)
            return LinkAt(links, i);
    }
    return nullptr;
}

void FingerTrail::DrawTrail(LineRenderer* line, Finger* finger)
{
    TouchObjectList* snapshots = finger->Snapshots;
    // A finger without a snapshot list counts as having no points, which empties the line.
    const int32_t count = snapshots ? snapshots->m_Size : 0;
    // The size is set before the points so that every index written below exists.
    line->set_positionCount(count);
    for (int32_t i = 0; i < count; ++i)
    {
        auto* snapshot = static_cast<FingerSnapshot*>((*snapshots->m_Items)[i]);
        line->SetPosition(i, snapshot->GetWorldPosition(Distance, Camera));
    }
}

// ---- Straight line ----
Vector3 FingerLine::GetStartPoint(Finger* finger)
{
    // A living target takes precedence over the finger's own start. Its position is read at each
    // call, so the line follows a moving target.
    if (IsAlive(Target))
        return QuarnEngine::Api(Target)->get_position();
    QuarnEngine::Camera* camera = TouchHub::GetCamera(Camera, GameObjectOf(this));
    return camera ? finger->GetStartWorldPosition(Distance, camera) : Vector3(0.0f, 0.0f, 0.0f);
}

Vector3 FingerLine::GetEndPoint(Finger* finger, Vector3 start)
{
    // Without a camera the end is the world origin, whatever the start is.
    QuarnEngine::Camera* camera = TouchHub::GetCamera(Camera, GameObjectOf(this));
    if (!camera)
        return Vector3(0.0f, 0.0f, 0.0f);
    // The end lies at the start's depth.
    const float depth = camera->WorldToScreenPoint(start).z;
    const Vector3 end = finger->GetWorldPosition(depth, camera);
    // The length is limited while the direction is kept. With MinLength 1 and MaxLength 3, a
    // finger 5 units away gives an end 3 units from the start. A limit of zero or less is off, and
    // as the maximum is applied last, it wins if the two contradict each other.
    float length = Vector3::Distance(start, end);
    if (MinLength > 0.0f && length < MinLength)
        length = MinLength;
    if (MaxLength > 0.0f && length > MaxLength)
        length = MaxLength;
    return start + Vector3::Normalize(end - start) * length;
}

void FingerLine::Draw(LineRenderer* line, Finger* finger)
{
    const Vector3 start = GetStartPoint(finger);
    const Vector3 end = GetEndPoint(finger, start);
    // The width follows the limited length: scale 0.1 on a line of length 3 gives 0.3 at both
    // ends. With zero or less the copy keeps the width it has.
    if (ThicknessScale > 0.0f)
    {
        const float width = Vector3::Distance(start, end) * ThicknessScale;
        line->set_startWidth(width);
        line->set_endWidth(width);
    }
    line->set_positionCount(2);
    line->SetPosition(0, start);
    line->SetPosition(1, end);
}

// Runs as the release hook. Both points are worked out afresh from the finger instead of being
// read from the renderer, so the events are raised even when the line copy is already gone.
void FingerLine::RaiseLine(Link* link)
{
    const Vector3 start = GetStartPoint(link->Finger);
    const Vector3 end = GetEndPoint(link->Finger, start);
    InvokeRelayEvent(OnLine, start, end);
    InvokeRelayEvent(OnVector, end - start);
}

// ---- Spawner ----
void FingerSpawner::ctor()
{
    Distance = 10.0f;
    VelocityMultiplier = 1.0f;
}

void FingerSpawner::SpawnWithVelocity(Vector3 start, Vector3 end)
{
    if (!IsAlive(Prefab))
        return;
    const Vector3 delta = end - start;
    // 0 is up on the screen: the copy's up axis points along the line.
    const float angle = std::atan2(delta.x, delta.y);
    auto* copy = QuarnEngine::Api(static_cast<QuarnEngine::Transform*>(CopyOf(Prefab)));
    copy->set_position(start);
    copy->set_rotation(QuarnEngine::Quaternion::Euler(0.0f, 0.0f, -angle * kDegreesPerRadian));
    // The line's length sets the speed: length 3 with a multiplier of 2 gives 6. The z part counts
    // here.
    TouchPhysicsQueries::SetBodyVelocities(copy, delta * VelocityMultiplier);
}

void FingerSpawner::SpawnHere()
{
    if (!IsAlive(Prefab))
        return;
    QuarnEngine::TransformApi* own = QuarnEngine::Api(TransformOfComponent(this));
    CopyOfAt(Prefab, own->get_position(), own->get_rotation());
}

void FingerSpawner::SpawnAtFinger(Finger* finger)
{
    // Accepts a null finger, unlike the line methods above, which read it without a test.
    if (!IsAlive(Prefab) || !finger)
        return;
    CopyOfAt(Prefab, finger->GetWorldPosition(Distance, nullptr), QuarnEngine::Api(TransformOfComponent(this))->get_rotation());
}

// ---- Count text ----
void FingerCountText::ShowCounts(int32_t tapCount, int32_t fingerCount)
{
    if (!IsAlive(Text))
        return;
    // Counts 2 and 3 give "Tapped 2 times with 3 fingers".
    const std::string text =
        kCountLead + std::to_string(tapCount) + kCountMiddle + std::to_string(fingerCount) + kCountEnd;
    Text->set_text(KavexStringNew(text.c_str()));
}

// ---- Link button ----
void TouchLinkButton::Open(KavexString* address)
{
    OpenAddress(address);
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "FingerTrail", FingerTrail, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(LinePrefab)
    KX_FIELD(Distance)
    KX_FIELD(MaxLines)
    KX_FIELD(Camera)
    KX_FIELD(Links)
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::Subscribe>("OnEnable");
    kx.Method<&Self::Unsubscribe>("OnDisable");
    KX_METHOD(CreateLine)
    KX_METHOD(UpdateTrail)
    KX_METHOD(ReleaseLine)
    KX_METHOD(FindLink)
    kx.Method<&Self::DrawTrail>("DrawTrail", kKavexMethodPublic | kKavexMethodVirtual);
    // Registered as virtual although the body is empty: ReleaseLine looks the method up by this
    // name in FingerTrail, and FingerLine overrides it there.
    kx.Method<&Self::OnLinkReleased>("OnLinkReleased", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kGameImage, "", "Link", FingerTrail::Link, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<FingerTrail>();
    KX_FIELD(Finger)
    KX_FIELD(Line)
KX_END()

KX_CLASS(kGameImage, "Game", "FingerLine", FingerLine, FingerTrail)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(ThicknessScale)
    KX_FIELD(MinLength)
    KX_FIELD(MaxLength)
    KX_FIELD(Target)
    KX_FIELD(OnLine)
    KX_FIELD(OnVector)
    kx.Method<&FingerTrail::ctor>(".ctor");
    // The registered name, not the C++ one, makes this an override: Draw has to appear as
    // DrawTrail with the same two parameters for UpdateTrail to reach it.
    kx.Method<&Self::Draw>("DrawTrail", kKavexMethodPublic | kKavexMethodVirtual);
    // RaiseLine likewise takes the place of the empty base hook, which ReleaseLine calls with the
    // link.
    kx.Method<&Self::RaiseLine>("OnLinkReleased", kKavexMethodPublic | kKavexMethodVirtual);
    KX_METHOD(GetStartPoint)
    KX_METHOD(GetEndPoint)
KX_END()

KX_CLASS(kGameImage, "", "LineEvent", FingerLine::LineEvent, LineRelayEvent)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<FingerLine>();
    kx.Method<&LineRelayEvent::ctor>(".ctor");
KX_END()

KX_CLASS(kGameImage, "", "VectorEvent", FingerLine::VectorEvent, VectorRelayEvent)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<FingerLine>();
    kx.Method<&VectorRelayEvent::ctor>(".ctor");
KX_END()

KX_CLASS(kGameImage, "Game", "FingerSpawner", FingerSpawner, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(Prefab)
    KX_FIELD(Distance)
    KX_FIELD(VelocityMultiplier)
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(SpawnWithVelocity)
    KX_METHOD(SpawnHere)
    KX_METHOD(SpawnAtFinger)
KX_END()

KX_CLASS(kGameImage, "Game", "FingerCountText", FingerCountText, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(Text)
    KX_METHOD(ShowCounts)
KX_END()

KX_CLASS(kGameImage, "Game", "TouchLinkButton", TouchLinkButton, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_METHOD(Open)
KX_END()
