// The layout tests' own components and the fixture's queries of the queue and pool.
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "tests/managed/ui/layout/LayoutTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

namespace
{
// Appends one entry made of the step, a space and the tag, so step "calc-h" with tag "A" gives
// "calc-h A". The components below share this one log, which lets a test check the order of calls
// across several objects.
void LogLayoutStep(const char* step, KavexString* tag)
{
    // A component without a tag logs nothing. AddFixed passes no tag by default, so elements that
    // just report sizes leave the log to the tagged ones.
    if (tag)
        UIEventLog().push_back(std::string(step) + " " + Scripting::ScriptingStringToCoreString(tag).c_str());
}
} // namespace

void FixedLayoutElement::CalculateLayoutInputHorizontal() { LogLayoutStep("calc-h", m_Tag); }
void FixedLayoutElement::CalculateLayoutInputVertical() { LogLayoutStep("calc-v", m_Tag); }
void LoggingLayoutGroup::CalculateLayoutInputHorizontal() { LogLayoutStep("calc-h", m_Tag); }
void LoggingLayoutGroup::CalculateLayoutInputVertical() { LogLayoutStep("calc-v", m_Tag); }
void LoggingLayoutGroup::SetLayoutHorizontal() { LogLayoutStep("set-h", m_Tag); }
void LoggingLayoutGroup::SetLayoutVertical() { LogLayoutStep("set-v", m_Tag); }
void LoggingSelfController::SetLayoutHorizontal() { LogLayoutStep("set-h", m_Tag); }
void LoggingSelfController::SetLayoutVertical() { LogLayoutStep("set-v", m_Tag); }

// Logs every message but takes the pivot at most once for each time the test sets m_TakesPivot.
void DimensionsChangeRecorder::OnRectTransformDimensionsChange()
{
    // Logged before the pivot changes, so the entry for this message stands ahead of entries that
    // the change itself may cause.
    LogLayoutStep("dims", m_Tag);
    if (!m_TakesPivot)
        return;
    // Cleared before set_pivot: if the new pivot sends this message again while the call is still
    // running, the nested call logs and returns instead of setting the pivot a second time.
    m_TakesPivot = KavexBoolean::From(false);
    // The cast is unchecked, so the recorder belongs on an object whose transform is a
    // RectTransform.
    auto* rect = static_cast<QuarnEngine::RectTransform*>(UI::TransformOfGameObject(UI::GameObjectOfComponent(this)));
    QuarnEngine::Api(rect)->set_pivot(m_PivotToTake);
}

// Each vector holds the width value in x and the height value in y, and -1 stands for no value. An
// element added with min {40, 12} and preferred {120, 30} therefore reports a minimum width of 40
// and a preferred height of 30, and by default no flexible size.
FixedLayoutElement* LayoutTest::AddFixed(::GameObject& gameObject, QuarnEngine::Vector2 min, QuarnEngine::Vector2 preferred,
                                         QuarnEngine::Vector2 flexible, int32_t priority, const char* tag)
{
    auto* element = AddTest<FixedLayoutElement>(gameObject, "FixedLayoutElement");
    element->m_Min = min;
    element->m_Preferred = preferred;
    element->m_Flexible = flexible;
    element->m_Priority = priority;
    // The tag is a managed string stored in a managed object, so it goes through the write barrier
    // to let the collector see the new reference. The plain numbers above need none.
    if (tag)
        KavexGCWriteBarrier(&element->m_Tag, KavexStringNew(tag));
    return element;
}

// Here the tag is required, unlike in AddFixed: it goes to KavexStringNew without a null check.
LoggingLayoutGroup* LayoutTest::AddLoggingGroup(::GameObject& gameObject, const char* tag)
{
    auto* group = AddTest<LoggingLayoutGroup>(gameObject, "LoggingLayoutGroup");
    KavexGCWriteBarrier(&group->m_Tag, KavexStringNew(tag));
    return group;
}

LoggingSelfController* LayoutTest::AddLoggingSelfController(::GameObject& gameObject, const char* tag)
{
    auto* controller = AddTest<LoggingSelfController>(gameObject, "LoggingSelfController");
    KavexGCWriteBarrier(&controller->m_Tag, KavexStringNew(tag));
    return controller;
}

// Sets just the tag. A test that wants the pivot changed fills m_PivotToTake and m_TakesPivot
// itself, before the message it should react to.
DimensionsChangeRecorder* LayoutTest::AddDimensionsChangeRecorder(::GameObject& gameObject, const char* tag)
{
    auto* recorder = AddTest<DimensionsChangeRecorder>(gameObject, "DimensionsChangeRecorder");
    KavexGCWriteBarrier(&recorder->m_Tag, KavexStringNew(tag));
    return recorder;
}

