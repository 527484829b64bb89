/*
 * Keeps each rect's layout values (anchors, anchored position, size delta, pivot) and the
 * transform's local position in agreement, in both directions. A setter stores a layout value,
 * then recalculates the local position and the rect, going down to the children while rects
 * change. A local position written from elsewhere leaves a change bit in the hierarchy block,
 * which is folded back into the anchored position by the next outermost rect operation that asks
 * for it, or by UpdateAllRectTransforms. Writes made by the recalculation leave out this system's
 * own bit, so they do not come back as outside moves.
 */
#include "Runtime/Transform/RectTransform.h"
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Transform/RectTransformAnimationBinding.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
Type gRectTransformType;
int32_t gChangeSystem = -1;
int32_t gHierarchySystem = -1;
int32_t gUpdateDepth = 0;
RectTransformUpdateHook gUpdateHook = nullptr;
uint64_t gReapplyRequests = 0;

// Counted in representable floats: between 64 and 128 one step is about 0.0000076, so a change of
// less than about 0.000076 to a value of 100 is ignored.
constexpr int32_t kSetterUlps = 10;
const Vector2f kDefaultAnchor(0.5f, 0.5f);
const Vector2f kDefaultSizeDelta(100.0f, 100.0f);
const Vector2f kDefaultPivot(0.5f, 0.5f);

// Every rect transform operation runs inside one; only the outermost folds
// pending local position changes.
struct UpdateDepthScope
{
    UpdateDepthScope() { ++gUpdateDepth; }
    ~UpdateDepthScope() { --gUpdateDepth; }
    UpdateDepthScope(const UpdateDepthScope&) = delete;
    UpdateDepthScope& operator=(const UpdateDepthScope&) = delete;
};

uint64_t OwnSystemMask()
{
    // Without a registered system the mask is empty, which also avoids shifting by -1. System 3
    // gives the mask 8.
    return gChangeSystem >= 0 ? 1ull << gChangeSystem : 0;
}

RectTransform* AsRectTransform(Object* object)
{
    return object && object->Is<RectTransform>() ? static_cast<RectTransform*>(object) : nullptr;
}

bool IsExactlyRectTransform(const Object* object)
{
    // Compares the type itself, so unlike AsRectTransform it does not accept a derived type.
    return object && object->GetType() == &gRectTransformType;
}

// After a walk of the whole block nothing of the own system is pending in it,
// so its summary bit may go: later calls then leave at once instead of
// climbing and queueing until the next frame's gathering clears it. A system
// whose bits the dispatcher keeps for its has-changed queries keeps it too.
void ForgetBlockSummary(TransformHierarchy& block, uint64_t mask)
{
    const TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (dispatch && (dispatch->GetHasChangedMask() & mask) == 0)
        block.combinedSystemChanged &= ~mask;
}

void OnBeforeParentChanged(Object*, int32_t, MessageData&)
{
    // Pending moves must be folded while the old parent is still in place: the anchored position
    // is measured from that parent's rect, and after the change the same local position would give
    // another value.
    UpdateAllRectTransforms();
}

void OnParentChanged(const TransformAccess* accesses, uint32_t count)
{
    // The updates send messages whose handlers may move blocks: hold ids, not slots.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (const RectTransform* rect = AsRectTransform(accesses[i].hierarchy->transforms[accesses[i].index]))
            ids.push_back(rect->GetInstanceID());
    }
    for (const int32_t id : ids)
    {
        RectTransform* rect = AsRectTransform(Object::IDToPointer(id));
        // A handler run for an earlier rect may have destroyed this one, so a failed lookup is
        // skipped.
        if (!rect)
            continue;
        UpdateDepthScope depth;
        rect->UpdateRectRecursive(true);
    }
}

