// QuarnEngine.UI.LayoutRebuilder: the layout root of a dirty rect, its queue
// entry, and the calculation and control walks of a rebuild.
#include "managed/ui/layout/LayoutRebuilder.h"
#include <vector>
#include "managed/CoreModule/CoreTransform.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIEventText.h"
#include "managed/ui/layout/LayoutCalls.h"
#include "managed/ui/layout/LayoutComponentCache.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
ObjectPool* gRebuilders = nullptr;

void ClearRebuilder(KavexObject* element)
{
    auto* rebuilder = static_cast<LayoutRebuilder*>(element);
    KavexGCWriteBarrier(&rebuilder->m_ToRebuild, nullptr);
    rebuilder->m_CachedHashCode = 0;
}

// Subscribes the reapply handler to the rect transform's notification; its
// delegate class is the parameter of the event's add method.
void SubscribeReapplyDrivenProperties()
{
    const KavexMethod* add = CoreFindDeclaredMethod(gKavexClassSlot<RectTransform>, "add_reapplyDrivenProperties", 1);
    const KavexMethod* handler = CoreFindDeclaredMethod(gKavexClassSlot<LayoutRebuilder>, "ReapplyDrivenProperties", 1);
    if (!add || !handler)
        return;
    void* arguments[] = {CorlibDelegateCreate(KavexTypeGetClass(KavexMethodGetParam(add, 0)), nullptr, handler)};
    CoreInvokeOrRaise(add, nullptr, arguments);
}

// The pool of rebuilders; making it subscribes the reapply handler, once.
ObjectPool* Rebuilders()
{
    if (!gRebuilders)
    {
        PoolFactory makeRebuilder = [] { return KavexObjectNew(gKavexClassSlot<LayoutRebuilder>); };
        KavexGCWriteBarrier(&gRebuilders, ObjectPool::New(makeRebuilder, nullptr, &ClearRebuilder));
        SubscribeReapplyDrivenProperties();
    }
    return gRebuilders;
}

int32_t HashCodeOf(RectTransform* rect)
{
    if (!rect)
        return 0;
    static KavexMethod* const hashCode = CoreFindDeclaredMethod(gKavexClassSlot<Object>, "GetHashCode", 0);
    return *static_cast<const int32_t*>(KavexObjectUnbox(CoreInvokeOrRaise(hashCode, rect, nullptr)));
}

// The registry's queue holds elements by identity; an equal rebuilder (one for
// the same root) already queued makes another one redundant.
bool EqualRebuilderQueued(const LayoutRebuilder* rebuilder)
{
    IndexedSet* queue = CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue;
    for (int32_t i = 0; i < queue->get_Count(); ++i)
    {
        KavexObject* element = queue->get_Item(i);
        if (element && KavexObjectGetClass(element) == gKavexClassSlot<LayoutRebuilder> &&
            static_cast<LayoutRebuilder*>(element)->m_CachedHashCode == rebuilder->m_CachedHashCode)
            return true;
    }
    return false;
}

void MarkLayoutRootForRebuild(RectTransform* root)
{
    auto* rebuilder = static_cast<LayoutRebuilder*>(Rebuilders()->Get());
    rebuilder->Initialize(root);
    if (EqualRebuilderQueued(rebuilder) ||
        !CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(reinterpret_cast<ICanvasElement*>(rebuilder)))
        Rebuilders()->Release(rebuilder);
}

bool AnyActiveOfKind(const LayoutComponents& components, uint32_t kind)
{
    for (int32_t i = 0; i < components.count; ++i)
    {
        KavexObject* component = components.At(i);
        if ((components.KindsAt(i) & kind) && IsActiveBehaviour(component))
            return true;
    }
    return false;
}

bool AnyOfKind(const LayoutComponents& components, uint32_t kind)
{
    for (int32_t i = 0; i < components.count; ++i)
    {
        if (components.KindsAt(i) & kind)
            return true;
    }
    return false;
}

// The parent of the rect when it is a rect transform.
RectTransform* RectParent(RectTransform* rect)
{
    return AsRectTransform(ParentOfTransform(rect));
}

RectTransform* RectChild(RectTransform* rect, int32_t index)
{
    return AsRectTransform(Api(static_cast<Transform*>(rect))->GetChild(index));
}

