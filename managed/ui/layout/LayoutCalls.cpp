// Calls of the layout interfaces' operations through each class's bodies: an
// invoke in general, a plain call for the bodies of the UI's own components.
#include "managed/ui/layout/LayoutCalls.h"
#include <climits>
#include <deque>
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/layout/LayoutComponentCache.h"
#include "managed/ui/layout/UILayoutTypes.h"

namespace QuarnEngine::UI
{
namespace
{
// The interfaces' operations: the six size getters first, in LayoutProperty order.
enum LayoutOperation : int32_t
{
    kOperationPriority = kLayoutFlexibleHeight + 1,
    kOperationCalculateHorizontal,
    kOperationCalculateVertical,
    kOperationSetHorizontal,
    kOperationSetVertical,
    kOperationIgnoreLayout,
    kOperationCount,
};

struct DeclaredOperation
{
    KavexClass* const* interfaceSlot;
    const char* name;
};

const DeclaredOperation kDeclaredOperations[kOperationCount] = {
    {&gKavexClassSlot<ILayoutElement>, "get_minWidth"},
    {&gKavexClassSlot<ILayoutElement>, "get_preferredWidth"},
    {&gKavexClassSlot<ILayoutElement>, "get_flexibleWidth"},
    {&gKavexClassSlot<ILayoutElement>, "get_minHeight"},
    {&gKavexClassSlot<ILayoutElement>, "get_preferredHeight"},
    {&gKavexClassSlot<ILayoutElement>, "get_flexibleHeight"},
    {&gKavexClassSlot<ILayoutElement>, "get_layoutPriority"},
    {&gKavexClassSlot<ILayoutElement>, "CalculateLayoutInputHorizontal"},
    {&gKavexClassSlot<ILayoutElement>, "CalculateLayoutInputVertical"},
    {&gKavexClassSlot<ILayoutController>, "SetLayoutHorizontal"},
    {&gKavexClassSlot<ILayoutController>, "SetLayoutVertical"},
    {&gKavexClassSlot<ILayoutIgnorer>, "get_ignoreLayout"},
};

KavexMethod* InterfaceMethod(LayoutOperation operation)
{
    static KavexMethod* methods[kOperationCount] = {};
    if (!methods[operation])
        methods[operation] = CoreFindDeclaredMethod(*kDeclaredOperations[operation].interfaceSlot, kDeclaredOperations[operation].name, 0);
    return methods[operation];
}

// A body run as a plain call: the result is written where the caller points.
using DirectBody = void (*)(KavexObject* self, void* result);

template <class T, auto Getter>
void ReadDirect(KavexObject* self, void* result)
{
    using Result = decltype((static_cast<T*>(self)->*Getter)());
    *static_cast<Result*>(result) = (static_cast<T*>(self)->*Getter)();
}

void DoNothing(KavexObject*, void*) {}

// The bodies of the UI's own layout elements that answer from their fields.
struct KnownBody
{
    KavexClass* const* classSlot;
    const char* name;
    DirectBody body;
};

const KnownBody kKnownBodies[] = {
    {&gKavexClassSlot<LayoutElement>, "get_minWidth", &ReadDirect<LayoutElement, &LayoutElement::get_minWidth>},
    {&gKavexClassSlot<LayoutElement>, "get_preferredWidth", &ReadDirect<LayoutElement, &LayoutElement::get_preferredWidth>},
    {&gKavexClassSlot<LayoutElement>, "get_flexibleWidth", &ReadDirect<LayoutElement, &LayoutElement::get_flexibleWidth>},
    {&gKavexClassSlot<LayoutElement>, "get_minHeight", &ReadDirect<LayoutElement, &LayoutElement::get_minHeight>},
    {&gKavexClassSlot<LayoutElement>, "get_preferredHeight", &ReadDirect<LayoutElement, &LayoutElement::get_preferredHeight>},
    {&gKavexClassSlot<LayoutElement>, "get_flexibleHeight", &ReadDirect<LayoutElement, &LayoutElement::get_flexibleHeight>},
    {&gKavexClassSlot<LayoutElement>, "get_layoutPriority", &ReadDirect<LayoutElement, &LayoutElement::get_layoutPriority>},
    {&gKavexClassSlot<LayoutElement>, "get_ignoreLayout", &ReadDirect<LayoutElement, &LayoutElement::get_ignoreLayout>},
    {&gKavexClassSlot<LayoutElement>, "CalculateLayoutInputHorizontal", &DoNothing},
    {&gKavexClassSlot<LayoutElement>, "CalculateLayoutInputVertical", &DoNothing},
    {&gKavexClassSlot<LayoutGroup>, "get_minWidth", &ReadDirect<LayoutGroup, &LayoutGroup::get_minWidth>},
    {&gKavexClassSlot<LayoutGroup>, "get_preferredWidth", &ReadDirect<LayoutGroup, &LayoutGroup::get_preferredWidth>},
    {&gKavexClassSlot<LayoutGroup>, "get_flexibleWidth", &ReadDirect<LayoutGroup, &LayoutGroup::get_flexibleWidth>},
    {&gKavexClassSlot<LayoutGroup>, "get_minHeight", &ReadDirect<LayoutGroup, &LayoutGroup::get_minHeight>},
    {&gKavexClassSlot<LayoutGroup>, "get_preferredHeight", &ReadDirect<LayoutGroup, &LayoutGroup::get_preferredHeight>},
    {&gKavexClassSlot<LayoutGroup>, "get_flexibleHeight", &ReadDirect<LayoutGroup, &LayoutGroup::get_flexibleHeight>},
    {&gKavexClassSlot<LayoutGroup>, "get_layoutPriority", &ReadDirect<LayoutGroup, &LayoutGroup::get_layoutPriority>},
};

// All the sizes of an axis and the priority of an element whose size and
// priority bodies are the UI's own plain field reads, in one call.
using DirectSizesReader = void (*)(KavexObject* self, int32_t axis, int32_t& priority, float sizes[3]);

template <class T>
void ReadSizesDirect(KavexObject* self, int32_t axis, int32_t& priority, float sizes[3])
{
    T* element = static_cast<T*>(self);
    priority = element->get_layoutPriority();
    sizes[0] = axis == 0 ? element->get_minWidth() : element->get_minHeight();
    sizes[1] = axis == 0 ? element->get_preferredWidth() : element->get_preferredHeight();
    sizes[2] = axis == 0 ? element->get_flexibleWidth() : element->get_flexibleHeight();
}

template <class T>
bool ReadsAllSizesAs(const DirectBody (&direct)[kOperationCount])
{
    return direct[kLayoutMinWidth] == &ReadDirect<T, &T::get_minWidth> &&
           direct[kLayoutPreferredWidth] == &ReadDirect<T, &T::get_preferredWidth> &&
           direct[kLayoutFlexibleWidth] == &ReadDirect<T, &T::get_flexibleWidth> &&
           direct[kLayoutMinHeight] == &ReadDirect<T, &T::get_minHeight> &&
           direct[kLayoutPreferredHeight] == &ReadDirect<T, &T::get_preferredHeight> &&
           direct[kLayoutFlexibleHeight] == &ReadDirect<T, &T::get_flexibleHeight> &&
           direct[kOperationPriority] == &ReadDirect<T, &T::get_layoutPriority>;
}

DirectBody DirectBodyFor(const KavexMethod* body)
{
    for (const KnownBody& known : kKnownBodies)
    {
        if (*known.classSlot && KavexMethodGetClass(body) == *known.classSlot && CoreFindDeclaredMethod(*known.classSlot, known.name, 0) == body)
            return known.body;
    }
    return nullptr;
}

// What one class runs for the operations, each looked up on its first use
// (the virtual lookup walks the class's methods by name).
struct ClassLayoutBodies
{
    KavexClass* klass;
    bool isBehaviour;
    uint32_t kinds;
    bool resolved[kOperationCount];
    KavexMethod* bodies[kOperationCount];
    DirectBody direct[kOperationCount];
    // Whether sizesReader was looked for; null when some size or priority body is another.
    bool sizesResolved;
    DirectSizesReader sizesReader;
};

uint32_t KindsOfClass(const KavexClass* klass)
{
    const struct
    {
        KavexClass* interface;
        uint32_t kind;
    } interfaces[] = {
        {gKavexClassSlot<ILayoutElement>, kLayoutElementKind},
        {gKavexClassSlot<ILayoutController>, kLayoutControllerKind},
        {gKavexClassSlot<ILayoutSelfController>, kLayoutSelfControllerKind},
        {gKavexClassSlot<ILayoutGroup>, kLayoutGroupKind},
        {gKavexClassSlot<ILayoutIgnorer>, kLayoutIgnorerKind},
    };
    uint32_t kinds = 0;
    for (const auto& entry : interfaces)
    {
        if (KavexClassIsSubclassOf(klass, entry.interface, true))
            kinds |= entry.kind;
    }
    return kinds;
}

ClassLayoutBodies* FindOrAddBodies(std::deque<ClassLayoutBodies>& known, KavexClass* klass)
{
    for (ClassLayoutBodies& bodies : known)
    {
        if (bodies.klass == klass)
            return &bodies;
    }
    ClassLayoutBodies& bodies = known.emplace_back();
    bodies.klass = klass;
    bodies.isBehaviour = KavexClassIsSubclassOf(klass, gKavexClassSlot<Behaviour>, false);
    bodies.kinds = KindsOfClass(klass);
    return &bodies;
}

// One component is mostly asked several things in a row, and its siblings
// mostly share its class.
ClassLayoutBodies* gLastBodies = nullptr;

// A handful of classes meet the layout; a table by the class's address finds
// each at once, the list behind it keeps every class met.
constexpr size_t kBodySlots = 64;
ClassLayoutBodies* gBodySlots[kBodySlots] = {};
std::deque<ClassLayoutBodies> gKnownBodies;

__attribute__((noinline)) ClassLayoutBodies& FindBodiesOf(KavexObject* component)
{
    KavexClass* klass = component->m_Class;
    ClassLayoutBodies*& slot = gBodySlots[(reinterpret_cast<uintptr_t>(klass) >> 4) % kBodySlots];
    if (!slot || slot->klass != klass)
        slot = FindOrAddBodies(gKnownBodies, klass);
    gLastBodies = slot;
    return *slot;
}

inline ClassLayoutBodies& BodiesOf(KavexObject* component)
{
    if (gLastBodies && gLastBodies->klass == component->m_Class)
        return *gLastBodies;
    return FindBodiesOf(component);
}

// The class's body of the operation, and whether it runs as a plain call.
__attribute__((noinline)) void ResolveOperation(ClassLayoutBodies& bodies, KavexObject* component, LayoutOperation operation)
{
    bodies.bodies[operation] = KavexObjectGetVirtualMethod(component, InterfaceMethod(operation));
    bodies.direct[operation] = bodies.bodies[operation] ? DirectBodyFor(bodies.bodies[operation]) : nullptr;
    bodies.resolved[operation] = true;
}

__attribute__((noinline)) void ResolveSizesReader(ClassLayoutBodies& bodies, KavexObject* component)
{
    for (int32_t operation = kLayoutMinWidth; operation <= kOperationPriority; ++operation)
    {
        if (!bodies.resolved[operation])
            ResolveOperation(bodies, component, LayoutOperation(operation));
    }
    if (ReadsAllSizesAs<LayoutElement>(bodies.direct))
        bodies.sizesReader = &ReadSizesDirect<LayoutElement>;
    else if (ReadsAllSizesAs<LayoutGroup>(bodies.direct))
        bodies.sizesReader = &ReadSizesDirect<LayoutGroup>;
    bodies.sizesResolved = true;
}

// Runs the operation; a plain call writes its result to the given place, an
// invoke returns it boxed.
KavexObject* CallOperation(KavexObject* component, LayoutOperation operation, void* directResult)
{
    ClassLayoutBodies& bodies = BodiesOf(component);
    if (!bodies.resolved[operation]) [[unlikely]]
        ResolveOperation(bodies, component, operation);
    if (DirectBody direct = bodies.direct[operation])
    {
        direct(component, directResult);
        return nullptr;
    }
    KavexMethod* body = bodies.bodies[operation];
    if (!body)
        CorlibRaise("MissingMethodException", kDeclaredOperations[operation].name);
    return CoreInvokeOrRaise(body, component, nullptr);
}

template <class T>
T CallOperationFor(KavexObject* component, LayoutOperation operation)
{
    T result{};
    if (KavexObject* boxed = CallOperation(component, operation, &result))
        result = *static_cast<const T*>(KavexObjectUnbox(boxed));
    return result;
}

// Asked of every layout component in every pass: a site at namespace scope
// needs no guard of its first use.
constinit const KavexInternalCallSite<bool(KavexObject*)> gActiveAndEnabledSite(&gKavexClassSlot<Behaviour>, "get_isActiveAndEnabled", 0);

bool BehaviourActiveAndEnabled(KavexObject* behaviour)
{
    return gActiveAndEnabledSite(behaviour);
}
} // namespace

uint32_t LayoutKindsOf(KavexObject* component)
{
    ClassLayoutBodies& bodies = BodiesOf(component);
    if (!(bodies.kinds & kLayoutElementKind))
        return bodies.kinds;
    uint32_t kinds = bodies.kinds;
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        const LayoutOperation operation = axis == 0 ? kOperationCalculateHorizontal : kOperationCalculateVertical;
        if (!bodies.resolved[operation])
            ResolveOperation(bodies, component, operation);
        if (bodies.direct[operation] == &DoNothing)
            kinds |= CalculatesNothingKind(axis);
    }
    return kinds;
}