void InitializeRectTransformClass()
{
    RegisterAllowNameConversion("RectTransform", "m_Position", "m_AnchoredPosition");

    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // Initialising again gives the earlier slot back first, so the class does not hold two
    // registrations.
    if (gChangeSystem >= 0)
        dispatch.UnregisterSystem(gChangeSystem);
    // Translation is the one change asked for: the anchored position is worked out from the local
    // position, not from rotation or scale.
    gChangeSystem = dispatch.RegisterSystemForType("gRectTransformGlobalTChangeSystem", &gRectTransformType, 1u << kTransformChangeTranslation);

    TransformHierarchyChangeDispatch& hierarchyDispatch = GetTransformHierarchyChangeDispatch();
    if (gHierarchySystem >= 0)
        hierarchyDispatch.UnregisterSystem(gHierarchySystem);
    gHierarchySystem = hierarchyDispatch.RegisterSystemForType("gRectTransformParentHierarchyChangeSystem", &gRectTransformType,
                                                               kHierarchyChangeParent, &OnParentChanged);

    SetRectTransformUpdateHook(&UpdateAllRectTransforms);
    GetMessageHandler().RegisterMessageCallback(&gRectTransformType, kOnBeforeTransformParentChanged, &OnBeforeParentChanged, nullptr);
    RegisterRectTransformAnimationBinding();
}

void CleanupRectTransformClass()
{
    ReleaseRectTransformAnimationBinding();
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->UnregisterSystem(gChangeSystem);
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr())
        dispatch->UnregisterSystem(gHierarchySystem);
    // With the index back at -1, UpdateAllRectTransforms and ApplyPendingTranslationChanges return
    // at once.
    gChangeSystem = -1;
    gHierarchySystem = -1;
    // A hook that someone else installed stays in place.
    if (gUpdateHook == &UpdateAllRectTransforms)
        gUpdateHook = nullptr;
}

}

bool CompareApproximatelyUlps(float a, float b, int32_t ulps)
{
    int32_t ia;
    int32_t ib;
    std::memcpy(&ia, &a, sizeof(ia));
    std::memcpy(&ib, &b, sizeof(ib));
    // Bit patterns of opposite sign are not neighbours as integers, so these values must be equal
    // outright: 0.0 and -0.0 match, while two tiny values on either side of zero do not.
    if ((ia < 0) != (ib < 0))
        return a == b;
    // Floats of one sign are ordered like their bit patterns, so the difference counts the steps
    // between them: 1.0f and the next float above it are 1 apart. Two NaNs with the same bits are
    // 0 apart and count as equal.
    const int64_t distance = static_cast<int64_t>(ia) - static_cast<int64_t>(ib);
    return distance <= ulps && distance >= -ulps;
}

RectTransformUpdateHook GetRectTransformUpdateHook() { return gUpdateHook; }
void SetRectTransformUpdateHook(RectTransformUpdateHook hook) { gUpdateHook = hook; }
int32_t GetRectTransformChangeSystem() { return gChangeSystem; }
int32_t GetRectTransformHierarchySystem() { return gHierarchySystem; }
int32_t GetRectTransformUpdateDepth() { return gUpdateDepth; }
uint64_t GetReapplyDrivenPropertiesRequestCount() { return gReapplyRequests; }

void ResetRectTransformGlobalsForTests()
{
    gUpdateDepth = 0;
    gReapplyRequests = 0;
    // While the class is registered the hook is kept, since the updates still depend on it.
    if (gChangeSystem < 0)
        gUpdateHook = nullptr;
}

void UpdateAllRectTransforms()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (!dispatch || gChangeSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dispatch->GetChangedTransforms(gChangeSystem, changed);
    // Messages sent by the updates may restructure blocks: hold ids, not slots.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(changed.size());
    for (const TransformAccess& access : changed)
    {
        if (const Transform* t = access.hierarchy->transforms[access.index])
            ids.push_back(t->GetInstanceID());
    }
    for (const int32_t id : ids)
    {
        RectTransform* rect = AsRectTransform(Object::IDToPointer(id));
        if (!rect)
            continue;
        rect->UpdateAnchoredPositionFromLocalPosition(true);
        // The block is fetched after the update, as a handler may have moved the rect into another
        // one.
        if (TransformHierarchy* block = rect->GetHierarchyUnchecked())
            dispatch->QueueHierarchy(*block);
    }
}

