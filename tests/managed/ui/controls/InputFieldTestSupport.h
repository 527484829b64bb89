#pragma once
// Input fields over a text in the monospace test font (advance 10, line
// height 12), with their value and end-edit events logged as "value TEXT"
// and "end TEXT", key events queued for the field's event pump, and an input
// source whose composition string the test sets.
#include <string>
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "managed/text/TextGenerator.h"
#include "managed/ui/controls/InputField.h"
#include "managed/ui/events/BaseInput.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/managed/ui/controls/ControlTestSupport.h"

namespace UITests
{
// Key codes and modifiers of the key events the tests queue.
namespace InputKeys
{
constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kBackspace = 8;
constexpr int32_t kReturn = 13;
constexpr int32_t kEscape = 27;
constexpr int32_t kKeyC = 99;
constexpr int32_t kRight = 275;
constexpr int32_t kLeft = 276;
constexpr int32_t kHome = 278;
} // namespace InputKeys

// An input source with a fixed composition string.
struct CompositionInput : QuarnEngine::UI::BaseInput
{
    KavexString* m_Composition;

    KavexString* get_compositionString() { return m_Composition; }
};

class InputFieldTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // The key path: this build's platform would edit through the touch keyboard.
        QuarnEngine::UI::InputField::s_TouchKeyboardSupportOverride = 0;
        GetGUIEventManager().Clear();
    }
    void TearDown() override
    {
        GetGUIEventManager().Clear();
        QuarnEngine::UI::InputField::s_TouchKeyboardSupportOverride = -1;
        for (QuarnEngine::UI::InputField* field : m_Fields)
        {
            if (field->m_InputGenerator)
                field->m_InputGenerator->Dispose();
            if (IsPresent(field->m_TextComponent))
            {
                if (field->m_TextComponent->m_TextCache)
                    field->m_TextComponent->m_TextCache->Dispose();
                if (field->m_TextComponent->m_TextCacheForLayout)
                    field->m_TextComponent->m_TextCacheForLayout->Dispose();
            }
        }
        m_Fields.clear();
        ControlTest::TearDown();
    }

    static bool IsPresent(QuarnEngine::Object* object) { return object && object->m_CachedPtr; }

    // An active field of the size with a stretched text child; its events log.
    QuarnEngine::UI::InputField* NewField(float width = 200.0f, float height = 30.0f, const char* name = "Field")
    {
        ::GameObject* object = NewPlacedRect(name, nullptr, Vector2f(width, height));
        ::GameObject* textObject = NewStretchedRect("Text", object);
        AddEngineComponent<QuarnEngine::CanvasRenderer>(*textObject);
        auto* text = AddScript<QuarnEngine::UI::Text>(*textObject, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", "Text");
        text->set_font(reinterpret_cast<QuarnEngine::Font*>(Scripting::ScriptingWrapperFor(MakeFixedTestFont())));
        text->set_fontSize(10); // the font's own size: glyphs advance 10 units
        textObject->Activate();
        auto* field = AddControl<QuarnEngine::UI::InputField>(*object, "InputField");
        field->set_textComponent(text);
        object->Activate();
        LogValues<KavexString*>(field->get_onValueChanged(), "value", "OnString");
        LogValues<KavexString*>(field->get_onEndEdit(), "end", "OnString");
        m_Fields.push_back(field);
        return field;
    }
    // A field focused for editing with the text, the caret at the given place (the end when -1), nothing logged.
    QuarnEngine::UI::InputField* FocusedField(const char* text, int32_t caret = -1, float width = 200.0f)
    {
        QuarnEngine::UI::InputField* field = NewField(width);
        field->SetTextWithoutNotify(KavexStringNew(text));
        Focus(field);
        field->set_caretIndex(caret < 0 ? KavexStringGetLength(field->get_text()) : caret);
        UIEventLog().clear();
        return field;
    }
    static void Focus(QuarnEngine::UI::InputField* field)
    {
        field->ActivateInputField();
        field->UpdateFrame();
    }

    // Queues a key-down event for the field's pump, then runs it.
    void Key(QuarnEngine::UI::InputField* field, int32_t keyCode, char16_t character = 0, int32_t modifiers = 0)
    {
        InputEvent event;
        event.type = InputEvent::kKeyDown;
        event.keyCode = uint16_t(keyCode);
        event.character = character;
        event.modifiers = modifiers;
        GetGUIEventManager().QueueEvent(event);
        field->OnUpdateSelected(m_System->get_baseEventDataCache());
    }
    void Type(QuarnEngine::UI::InputField* field, const char* text)
    {
        for (const char* c = text; *c; ++c)
            Key(field, 0, char16_t(*c));
    }

    // Makes the event system's current module read the composition string from a source of ours.
    void SetComposition(const char* composition)
    {
        if (!m_CompositionInput)
        {
            ::GameObject* object = NewPlacedRect("Input", nullptr, Vector2f(1.0f, 1.0f));
            object->Activate();
            auto* module = AddScript<ScriptedInputModule>(*object, kUITestsImage, "UITests", "ScriptedInputModule");
            m_CompositionInput = AddScript<CompositionInput>(*object, kUITestsImage, "UITests", "CompositionInput");
            module->set_inputOverride(m_CompositionInput);
            KavexGCWriteBarrier(&m_System->m_CurrentInputModule, static_cast<QuarnEngine::UI::BaseInputModule*>(module));
        }
        KavexGCWriteBarrier(&m_CompositionInput->m_Composition, KavexStringNew(composition));
    }

    static std::string Utf8(KavexString* text) { return Scripting::ScriptingStringToCoreString(text).c_str(); }
    static std::string TextOf(QuarnEngine::UI::InputField* field) { return Utf8(field->get_text()); }
    static std::string Shown(QuarnEngine::UI::InputField* field) { return Utf8(field->m_TextComponent->get_text()); }

    std::vector<QuarnEngine::UI::InputField*> m_Fields;
    CompositionInput* m_CompositionInput = nullptr;
};
} // namespace UITests
