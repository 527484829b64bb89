// The input-module tests' logger, input source and module.
#include "tests/managed/ui/events/InputModuleTestSupport.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Kavex/KavexBehaviour.h"

namespace UITests
{
namespace
{
void LogPointerEvent(const char* event, KavexString* tag)
{
    UIEventLog().push_back(std::string(event) + " " + Scripting::ScriptingStringToCoreString(tag).c_str());
}
} // namespace

void PointerLogger::OnPointerEnter(QuarnEngine::UI::PointerEventData*) { LogPointerEvent("enter", m_Tag); }
void PointerLogger::OnPointerExit(QuarnEngine::UI::PointerEventData*) { LogPointerEvent("exit", m_Tag); }
void PointerLogger::OnPointerUp(QuarnEngine::UI::PointerEventData*) { LogPointerEvent("up", m_Tag); }
void PointerLogger::OnBeginDrag(QuarnEngine::UI::PointerEventData*) { LogPointerEvent("begin-drag", m_Tag); }
void PointerLogger::OnDrag(QuarnEngine::UI::PointerEventData*) { LogPointerEvent("drag", m_Tag); }
} // namespace UITests

using namespace UITests;
namespace UI = QuarnEngine::UI;

KX_CLASS(kUITestsImage, "UITests", "PointerLogger", PointerLogger, QuarnEngine::KavexBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Implements<UI::IPointerEnterHandler>();
    kx.Implements<UI::IPointerExitHandler>();
    kx.Implements<UI::IPointerUpHandler>();
    kx.Implements<UI::IBeginDragHandler>();
    kx.Implements<UI::IDragHandler>();
    KX_FIELD(m_Tag)
    kx.Method<&Self::OnPointerEnter>("OnPointerEnter", kVirtual);
    kx.Method<&Self::OnPointerExit>("OnPointerExit", kVirtual);
    kx.Method<&Self::OnPointerUp>("OnPointerUp", kVirtual);
    kx.Method<&Self::OnBeginDrag>("OnBeginDrag", kVirtual);
    kx.Method<&Self::OnDrag>("OnDrag", kVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "TableInput", TableInput, UI::BaseInput)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_MousePosition)
    KX_FIELD(m_DownBits)
    KX_FIELD(m_UpBits)
    KX_FIELD(m_TouchCount)
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::get_mousePosition>("get_mousePosition", kVirtual);
    kx.Method<&Self::GetMouseButtonDown>("GetMouseButtonDown", kVirtual);
    kx.Method<&Self::GetMouseButtonUp>("GetMouseButtonUp", kVirtual);
    kx.Method<&Self::get_touchCount>("get_touchCount", kVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "TestPointerModule", TestPointerModule, UI::PointerInputModule)
    kx.Flags(kKavexClassPublic);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::Process>("Process", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