RectTransform::RectTransform(MemLabelId label, ObjectCreationMode mode)
    : Transform(label, mode)
    , m_Rect(0.0f, 0.0f, 0.0f, 0.0f)
    , m_AnchorMin(kDefaultAnchor)
    , m_AnchorMax(kDefaultAnchor)
    , m_AnchoredPosition(0.0f, 0.0f)
    , m_SizeDelta(kDefaultSizeDelta)
    , m_Pivot(kDefaultPivot)
    , m_UpdatingFromLoad(0)
    , m_RectDirty(1)
{
}

RectTransform::~RectTransform() = default;

QUARN_IMPLEMENT_CLASS(RectTransform, Transform, 224, .classNamespace = "Quarn",
                      .initializeClass = &InitializeRectTransformClass, .cleanupClass = &CleanupRectTransformClass)

// Values ------------------------------------------------------------------------------

Vector2f RectTransform::ReferencePoint(const Vector2f& cornerMin, const Vector2f& cornerMax) const
{
    // Interpolates between the corners by the pivot: with x corners at -100 and 100, a pivot of
    // 0.25 gives -50. When both anchors are the same the corners coincide, and the pivot makes no
    // difference here.
    return Vector2f(cornerMin.x + (cornerMax.x - cornerMin.x) * m_Pivot.x, cornerMin.y + (cornerMax.y - cornerMin.y) * m_Pivot.y);
}

void RectTransform::GetAnchorCorners(Vector2f& cornerMin, Vector2f& cornerMax)
{
    RectTransform* parent = AsRectTransform(GetParent());
    if (!parent)
    {
        // Without a rect parent both corners are the origin, so the size delta is the whole size
        // and the anchored position equals the local x and y.
        cornerMin = Vector2f(0.0f, 0.0f);
        cornerMax = Vector2f(0.0f, 0.0f);
        return;
    }
    // The parent's rect must be current before it is used. Its update clears the dirty flag before
    // going down to the children, so when it reaches this rect again the nested call finds a clean
    // parent and the recursion ends.
    if (parent->m_RectDirty)
        parent->UpdateRectRecursive(false);
    const Rectf& r = parent->m_Rect;
    // The corners are in the parent's local space: a parent rect with x -100 and width 200 puts an
    // anchor of 0.25 at -50.
    cornerMin = Vector2f(r.x + r.width * m_AnchorMin.x, r.y + r.height * m_AnchorMin.y);
    cornerMax = Vector2f(r.x + r.width * m_AnchorMax.x, r.y + r.height * m_AnchorMax.y);
}

Rectf RectTransform::GetRect()
{
    // The scope comes before the fold: at depth 1 the fold may still run, and whatever it calls in
    // turn sits deeper and does not fold again.
    UpdateDepthScope depth;
    ApplyPendingTranslationChanges(true);
    if (m_RectDirty)
        UpdateRectRecursive(false);
    return m_Rect;
}

Vector2f RectTransform::GetAnchoredPosition()
{
    UpdateDepthScope depth;
    ApplyPendingTranslationChanges(true);
    return m_AnchoredPosition;
}

bool RectTransform::StoreIfDifferent(Vector2f& field, const Vector2f& value)
{
    UpdateDepthScope depth;
    // Must come before the comparison and the store. A pending outside move is not in
    // m_AnchoredPosition yet, and the recalculation below would overwrite the local position from
    // the old value and lose that move.
    ApplyPendingTranslationChanges(true);
    // Both components must be close for the value to be dropped. The field then keeps its old
    // value, nothing is recalculated and the caller gets false.
    if (CompareApproximatelyUlps(field.x, value.x, kSetterUlps) && CompareApproximatelyUlps(field.y, value.y, kSetterUlps))
        return false;
    field = value;
    UpdateRectRecursive(true);
    return true;
}