float LayoutElementProperty(KavexObject* element, LayoutProperty property)
{
    return CallOperationFor<float>(element, LayoutOperation(property));
}

namespace
{
// A size reported at a priority replaces the best so far when it is a size
// (not negative) and its priority is higher, or equal with a larger value.
inline void Consider(float size, int32_t priority, float& best, int32_t& bestPriority)
{
    if (priority >= bestPriority && size >= 0.0f && (priority > bestPriority || size > best))
    {
        best = size;
        bestPriority = priority;
    }
}
} // namespace

void ChooseLayoutSizes(RectTransform* rect, int32_t axis, float best[3])
{
    best[0] = best[1] = best[2] = 0.0f;
    if (!IsPresentObject(rect))
        return;
    const LayoutComponentScope scope;
    const ComponentRun components = LayoutComponentsOf(rect);
    int32_t bestPriority[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    for (int32_t i = 0; i < components.count; ++i)
    {
        if (!(components.KindsAt(i) & kLayoutElementKind))
            continue;
        KavexObject* element = components.At(i);
        ClassLayoutBodies& bodies = BodiesOf(element);
        if (bodies.isBehaviour && !BehaviourActiveAndEnabled(element))
            continue;
        if (!bodies.sizesResolved) [[unlikely]]
            ResolveSizesReader(bodies, element);
        int32_t priority;
        float sizes[3];
        if (bodies.sizesReader == &ReadSizesDirect<LayoutElement>)
            ReadSizesDirect<LayoutElement>(element, axis, priority, sizes);
        else if (bodies.sizesReader)
            bodies.sizesReader(element, axis, priority, sizes);
        else
        {
            priority = CallOperationFor<int32_t>(element, kOperationPriority);
            const LayoutProperty properties[3] = {MinSizeProperty(axis), PreferredSizeProperty(axis), FlexibleSizeProperty(axis)};
            for (int32_t p = 0; p < 3; ++p)
                sizes[p] = priority < bestPriority[p] ? -1.0f : CallOperationFor<float>(element, LayoutOperation(properties[p]));
        }
        // Plain field reads above read every size; a size whose best priority
        // is higher is left out here, as it is never asked of an invoke.
        Consider(sizes[0], priority, best[0], bestPriority[0]);
        Consider(sizes[1], priority, best[1], bestPriority[1]);
        Consider(sizes[2], priority, best[2], bestPriority[2]);
    }
}

int32_t LayoutElementPriority(KavexObject* element)
{
    return CallOperationFor<int32_t>(element, kOperationPriority);
}

void CalculateLayoutInput(KavexObject* element, int32_t axis)
{
    CallOperation(element, axis == 0 ? kOperationCalculateHorizontal : kOperationCalculateVertical, nullptr);
}

void SetLayout(KavexObject* controller, int32_t axis)
{
    CallOperation(controller, axis == 0 ? kOperationSetHorizontal : kOperationSetVertical, nullptr);
}

bool LayoutIgnored(KavexObject* ignorer)
{
    return CallOperationFor<bool>(ignorer, kOperationIgnoreLayout);
}

bool IsDisabledBehaviour(KavexObject* component)
{
    return BodiesOf(component).isBehaviour && !BehaviourActiveAndEnabled(component);
}

bool IsActiveBehaviour(KavexObject* component)
{
    return BodiesOf(component).isBehaviour && BehaviourActiveAndEnabled(component);
}

} // namespace QuarnEngine::UI
