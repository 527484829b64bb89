// Calls of the layout interfaces' operations through each class's bodies,
// and the component queries of the layout walks.
#include "managed/ui/layout/LayoutCalls.h"
#include <vector>
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui/events/UIEngineCalls.h"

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

KavexMethod* DeclaredOperation(LayoutOperation operation)
{
    static KavexMethod* const methods[kOperationCount] = {
        CoreFindDeclaredMethod(gKavexClassSlot<ILayoutElement>, "get_minWidth", 0),
        CoreFindDeclaredMethod(gKavexClassSlot<ILayoutElement>, "get_preferredWidth", 0),
        CoreFindDeclaredMethod(gKavexClassSlot<ILayoutElement>, "get_flexibleWidth", 0),
        CoreFindDeclaredMethod(gKavexClassSlot<ILayoutElement>, "get_minHeight", 0),
        CoreFindDeclaredMethod(gKavexClassSlot<ILayoutElement>, "get_preferredHeight", 0),
        CoreFindDeclaredMethod(gKavexClassSlot<ILayoutElement>, "get_flexibleHeight", 0),
        CoreFindDeclaredMethod(gKavexClassSlot<ILayoutElement>, "get_layoutPriority", 0),
        CoreFindDeclaredMethod(gKavexClassSlot<ILayoutElement>, "CalculateLayoutInputHorizontal", 0),
        CoreFindDeclaredMethod(gKavexClassSlot<ILayoutElement>, "CalculateLayoutInputVertical", 0),
        CoreFindDeclaredMethod(gKavexClassSlot<ILayoutController>, "SetLayoutHorizontal", 0),
        CoreFindDeclaredMethod(gKavexClassSlot<ILayoutController>, "SetLayoutVertical", 0),
        CoreFindDeclaredMethod(gKavexClassSlot<ILayoutIgnorer>, "get_ignoreLayout", 0),
    };
    return methods[operation];
}

// What one class runs for the operations, each looked up on its first use
// (the virtual lookup walks the class's methods by name).
struct ClassLayoutBodies
{
    KavexClass* klass;
    bool isBehaviour;
    bool isSelfController;
    bool resolved[kOperationCount];
    KavexMethod* bodies[kOperationCount];
};

ClassLayoutBodies& BodiesOf(KavexObject* component)
{
    // A handful of classes take part in layout: a short list, the last one met checked first.
    static std::vector<ClassLayoutBodies> known;
    static size_t last = 0;
    KavexClass* klass = KavexObjectGetClass(component);
    if (last < known.size() && known[last].klass == klass)
        return known[last];
    for (last = 0; last < known.size(); ++last)
    {
        if (known[last].klass == klass)
            return known[last];
    }
    ClassLayoutBodies bodies{};
    bodies.klass = klass;
    bodies.isBehaviour = KavexClassIsSubclassOf(klass, gKavexClassSlot<Behaviour>, false);
    bodies.isSelfController = KavexClassIsSubclassOf(klass, gKavexClassSlot<ILayoutSelfController>, true);
    known.push_back(bodies);
    last = known.size() - 1;
    return known[last];
}

KavexObject* CallOperation(KavexObject* component, LayoutOperation operation)
{
    ClassLayoutBodies& bodies = BodiesOf(component);
    if (!bodies.resolved[operation])
    {
        bodies.bodies[operation] = KavexObjectGetVirtualMethod(component, DeclaredOperation(operation));
        bodies.resolved[operation] = true;
    }
    KavexMethod* body = bodies.bodies[operation];
    if (!body)
        CorlibRaise("MissingMethodException", KavexMethodGetName(DeclaredOperation(operation)));
    return CoreInvokeOrRaise(body, component, nullptr);
}

template <class T>
T CallOperationFor(KavexObject* component, LayoutOperation operation)
{
    return *static_cast<const T*>(KavexObjectUnbox(CallOperation(component, operation)));
}

bool BehaviourActiveAndEnabled(KavexObject* behaviour)
{
    static const KavexInternalCallSite<bool(KavexObject*)> site(&gKavexClassSlot<Behaviour>, "get_isActiveAndEnabled", 0);
    return site(behaviour);
}
} // namespace

float LayoutElementProperty(KavexObject* element, LayoutProperty property)
{
    return CallOperationFor<float>(element, LayoutOperation(property));
}

int32_t LayoutElementPriority(KavexObject* element)
{
    return CallOperationFor<int32_t>(element, kOperationPriority);
}

void CalculateLayoutInput(KavexObject* element, int32_t axis)
{
    CallOperation(element, axis == 0 ? kOperationCalculateHorizontal : kOperationCalculateVertical);
}

void SetLayout(KavexObject* controller, int32_t axis)
{
    CallOperation(controller, axis == 0 ? kOperationSetHorizontal : kOperationSetVertical);
}

bool LayoutIgnored(KavexObject* ignorer)
{
    return CallOperationFor<bool>(ignorer, kOperationIgnoreLayout);
}

bool IsLayoutSelfController(KavexObject* controller)
{
    return BodiesOf(controller).isSelfController;
}

bool IsDisabledBehaviour(KavexObject* component)
{
    return BodiesOf(component).isBehaviour && !BehaviourActiveAndEnabled(component);
}

bool IsActiveBehaviour(KavexObject* component)
{
    return BodiesOf(component).isBehaviour && BehaviourActiveAndEnabled(component);
}

RectTransform* AsRectTransform(Transform* transform)
{
    if (!IsPresentObject(transform) || KavexObjectGetClass(transform) != gKavexClassSlot<RectTransform>)
        return nullptr;
    return static_cast<RectTransform*>(transform);
}

void LayoutComponentsOf(Transform* transform, KavexClass* klass, ObjectList* list)
{
    static const KavexInternalCallSite<void(Component*, KavexTypeObject*, KavexObject*)> site(
        &gKavexClassSlot<Component>, "GetComponentsForListInternal", 2);
    site(transform, static_cast<KavexTypeObject*>(KavexClassGetSystemType(klass)), list);
}

bool HasLayoutComponent(Transform* transform, KavexClass* klass)
{
    return GetComponentOfType(static_cast<Component*>(transform), static_cast<KavexTypeObject*>(KavexClassGetSystemType(klass)));
}
} // namespace QuarnEngine::UI
