/*
 * Checks and plays the event script's key and kbd verbs. Each verb has a check, which returns null
 * or an error text, and a run function that reads the same arguments and relies on the check
 * having passed. Key events go to the hardware key calls by name, while typed text goes to the
 * text control that is first responder.
 */
#include "Platform/Shell/Headless/KeyScriptVerb.h"
#include <cstring>
#include "Platform/Shell/Headless/EventScript.h"
#include "Platform/Shell/ShellKeyCommand.h"
#include "Platform/Shell/ShellTextInput.h"

namespace
{
bool Is(const core::string& word, const char* text)
{
    return std::strcmp(word.c_str(), text) == 0;
}
} // namespace

const char* CheckKeyScriptArguments(const core::string* arguments, uint32_t count)
{
    if (count != 2 || !(Is(arguments[0], "down") || Is(arguments[0], "up")))
        return "expected down or up, then a key name";
    ShellHardwareKey key;
    if (!ShellHardwareKeyFromName(arguments[1].c_str(), key))
        return "unknown key name (letters are lower case: hold \"left shift\" for capitals)";
    return nullptr;
}

const char* CheckKeyboardScriptArguments(const core::string* arguments, uint32_t count)
{
    // TEXT itself is not looked at, so an empty one passes too.
    if (count == 2 && Is(arguments[0], "type"))
        return nullptr;
    if (count == 1 && (Is(arguments[0], "done") || Is(arguments[0], "cancel")))
        return nullptr;
    return "expected type TEXT, done or cancel";
}

void RunKeyScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event)
{
    ShellHardwareKey key;
    // The result is not tested because the check has already found this name; without that, key
    // would hold no value.
    ShellHardwareKeyFromName(script.GetArgument(event, 1).c_str(), key);
    if (Is(script.GetArgument(event, 0), "down"))
        ShellHardwareKeyDown(key);
    else
        ShellHardwareKeyUp(key);
}

bool RunKeyboardScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event)
{
    const core::string& action = script.GetArgument(event, 0);
    if (Is(action, "type"))
    {
        ShellTextControl* control = ShellGetFirstResponderTextControl();
        if (!control)
            return false;
        control->TypeText(ShellTextFromUTF8(script.GetArgument(event, 1).c_str()));
        return true;
    }
    // After a passed check the only word left besides type and done is cancel.
    return ShellTapKeyboardBarItem(Is(action, "done") ? ShellBarItemKind::kDone : ShellBarItemKind::kCancel);
}
