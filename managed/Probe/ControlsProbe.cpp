// A probe that builds an input field, a dropdown of "A", "B", "C" and a
// button carrying an event trigger through the default controls factory, in
// the upper half of its canvas, and prints their rects in pixels, the
// dropdown's list rect once it is open, "focused field" each time the field
// takes the keyboard, and the end-edit, value and trigger events.
#include <string>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/ui/controls/ControlObjects.h"
#include "managed/ui/controls/DefaultControls.h"
#include "managed/ui/controls/Dropdown.h"
#include "managed/ui/controls/InputField.h"
#include "managed/ui/events/EventTrigger.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnProbe
{
// The probes' base class: its WriteLine prints "probe OBJECT: TEXT" for any component.
struct Probe;

namespace
{
constexpr char kControlsProbeImage[] = "QuarnProbe.dll";

namespace UI = QuarnEngine::UI;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

// Binds a method of the target, looked up by name and parameter count, into a delegate of type
// Action. The compiler checks neither the name nor that the method's parameters fit Action, so the
// handler, its name string, the count and the Action type have to be changed together.
template <class Action>
Action* ProbeAction(KavexObject* target, KavexClass* klass, const char* method, int32_t parameters)
{
    return static_cast<Action*>(CorlibDelegateCreate(gKavexClassSlot<Action>, target, QuarnEngine::CoreFindDeclaredMethod(klass, method, parameters)));
}

// The rect's world corners, which an overlay canvas at scale 1 puts at pixels (y up).
std::string PixelRect(QuarnEngine::RectTransform* rect)
{
    // Four elements, one for each corner; indices 0 and 2 are diagonal opposites, so these two
    // alone describe the whole rect.
    auto* corners = static_cast<KavexArrayOf<Vector3>*>(KavexArrayNew(gKavexClassSlot<Vector3>, 4));
    QuarnEngine::Api(rect)->GetWorldCorners(corners);
    const Vector3 low = (*corners)[0], high = (*corners)[2];
    // Prints left, bottom, right, top. The cast drops the fraction, so adding 0.5 first rounds a
    // coordinate of 0 or more to the nearest pixel: 99.6 becomes 100.1 and prints as 100, 99.4
    // becomes 99.9 and prints as 99.
    return std::to_string(int(low.x + 0.5f)) + " " + std::to_string(int(low.y + 0.5f)) + " " + std::to_string(int(high.x + 0.5f)) + " " +
           std::to_string(int(high.y + 0.5f));
}

// The cast is unchecked: the object's transform has to be a RectTransform, as it is for objects
// made as UI controls.
QuarnEngine::RectTransform* RectOf(QuarnEngine::GameObject* gameObject)
{
    return static_cast<QuarnEngine::RectTransform*>(UI::TransformOfGameObject(gameObject));
}

QuarnEngine::GameObject* Place(QuarnEngine::GameObject* control, QuarnEngine::GameObject* canvas, Vector2 position)
{
    // Parenting comes before positioning because an anchored position is measured against the
    // parent's rect.
    UI::DefaultControlFactory::SetParentAndAlign(control, canvas);
    QuarnEngine::Api(RectOf(control))->set_anchoredPosition(position);
    return control;
}
} // namespace

// Where the probe puts its controls, from the canvas's centre in pixels.
constexpr float kFieldX = -300.0f, kDropdownX = 0.0f, kButtonX = 300.0f, kControlsY = 200.0f;

// Start builds the controls and subscribes the handlers, which print as events arrive. Focus and
// the open list are instead polled by Update, with a flag for each so that a state lasting many
// frames prints once. Nothing in this class asks to quit.
struct ControlsProbe : QuarnEngine::KavexBehaviour
{
    UI::Dropdown* m_Dropdown;
    // True while the list now open has had its rects printed; cleared when the list goes, so
    // reopening prints them again.
    bool m_ListPrinted;
    UI::InputField* m_Input;
    // The focus state seen by the last Update, not a record that the line was ever printed: it
    // goes back to false when the field loses the keyboard.
    bool m_FocusPrinted;

    void Start()
    {
        // The probe's own object serves as the parent of all three controls, so the component has
        // to sit on the canvas itself.
        QuarnEngine::GameObject* canvas = UI::GameObjectOfComponent(this);
        const UI::DefaultControlResources none{};
        QuarnEngine::GameObject* field = Place(UI::DefaultControlFactory::CreateInputField(none), canvas, Vector2(kFieldX, kControlsY));
        QuarnEngine::GameObject* dropdown = Place(UI::DefaultControlFactory::CreateDropdown(none), canvas, Vector2(kDropdownX, kControlsY));
        QuarnEngine::GameObject* button = Place(UI::DefaultControlFactory::CreateButton(none), canvas, Vector2(kButtonX, kControlsY));

        auto* input = QuarnEngine::GetComponent<UI::InputField>(field);
        // A reference stored in a field of a managed object goes through the write barrier, so
        // that the garbage collector learns of it.
        KavexGCWriteBarrier(&m_Input, input);
        input->get_onEndEdit()->AddListener(
            ProbeAction<QuarnEngine::Events::QuarnActionOf<KavexString*>>(this, gKavexClassSlot<ControlsProbe>, "OnEndEdit", 1));

        KavexGCWriteBarrier(&m_Dropdown, QuarnEngine::GetComponent<UI::Dropdown>(dropdown));
        // Starting from an empty list makes the indices known: "A" is 0, "B" is 1, "C" is 2.
        m_Dropdown->ClearOptions();
        for (const char* option : {"A", "B", "C"})
            m_Dropdown->get_options()->Add(UI::DropdownOption::New(KavexStringNew(option), nullptr));
        // The options were added straight to the list, so the dropdown is told explicitly to bring
        // its shown value up to date. The listener follows only after this, so nothing done while
        // filling can reach OnValue.
        m_Dropdown->RefreshShownValue();
        m_Dropdown->get_onValueChanged()->AddListener(
            ProbeAction<QuarnEngine::Events::QuarnActionOf<int32_t>>(this, gKavexClassSlot<ControlsProbe>, "OnValue", 1));

        auto* trigger = static_cast<UI::EventTrigger*>(UI::ControlObjects::AddComponent(button, gKavexClassSlot<UI::EventTrigger>));
        // Two separate entries carry the same event id, so a click that reaches both prints two
        // lines.
        for (const char* method : {"OnFirstClick", "OnSecondClick"})
        {
            auto* entry = static_cast<UI::EventTriggerEntry*>(KavexObjectNew(gKavexClassSlot<UI::EventTriggerEntry>));
            // The constructor is called by hand and has to come before the entry's callback is
            // used below.
            entry->ctor();
            entry->eventID = UI::kTriggerPointerClick;
            entry->callback->AddListener(
                ProbeAction<QuarnEngine::Events::QuarnActionOf<UI::BaseEventData*>>(this, gKavexClassSlot<ControlsProbe>, method, 1));
            trigger->get_triggers()->Add(entry);
        }

        UI::Text* text = input->get_textComponent();
        WriteLine(("rect field " + PixelRect(RectOf(field))).c_str());
        WriteLine(("rect text " + PixelRect(RectOf(UI::GameObjectOfComponent(text)))).c_str());
        WriteLine(("rect dropdown " + PixelRect(RectOf(dropdown))).c_str());
        WriteLine(("rect button " + PixelRect(RectOf(button))).c_str());
    }

    // The focus check stands first because the list part below returns early in most states.
    void Update()
    {
        // Once each time the field takes the keyboard, so that a driver can
        // type only when the keys will reach it.
        if (m_Input->get_isFocused() != m_FocusPrinted)
        {
            // The two values are known to differ here, so flipping the flag makes it equal to the
            // current focus.
            m_FocusPrinted = !m_FocusPrinted;
            if (m_FocusPrinted)
                WriteLine("focused field");
        }
        if (!UI::IsPresentObject(m_Dropdown->m_ListInstance))
        {
            m_ListPrinted = false;
            return;
        }
        // Index 1 is read below, so at least two items are needed. With fewer, the flag stays
        // false and the next frame tries again.
        if (m_ListPrinted || m_Dropdown->m_Items->get_Count() < 2)
            return;
        m_ListPrinted = true;
        WriteLine(("rect list " + PixelRect(RectOf(m_Dropdown->m_ListInstance))).c_str());
        auto* second = static_cast<UI::DropdownListItem*>(m_Dropdown->m_Items->get_Item(1));
        WriteLine(("rect item " + PixelRect(second->get_rectTransform())).c_str());
    }

    void OnEndEdit(KavexString* text)
    {
        std::string line = "end-edit ";
        // Each character becomes one char, which suits ASCII input: "abc" prints "end-edit abc",
        // and an empty field prints just the prefix.
        for (int32_t i = 0; i < KavexStringGetLength(text); ++i)
            line += char(KavexStringGetChars(text)[i]);
        WriteLine(line);
    }
    // The value is an index into the options Start added, so choosing "B" prints "value 1".
    void OnValue(int32_t value) { WriteLine(("value " + std::to_string(value)).c_str()); }
    void OnFirstClick(UI::BaseEventData*) { WriteLine("trigger first"); }
    void OnSecondClick(UI::BaseEventData*) { WriteLine("trigger second"); }
    void WriteLine(const std::string& text) { WriteLine(text.c_str()); }
    // String literals and c_str() results pick this overload directly; the std::string one
    // forwards here.
    void WriteLine(const char* text)
    {
        // Built on the first call and reused afterwards. The count of 1 covers the text alone,
        // while the component is passed ahead of it as the instance.
        static const KavexInternalCallSite<void(QuarnEngine::KavexBehaviour*, KavexString*)> site(&gKavexClassSlot<Probe>, "WriteLine", 1);
        site(this, KavexStringNew(text));
    }
};

KX_CLASS(kControlsProbeImage, "QuarnProbe", "ControlsProbe", ControlsProbe, QuarnEngine::KavexBehaviour)
    kx.Field("m_Dropdown", &Self::m_Dropdown, kKavexFieldPrivate);
    kx.Field("m_ListPrinted", &Self::m_ListPrinted, kKavexFieldPrivate);
    kx.Field("m_Input", &Self::m_Input, kKavexFieldPrivate);
    kx.Field("m_FocusPrinted", &Self::m_FocusPrinted, kKavexFieldPrivate);
    // Start looks the four event handlers up by name, so a new handler needs its own line here as
    // well.
    KX_METHOD(Start)
    KX_METHOD(Update)
    KX_METHOD(OnEndEdit)
    KX_METHOD(OnValue)
    KX_METHOD(OnFirstClick)
    KX_METHOD(OnSecondClick)
KX_END()
} // namespace QuarnProbe
