// The input-module tests' logger, input source and module.
#include "tests/managed/ui/events/InputModuleTestSupport.h"
#include <string>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Kavex/KavexBehaviour.h"

namespace UITests
{
namespace
{
// Writes one line, "EVENT TAG", to the log the tests compare. Since all loggers share that log,
// their lines show the order of events across different objects.
void LogPointerEvent(const char* event, KavexString* tag)
{
    UIEventLog().push_back(std::string(event) + " " + Scripting::ScriptingStringToCoreString(tag).c_str());
}
} // namespace

void PointerLogger::OnPointerEnter(QuarnEngine::UI::PointerEventData*) { LogPointerEvent("enter", m_Tag); }
void PointerLogger::OnPointerExit(QuarnEngine::UI::PointerEventData*) { LogPointerEvent("exit", m_Tag); }
void PointerLogger::OnPointerDown(QuarnEngine::UI::PointerEventData*) { LogPointerEvent("down", m_Tag); }
void PointerLogger::OnPointerUp(QuarnEngine::UI::PointerEventData*) { LogPointerEvent("up", m_Tag); }

void PointerLogger::OnPointerClick(QuarnEngine::UI::PointerEventData* eventData)
{
    LogPointerEvent("click", m_Tag);
    // Extends the line just pushed, so the call above must come first. A double click on the tag
    // "a" ends as "click a 2".
    UIEventLog().back() += " " + std::to_string(eventData->clickCount);
}

void DragLogger::OnInitializePotentialDrag(QuarnEngine::UI::PointerEventData*) { LogPointerEvent("init-drag", m_Tag); }
void DragLogger::OnBeginDrag(QuarnEngine::UI::PointerEventData*) { LogPointerEvent("begin-drag", m_Tag); }
void DragLogger::OnDrag(QuarnEngine::UI::PointerEventData*) { LogPointerEvent("drag", m_Tag); }
void DragLogger::OnEndDrag(QuarnEngine::UI::PointerEventData*) { LogPointerEvent("end-drag", m_Tag); }
void DropLogger::OnDrop(QuarnEngine::UI::PointerEventData*) { LogPointerEvent("drop", m_Tag); }

float TableInput::GetAxisRaw(KavexString* axisName)
{
    // Any other axis name reads as 0, so a test can move along the horizontal axis only.
    return Scripting::ScriptingStringToCoreString(axisName) == "Horizontal" ? m_Horizontal : 0.0f;
}

void NavigationLogger::OnMove(QuarnEngine::UI::AxisEventData* eventData)
{
    // The direction is logged as its number, so expected lines hold the enum's value and not its
    // name.
    UIEventLog().push_back("move " + std::to_string(eventData->moveDir));
}

void NavigationLogger::OnUpdateSelected(QuarnEngine::UI::BaseEventData* eventData)
{
    // The event is marked as used only on request, which lets a test compare what a module does
    // with a used and an unused update event. Neither case writes to the log.
    if (m_UseUpdate)
        eventData->Use();
}

void ScriptedRaycaster::Raycast(QuarnEngine::UI::PointerEventData* eventData, QuarnEngine::UI::RaycastResultList* results)
{
    // Without a target the raycaster hits nothing and leaves the list as it is.
    if (!m_Target)
        return;
    // Fields that are not set below keep their initial values, so two such hits are alike in them.
    QuarnEngine::UI::RaycastResult hit{};
    hit.m_GameObject = m_Target;
    hit.module = this;
    // The count before the add gives each hit its own index: 0 for the first in the list, 1 for
    // the next. Results that are equal in all other keys can still be put in order by it.
    hit.index = static_cast<float>(results->get_Count());
    // Taken from the record, so the hit lies wherever the pointer is; there is no test of the
    // target's area.
    hit.screenPosition = eventData->get_position();
    results->Add(hit);
}
} // namespace UITests

using namespace UITests;
namespace UI = QuarnEngine::UI;