// Reads the registry's queue in index order and leaves it as it was, so a test can call it between
// two steps.
std::vector<std::string> LayoutTest::QueuedRoots()
{
    std::vector<std::string> roots;
    UI::IndexedSet* queue = UI::CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue;
    for (int32_t i = 0; i < queue->get_Count(); ++i)
    {
        // The queue hands out plain objects, and the cast relies on the entries being layout
        // rebuilders.
        auto* rebuilder = static_cast<UI::LayoutRebuilder*>(queue->get_Item(i));
        // The name is taken from the native object behind the managed wrapper. A root without a
        // native transform is listed as "none" rather than skipped, so the result keeps one name
        // per queue entry.
        auto* native = static_cast<::Transform*>(Scripting::GetCachedPtrFromScriptingWrapper(rebuilder->m_ToRebuild));
        roots.push_back(native ? native->GetGameObject().GetName() : "none");
    }
    return roots;
}

// Reaches the pool through the class's field data, by name, so the string must stay equal to the
// name the field is registered under.
int32_t LayoutTest::PooledRebuilders()
{
    KavexField* field = KavexClassGetFieldFromName(gKavexClassSlot<UI::LayoutRebuilder>, "s_Rebuilders");
    // The address is that of the static field, not of the pool, hence the extra dereference. A
    // field that is still null counts as an empty pool and gives 0.
    auto* pool = *static_cast<UI::ObjectPool**>(KavexFieldGetStaticAddress(field));
    return pool ? pool->get_countInactive() : 0;
}
} // namespace UITests

using namespace UITests;

namespace
{
// The members of ILayoutElement, which the test elements and the logging group share.
template <class Element>
void DescribeLayoutElementMembers(KavexClassBuilder<Element>& kx)
{
    // The methods are registered as public and virtual so that they can serve as the interface's
    // implementations. The element class must have all nine of them, or the member pointers do not
    // compile.
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.template Implements<QuarnEngine::UI::ILayoutElement>();
    kx.template Method<&Element::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    kx.template Method<&Element::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
    kx.template Method<&Element::get_minWidth>("get_minWidth", kVirtual);
    kx.template Method<&Element::get_preferredWidth>("get_preferredWidth", kVirtual);
    kx.template Method<&Element::get_flexibleWidth>("get_flexibleWidth", kVirtual);
    kx.template Method<&Element::get_minHeight>("get_minHeight", kVirtual);
    kx.template Method<&Element::get_preferredHeight>("get_preferredHeight", kVirtual);
    kx.template Method<&Element::get_flexibleHeight>("get_flexibleHeight", kVirtual);
    kx.template Method<&Element::get_layoutPriority>("get_layoutPriority", kVirtual);
}

// SetLayoutHorizontal and SetLayoutVertical.
template <class Controller>
void DescribeLayoutControllerMembers(KavexClassBuilder<Controller>& kx)
{
    // No interface is declared here, because the two users differ: the logging group implements
    // ILayoutGroup and the logging self controller ILayoutSelfController. Each declares its own
    // before calling this.
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.template Method<&Controller::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
    kx.template Method<&Controller::SetLayoutVertical>("SetLayoutVertical", kVirtual);
}
} // namespace

// The image, namespace and class name given here are the ones AddTest looks the component up by,
// so a renamed class needs the same change in its Add method.
KX_CLASS(kUITestsImage, "UITests", "FixedLayoutElement", FixedLayoutElement, QuarnEngine::UI::UIBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_Min)
    KX_FIELD(m_Preferred)
    KX_FIELD(m_Flexible)
    KX_FIELD(m_Priority)
    KX_FIELD(m_SizeReads)
    KX_FIELD(m_Tag)
    DescribeLayoutElementMembers(kx);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "LoggingLayoutGroup", LoggingLayoutGroup, QuarnEngine::UI::UIBehaviour)
    kx.Flags(kKavexClassPublic);
    // The group is a layout group and, through DescribeLayoutElementMembers, a layout element as
    // well, so it can log both the "calc" and the "set" steps.
    kx.Implements<QuarnEngine::UI::ILayoutGroup>();
    KX_FIELD(m_Tag)
    DescribeLayoutElementMembers(kx);
    DescribeLayoutControllerMembers(kx);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "LoggingSelfController", LoggingSelfController, QuarnEngine::UI::UIBehaviour)
    kx.Flags(kKavexClassPublic);
    kx.Implements<QuarnEngine::UI::ILayoutSelfController>();
    KX_FIELD(m_Tag)
    DescribeLayoutControllerMembers(kx);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "TestLayoutIgnorer", TestLayoutIgnorer, QuarnEngine::UI::UIBehaviour)
    kx.Flags(kKavexClassPublic);
    kx.Implements<QuarnEngine::UI::ILayoutIgnorer>();
    KX_FIELD(m_Ignore)
    kx.Method<&Self::get_ignoreLayout>("get_ignoreLayout", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "DimensionsChangeRecorder", DimensionsChangeRecorder, QuarnEngine::UI::UIBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_Tag)
    KX_FIELD(m_PivotToTake)
    KX_FIELD(m_TakesPivot)
    kx.Method<&Self::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