bool RectTransform::SetAnchorMin(const Vector2f& value) { return StoreIfDifferent(m_AnchorMin, value); }
bool RectTransform::SetAnchorMax(const Vector2f& value) { return StoreIfDifferent(m_AnchorMax, value); }
bool RectTransform::SetAnchoredPosition(const Vector2f& value) { return StoreIfDifferent(m_AnchoredPosition, value); }
bool RectTransform::SetSizeDelta(const Vector2f& value) { return StoreIfDifferent(m_SizeDelta, value); }
bool RectTransform::SetPivot(const Vector2f& value) { return StoreIfDifferent(m_Pivot, value); }

float RectTransform::GetLocalPositionZ()
{
    return GetLocalPosition().z;
}

void RectTransform::SetLocalPositionZ(float z)
{
    // The anchored position covers x and y only, so depth lives in the local position alone, and
    // Recalculate carries it over unchanged.
    Vector3f position = GetLocalPosition();
    if (position.z == z)
        return;
    position.z = z;
    SetLocalPositionWithSystems(position, 0);
    if (TransformHierarchy* block = GetHierarchyUnchecked())
        GetTransformChangeDispatch().QueueHierarchy(*block);
    AwakeFromLoad(16);
}

void RectTransform::TakeReplacedPosition(const Vector3f& localPosition)
{
    // The local position is not touched here. The dirty flag leaves it to the next recalculation,
    // which adds the anchor reference point to these values.
    m_AnchoredPosition = Vector2f(localPosition.x, localPosition.y);
    m_RectDirty = 1;
}

// Updates -----------------------------------------------------------------------------

uint32_t RectTransform::Recalculate()
{
    // Derives the local position and the rect from the layout values and returns what changed.
    // Take a parent rect of (-100, -50, 200, 100), anchors 0 and 1, a size delta of (-20, -20) and
    // a pivot of 0.5: the corners are (-100, -50) and (100, 50), the reference point is (0, 0) and
    // the rect becomes (-90, -40, 180, 80).
    uint32_t flags = 0;
    Vector2f cornerMin;
    Vector2f cornerMax;
    GetAnchorCorners(cornerMin, cornerMax);
    const Vector3f current = GetLocalPosition();
    const Vector2f reference = ReferencePoint(cornerMin, cornerMax);
    const Vector3f wanted(reference.x + m_AnchoredPosition.x, reference.y + m_AnchoredPosition.y, current.z);
    if (current.x != wanted.x || current.y != wanted.y || current.z != wanted.z)
    {
        // The own system is left out of the notification. Otherwise this write would look like an
        // outside move and be folded back into the anchored position it came from.
        SetLocalPositionExcluding(wanted, OwnSystemMask());
        if (TransformHierarchy* block = GetHierarchyUnchecked())
            GetTransformChangeDispatch().QueueHierarchy(*block);
        flags |= kPositionChanged;
    }
    const float width = m_SizeDelta.x + (cornerMax.x - cornerMin.x);
    const float height = m_SizeDelta.y + (cornerMax.y - cornerMin.y);
    // The rect is relative to the pivot, which sits at its origin: a width of 100 with a pivot of
    // 0.25 starts at x -25.
    const Rectf rect(-width * m_Pivot.x, -height * m_Pivot.y, width, height);
    if (!(rect == m_Rect))
    {
        m_Rect = rect;
        flags |= kRectChanged;
    }
    m_RectDirty = 0;
    return flags;
}