KX_CLASS(kUITestsImage, "UITests", "PointerLogger", PointerLogger, QuarnEngine::KavexBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    // Delivery picks components by interface, so each handler needs its interface declared here
    // besides its method below. Without the declaration the object would not count as a handler of
    // that event.
    kx.Implements<UI::IPointerEnterHandler>();
    kx.Implements<UI::IPointerExitHandler>();
    kx.Implements<UI::IPointerDownHandler>();
    kx.Implements<UI::IPointerUpHandler>();
    kx.Implements<UI::IPointerClickHandler>();
    KX_FIELD(m_Tag)
    kx.Method<&Self::OnPointerEnter>("OnPointerEnter", kVirtual);
    // The string is the name the runtime knows the method by, and it has to match the interface's
    // method.
    kx.Method<&Self::OnPointerExit>("OnPointerExit", kVirtual);
    kx.Method<&Self::OnPointerDown>("OnPointerDown", kVirtual);
    kx.Method<&Self::OnPointerUp>("OnPointerUp", kVirtual);
    kx.Method<&Self::OnPointerClick>("OnPointerClick", kVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "DragLogger", DragLogger, QuarnEngine::KavexBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    // The four drag stages are declared together, so an object with this logger takes part in a
    // drag from its preparation to its end.
    kx.Implements<UI::IInitializePotentialDragHandler>();
    kx.Implements<UI::IBeginDragHandler>();
    kx.Implements<UI::IDragHandler>();
    kx.Implements<UI::IEndDragHandler>();
    KX_FIELD(m_Tag)
    kx.Method<&Self::OnInitializePotentialDrag>("OnInitializePotentialDrag", kVirtual);
    kx.Method<&Self::OnBeginDrag>("OnBeginDrag", kVirtual);
    kx.Method<&Self::OnDrag>("OnDrag", kVirtual);
    kx.Method<&Self::OnEndDrag>("OnEndDrag", kVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "DropLogger", DropLogger, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    // Dropping is kept apart from dragging in a class of its own, so a test can have an object
    // that accepts drops but cannot be dragged.
    kx.Implements<UI::IDropHandler>();
    KX_FIELD(m_Tag)
    kx.Method<&Self::OnDrop>("OnDrop", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "ScriptedRaycaster", ScriptedRaycaster, UI::BaseRaycaster)
    kx.Flags(kKavexClassPublic);
    // The target is a managed reference, registered so that the runtime knows of it.
    KX_FIELD(m_Target)
    kx.Method<&Self::Raycast>("Raycast", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "TableInput", TableInput, UI::BaseInput)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_MousePosition)
    KX_FIELD(m_DownBits)
    KX_FIELD(m_UpBits)
    KX_FIELD(m_TouchCount)
    kx.Method<&Self::ctor>(".ctor");
    // These methods take the place of the BaseInput ones with the same names, so a module that
    // reads its input through BaseInput gets the values a test has put in the fields.
    kx.Method<&Self::get_mousePosition>("get_mousePosition", kVirtual);
    kx.Method<&Self::GetMouseButtonDown>("GetMouseButtonDown", kVirtual);
    kx.Method<&Self::GetMouseButtonUp>("GetMouseButtonUp", kVirtual);
    kx.Method<&Self::GetMouseButton>("GetMouseButton", kVirtual);
    kx.Method<&Self::get_touchCount>("get_touchCount", kVirtual);
    kx.Method<&Self::get_mousePresent>("get_mousePresent", kVirtual);
    kx.Method<&Self::GetTouch>("GetTouch", kVirtual);
    kx.Method<&Self::get_touchSupported>("get_touchSupported", kVirtual);
    // The name must agree with BaseInput's method; it leads to the function above that answers for
    // the horizontal axis.
    kx.Method<&Self::GetAxisRaw>("GetAxisRaw", kVirtual);
    kx.Method<&Self::GetButtonDown>("GetButtonDown", kVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "NavigationLogger", NavigationLogger, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    // Moves and per-frame updates are the two events a selected object gets during navigation, so
    // one logger serves both.
    kx.Implements<UI::IMoveHandler>();
    kx.Implements<UI::IUpdateSelectedHandler>();
    KX_FIELD(m_UseUpdate)
    kx.Method<&Self::OnMove>("OnMove", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OnUpdateSelected>("OnUpdateSelected", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "TestPointerModule", TestPointerModule, UI::PointerInputModule)
    kx.Flags(kKavexClassPublic);
    // The constructor is registered by its runtime name, so that it can be found when an instance
    // is created through the runtime.
    kx.Method<&Self::ctor>(".ctor");
    // Registered as virtual, because the event system calls Process through the module's base
    // type.
    kx.Method<&Self::Process>("Process", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
