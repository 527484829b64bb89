// The networking panels' controls: the immediate-mode GUI's, or a test's recorder.
#include "managed/networking/NetworkGUIControls.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/imgui/GUI.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::Rect;

namespace
{
// Routes the networking panels' labels, boxes, buttons and text fields through one replaceable
// table of functions, which starts out as the immediate-mode GUI's. The label, box and button
// wrappers convert UTF-8 text to a managed string before the call, while the text field passes
// managed strings both ways.
const NetworkGUIControls kImmediateControls = {
    [](Rect position, KavexString* text) { QuarnEngine::GUI::Label(position, text); },
    [](Rect position, KavexString* text) { QuarnEngine::GUI::Box(position, text); },
    [](Rect position, KavexString* text) { return QuarnEngine::GUI::Button(position, text); },
    [](Rect position, KavexString* text) { return QuarnEngine::GUI::TextField(position, text); },
};
const NetworkGUIControls* gControls = &kImmediateControls;
} // namespace

void QuarnEngine::Networking::NetworkSetGUIControlsForTests(const NetworkGUIControls* controls)
{
    // The pointer is kept, not a copy of the table, so a test's table must outlive its use here or
    // be replaced by passing null.
    gControls = controls ? controls : &kImmediateControls;
}

void QuarnEngine::Networking::NetworkLabel(Rect position, const std::string& text)
{
    gControls->label(position, CorlibStringFromUTF8(text));
}

void QuarnEngine::Networking::NetworkBox(Rect position, const std::string& text)
{
    gControls->box(position, CorlibStringFromUTF8(text));
}

bool QuarnEngine::Networking::NetworkButton(Rect position, const std::string& text)
{
    return gControls->button(position, CorlibStringFromUTF8(text));
}

KavexString* QuarnEngine::Networking::NetworkTextField(Rect position, KavexString* text)
{
    return gControls->textField(position, text);
}