// The indices of the components each level of a walk acts on, chosen before
// its subtree runs: one stack for the whole walk, each level above its
// caller's. Pushed and popped at every rect, so its storage only grows.
class ChosenStack
{
public:
    size_t Size() const { return m_Size; }
    int32_t operator[](size_t index) const { return m_Items[index]; }
    void Push(int32_t index)
    {
        if (m_Size == m_Items.size()) [[unlikely]]
            m_Items.resize(m_Items.empty() ? 64 : m_Items.size() * 2);
        m_Items[m_Size++] = index;
    }
    void PopTo(size_t size) { m_Size = size; }

private:
    std::vector<int32_t> m_Items;
    size_t m_Size = 0;
};
ChosenStack gChosen;

class ChosenComponents
{
public:
    // The run's components of the kind, and of none of the skipped kinds,
    // that are not disabled behaviours. Made at every rect of every walk:
    // inlined there.
    [[gnu::always_inline]] ChosenComponents(const LayoutComponents& components, uint32_t kind, uint32_t skippedKinds = 0)
        : m_Components(components), m_Begin(gChosen.Size())
    {
        for (int32_t i = 0; i < components.count; ++i)
        {
            const uint32_t kinds = components.KindsAt(i);
            if ((kinds & kind) && !(kinds & skippedKinds) && !IsDisabledBehaviour(components.At(i)))
                gChosen.Push(i);
        }
        m_End = gChosen.Size();
    }
    ~ChosenComponents() { gChosen.PopTo(m_Begin); }
    ChosenComponents(const ChosenComponents&) = delete;
    ChosenComponents& operator=(const ChosenComponents&) = delete;

    bool Empty() const { return m_Begin == m_End; }
    size_t Count() const { return m_End - m_Begin; }
    KavexObject* At(size_t index) const { return m_Components.At(gChosen[m_Begin + index]); }
    bool IsSelfController(size_t index) const { return m_Components.KindsAt(gChosen[m_Begin + index]) & kLayoutSelfControllerKind; }

private:
    LayoutComponents m_Components;
    size_t m_Begin;
    size_t m_End;
};

// Bottom-up: every child's sizes are known before its parent's elements ask.
void PerformLayoutCalculation(RectTransform* rect, int32_t axis)
{
    if (!rect)
        return;
    const LayoutComponents components = LayoutComponentsOf(rect);
    const int32_t childCount = Api(static_cast<Transform*>(rect))->get_childCount();
    // A leaf's elements that calculate nothing need neither their state read
    // nor a call: nothing runs between the choosing and the calls.
    const ChosenComponents elements(components, kLayoutElementKind, childCount == 0 ? CalculatesNothingKind(axis) : 0);
    // A subtree without layout components has nothing to report.
    if (elements.Empty() && !AnyOfKind(components, kLayoutGroupKind))
        return;
    for (int32_t i = 0; i < childCount; ++i)
        PerformLayoutCalculation(RectChild(rect, i), axis);
    for (size_t i = 0; i < elements.Count(); ++i)
        CalculateLayoutInput(elements.At(i), axis);
}

// Top-down: a rect sizes itself before it places its children. Below a rect
// without controllers a deeper controller is the root of its own layout.
void PerformLayoutControl(RectTransform* rect, int32_t axis)
{
    if (!rect)
        return;
    const ChosenComponents controllers(LayoutComponentsOf(rect), kLayoutControllerKind);
    if (controllers.Empty())
        return;
    for (size_t i = 0; i < controllers.Count(); ++i)
    {
        if (controllers.IsSelfController(i))
            SetLayout(controllers.At(i), axis);
    }
    for (size_t i = 0; i < controllers.Count(); ++i)
    {
        if (!controllers.IsSelfController(i))
            SetLayout(controllers.At(i), axis);
    }
    const int32_t childCount = Api(static_cast<Transform*>(rect))->get_childCount();
    for (int32_t i = 0; i < childCount; ++i)
        PerformLayoutControl(RectChild(rect, i), axis);
}
} // namespace

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect)
{
    if (!IsPresentObject(rect) || !IsPresentObject(GameObjectOfComponent(rect)))
        return;
    const LayoutComponentScope scope;
    RectTransform* root = rect;
    for (RectTransform* parent = RectParent(rect); parent && IsPresentObject(GameObjectOfComponent(parent));
         parent = RectParent(parent))
    {
        if (!AnyActiveOfKind(LayoutComponentsOf(parent), kLayoutGroupKind))
            break;
        root = parent;
    }
    if (root != rect || AnyActiveOfKind(LayoutComponentsOf(rect), kLayoutControllerKind))
        MarkLayoutRootForRebuild(root);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* layoutRoot)
{
    auto* rebuilder = static_cast<LayoutRebuilder*>(Rebuilders()->Get());
    rebuilder->Initialize(layoutRoot);
    rebuilder->Rebuild(kCanvasUpdateLayout);
    Rebuilders()->Release(rebuilder);
}