void RectTransform::UpdateRectRecursive(bool sendMessages)
{
    // Children take their corners from this rect's m_Rect, not from its position, so a move
    // without a change of rect ends here and sends no message.
    if ((Recalculate() & kRectChanged) == 0)
        return;
    const int32_t selfID = GetInstanceID();
    // Message handlers may change the children: re-read the list each step.
    for (uint64_t i = 0; i < GetChildrenInternal().size(); ++i)
    {
        // Children that are not rects are passed over together with what lies below them: a rect
        // whose direct parent is a plain transform uses zero corners and does not depend on this
        // one.
        if (RectTransform* child = AsRectTransform(GetChildrenInternal()[i]))
            child->UpdateRectRecursive(sendMessages);
        // A handler in the child's subtree may have destroyed this object, so its id is checked
        // before any member is used again.
        if (Object::IDToPointer(selfID) != this)
            return;
    }
    if (!sendMessages)
        return;
    MessageData data;
    // Sent after the children have been updated, so a handler here finds their rects already
    // recalculated.
    SendMessageAny(kOnRectTransformDimensionsChange, data);
}

void RectTransform::ApplyPendingTranslationChanges(bool notify)
{
    // Above depth 1 an outer rect operation is already running and had its own chance to fold.
    // Folding again would re-enter the walk through SetAnchoredPosition.
    if (gUpdateDepth > 1 || !GetHierarchyUnchecked() || gChangeSystem < 0)
        return;
    const TransformAccess access = GetTransformAccess();
    // The block's summary of change bits: nothing pending anywhere in it.
    // Every rect read and write asks, so this answer stays short.
    if ((access.hierarchy->combinedSystemChanged & OwnSystemMask()) == 0)
        return;
    ApplyPendingTranslationChangesOfBlock(access, notify);
}

// Finds the highest ancestor reachable through marked parents, clears the own bit in its whole
// subtree, then updates the rects that carried it. Clearing comes before updating because the
// updates can send messages, and after those neither the slots nor the block may be relied on.
__attribute__((noinline)) void RectTransform::ApplyPendingTranslationChangesOfBlock(const TransformAccess& access, bool notify)
{
    TransformHierarchy& block = *access.hierarchy;
    const uint64_t mask = OwnSystemMask();
    int32_t top = static_cast<int32_t>(access.index);
    // The climb stops at the first parent without the bit. With slots 0, 1 and 2 in one line and
    // the bit on 1 and 2, a call for slot 2 starts at slot 1.
    while (block.parentIndices[top] >= 0 && (block.systemChanged[block.parentIndices[top]] & mask) != 0)
        top = block.parentIndices[top];

    // A leaf with nothing pending above it: the common case of a moved element.
    if (block.deepChildCount[top] == 1)
    {
        // The count includes the slot itself, so 1 means there are no children. The old bit is
        // kept aside because the next line clears it.
        const bool had = (block.systemChanged[top] & mask) != 0;
        block.systemChanged[top] &= ~mask;
        // A root without children is the whole block, so nothing else in it can be pending.
        if (block.parentIndices[top] < 0)
            ForgetBlockSummary(block, mask);
        if (had && IsExactlyRectTransform(block.transforms[top]))
            static_cast<RectTransform*>(block.transforms[top])->UpdateAnchoredPositionFromLocalPosition(notify);
        // The block is asked for again, since the update may have moved this transform to another
        // one or left it without any.
        if (TransformHierarchy* now = GetHierarchyUnchecked())
            GetTransformChangeDispatch().QueueHierarchy(*now);
        return;
    }
    // Collect first: the updates send messages whose handlers may restructure the block.
    dynamic_array<int32_t> pending(kMemTempAlloc);
    int32_t slot = top;
    uint32_t visited = 0;
    // Follows the next links from the top slot for as many slots as its subtree holds. A top with
    // two children has a count of 3 and gives three visits; a negative link ends the walk early.
    for (; visited < block.deepChildCount[top] && slot >= 0; ++visited, slot = block.nextIndices[slot])
    {
        const bool had = (block.systemChanged[slot] & mask) != 0;
        block.systemChanged[slot] &= ~mask;
        if (had && IsExactlyRectTransform(block.transforms[slot]))
            pending.push_back(block.transforms[slot]->GetInstanceID());
    }
    // The summary covers the whole block, so it may be cleared only after a walk that began at the
    // root and reached every slot.
    if (block.parentIndices[top] < 0 && visited == block.deepChildCount[top])
        ForgetBlockSummary(block, mask);
    for (const int32_t id : pending)
    {
        if (RectTransform* rect = AsRectTransform(Object::IDToPointer(id)))
            rect->UpdateAnchoredPositionFromLocalPosition(notify);
    }
    if (TransformHierarchy* now = GetHierarchyUnchecked())
        GetTransformChangeDispatch().QueueHierarchy(*now);
}

void RectTransform::UpdateAnchoredPositionFromLocalPosition(bool notify)
{
    Vector2f cornerMin;
    Vector2f cornerMax;
    // The inverse of Recalculate: the anchored position is the local position minus the reference
    // point. With the reference at x 100 and a local x of 70, the anchored x is -30.
    GetAnchorCorners(cornerMin, cornerMax);
    const Vector2f reference = ReferencePoint(cornerMin, cornerMax);
    Vector3f local = GetLocalPosition();
    // While a load is being applied the stored anchored position wins, so the local position is
    // rewritten from it instead. The flag is dropped afterwards, so later moves are read in the
    // usual direction.
    if (m_UpdatingFromLoad)
    {
        local = Vector3f(reference.x + m_AnchoredPosition.x, reference.y + m_AnchoredPosition.y, local.z);
        SetLocalPositionExcluding(local, OwnSystemMask());
        m_UpdatingFromLoad = 0;
    }
    const Vector2f anchored(local.x - reference.x, local.y - reference.y);
    // The setter path applies the tolerance, updates the rects and sends messages. The quiet path
    // stores the exact value and does nothing more, which suits a caller that is in the middle of
    // writing the object out.
    if (notify)
        SetAnchoredPosition(anchored);
    else
        m_AnchoredPosition = anchored;
}

void RectTransform::SaveSizeAndWorldPosition(Vector3f& worldPosition, Vector2f& size)
{
    UpdateDepthScope depth;
    // Needed although GetRect folds too: the call below runs at depth 2 and would skip it.
    ApplyPendingTranslationChanges(true);
    const Rectf rect = GetRect();
    size = Vector2f(rect.width, rect.height);
    worldPosition = GetPosition();
}

void RectTransform::RestoreSizeAndWorldPosition(const Vector3f& worldPosition, const Vector2f& size, bool sendMessages)
{
    UpdateDepthScope depth;
    Vector2f cornerMin;
    Vector2f cornerMax;
    GetAnchorCorners(cornerMin, cornerMax);
    const Vector2f current(m_SizeDelta.x + (cornerMax.x - cornerMin.x), m_SizeDelta.y + (cornerMax.y - cornerMin.y));
    // The size is the size delta plus the span between the corners, so adding the missing
    // difference gives the wanted size. With a span of 200 and a delta of -20 the width is 180;
    // asking for 150 makes the delta -50.
    m_SizeDelta += size - current;
    // The local position has to follow the current parent and anchors before the world position is
    // measured below.
    Recalculate();
    const Vector3f offset = worldPosition - GetPosition();
    Transform* space = GetParent() ? GetParent() : this;
    // The remaining world offset is expressed in the parent's space, where the anchored position
    // is added to the reference point.
    const Vector3f local = space->GetWorldToLocalMatrix().MultiplyVector3(offset);
    m_AnchoredPosition += Vector2f(local.x, local.y);
    UpdateRectRecursive(sendMessages);
}

// Life cycle --------------------------------------------------------------------------