void LayoutRebuilder::ReapplyDrivenProperties(RectTransform* driven)
{
    MarkLayoutForRebuild(driven);
}

void LayoutRebuilder::StripDisabledBehavioursFromList(ObjectList* components)
{
    for (int32_t i = components->m_Size - 1; i >= 0; --i)
    {
        KavexObject* component = components->get_Item(i);
        if (IsPresentObject(static_cast<Object*>(component)) && IsDisabledBehaviour(component))
            components->RemoveAt(i);
    }
}

void LayoutRebuilder::Initialize(RectTransform* controller)
{
    KavexGCWriteBarrier(&m_ToRebuild, controller);
    m_CachedHashCode = HashCodeOf(controller);
}

void LayoutRebuilder::Rebuild(CanvasUpdate executing)
{
    if (executing != kCanvasUpdateLayout)
        return;
    const LayoutComponentScope scope;
    PerformLayoutCalculation(m_ToRebuild, 0);
    PerformLayoutControl(m_ToRebuild, 0);
    PerformLayoutCalculation(m_ToRebuild, 1);
    PerformLayoutControl(m_ToRebuild, 1);
}

Transform* LayoutRebuilder::get_transform()
{
    return m_ToRebuild;
}

void LayoutRebuilder::LayoutComplete()
{
    Rebuilders()->Release(this);
}

bool LayoutRebuilder::IsDestroyed()
{
    return !IsPresentObject(m_ToRebuild);
}

bool LayoutRebuilder::Equals(KavexObject* other)
{
    return other && KavexObjectGetClass(other) == gKavexClassSlot<LayoutRebuilder> &&
           static_cast<LayoutRebuilder*>(other)->m_CachedHashCode == m_CachedHashCode;
}

KavexString* LayoutRebuilder::ToString()
{
    return UIFormatText("(Layout Rebuilder for) {0}", {m_ToRebuild});
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "LayoutRebuilder", LayoutRebuilder, KavexObject)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Implements<ICanvasElement>();
    kx.Field("m_ToRebuild", &Self::m_ToRebuild, kKavexFieldPrivate);
    kx.Field("m_CachedHashCode", &Self::m_CachedHashCode, kKavexFieldPrivate);
    kx.StaticField("s_Rebuilders", &gRebuilders, kKavexFieldPrivate);
    kx.Method<&Self::Initialize>("Initialize");
    kx.Method<&Self::Rebuild>("Rebuild", kVirtual);
    kx.Method<&Self::get_transform>("get_transform", kVirtual);
    kx.Method<&Self::LayoutComplete>("LayoutComplete", kVirtual);
    kx.Method<&Self::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
    kx.Method<&Self::IsDestroyed>("IsDestroyed", kVirtual);
    kx.Method<&Self::Equals>("Equals", kVirtual);
    kx.Method<&Self::GetHashCode>("GetHashCode", kVirtual);
    kx.Method<&Self::ToString>("ToString", kVirtual);
    kx.StaticMethod<&Self::MarkLayoutForRebuild>("MarkLayoutForRebuild");
    kx.StaticMethod<&Self::ForceRebuildLayoutImmediate>("ForceRebuildLayoutImmediate");
    kx.StaticMethod<&Self::ReapplyDrivenProperties>("ReapplyDrivenProperties", 0);
    kx.StaticMethod<&Self::StripDisabledBehavioursFromList>("StripDisabledBehavioursFromList", 0);
KX_END()