void RectTransform::AwakeFromLoad(int32_t mode)
{
    Transform::AwakeFromLoad(mode);
    UpdateDepthScope depth;
    if (mode & kAwakeFromLoadActivation)
        ApplyPendingTranslationChanges(true);
    // For these modes nothing is recalculated here. Reading has marked the rect dirty, so it is
    // worked out when first asked for.
    const bool fromFile = (mode & (1 | 4 | kAwakeFromLoadActivation)) != 0;
    // Raised only around the update below, so that a local position folded back in the meantime
    // takes the stored anchored position as the truth.
    m_UpdatingFromLoad = 1;
    if (!fromFile)
        UpdateRectRecursive(true);
    m_UpdatingFromLoad = 0;
    // The mode has to equal the activation bit exactly: activation combined with other bits does
    // not send the request.
    if (mode == kAwakeFromLoadActivation || !fromFile)
        SendReapplyDrivenProperties();
}

void RectTransform::Reset()
{
    Transform::Reset();
    m_AnchorMin = kDefaultAnchor;
    m_AnchorMax = kDefaultAnchor;
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = kDefaultSizeDelta;
    m_Pivot = kDefaultPivot;
    // Nothing is recalculated here; the new values reach the rect and the local position with the
    // next update.
    m_RectDirty = 1;
}

void RectTransform::ResetReplacement()
{
    // The anchored position already holds the replaced transform's local x and y.
    m_AnchorMin = kDefaultAnchor;
    m_AnchorMax = kDefaultAnchor;
    m_SizeDelta = kDefaultSizeDelta;
    m_Pivot = kDefaultPivot;
    m_RectDirty = 1;
    FitToSprite();
}

void RectTransform::FitToSprite()
{
    // No sprite renderer exists in this program, so there is no sprite to fit.
}

void RectTransform::Deactivate(int32_t operation)
{
    if (operation == 1)
    {
        // The removal is broadcast before the request below, which goes out for every operation.
        MessageData data;
        BroadcastMessageAny(kOnRectTransformRemoved, data);
    }
    SendReapplyDrivenProperties();
}

void RectTransform::SendReapplyDrivenProperties()
{
    // Counted before the checks, so the total includes requests that reach no managed code.
    ++gReapplyRequests;
    // The layout code that drives these values listens on the managed side.
    if (!GetScriptingManager())
        return;
    const ScriptingMethodPtr method = GetCoreScriptingClasses()->RectTransform_SendReapplyDrivenProperties;
    if (!method)
        return;
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddObject(Scripting::ScriptingWrapperFor(this));
    // Ties an exception thrown by the managed method to this object.
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.Invoke();
}

// Transfer ----------------------------------------------------------------------------

template <class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsWriting())
    {
        // Fold local writes in first, quietly: the stored values must agree.
        UpdateDepthScope depth;
        ApplyPendingTranslationChanges(false);
    }
    // Reading and writing share this one sequence, so adding, renaming or moving a field changes
    // the stored layout for both.
    Transform::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
    if constexpr (TransferFunction::IsReading())
        m_RectDirty = 1;
}

// The template's body is in this source file, so each transfer type used elsewhere needs its
// instantiation here to link.
template void RectTransform::Transfer(BinaryWriteTransfer&);
template void RectTransform::Transfer(BinaryReadTransfer&);
template void RectTransform::Transfer(PPtrRemapTransfer&);
template void RectTransform::Transfer(TypeTreeBuildTransfer&);
template void RectTransform::Transfer(SafeBinaryRead&);

void RectTransform::VirtualTransfer(PPtrRemapTransfer& transfer)
{
    Transfer(transfer);
}

void RectTransform::VirtualTransfer(TypeTreeBuildTransfer& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void RectTransform::VirtualTransfer(SafeBinaryRead& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void RectTransform::VirtualTransfer(BinaryWriteTransfer& transfer)
{
    Transfer(transfer);
}

void RectTransform::VirtualTransfer(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
    if (transfer.HasFailed())
    {
        // After a failed read the links to other objects may be incomplete, so the children and
        // the parent are dropped rather than followed.
        GetChildrenInternal().clear();
        SetParentLinkUnchecked(nullptr);
    }
}
