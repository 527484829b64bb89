// The text editor's key table: the key-down events that edit, as key
// strings, built once on the first key event any editor handles, from the
// bindings every platform has and one platform list chosen by the
// operating-system family. A letter in the comments names a key string that
// the two platform lists share.
#include <cstdio>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreSystemInfo.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/TextEditor.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace QuarnEngine
{
namespace
{
// Turns a key event into a call of one editor method. HandleKeyEvent makes sure the table exists,
// looks the event up by type, modifiers and key code, and hands the number it finds to
// PerformOperation, which dispatches on it. The table, its built flag and the family source are
// shared by all editors. MapKey overwrites a key that is already bound, so the later call wins; a
// custom binding has to be added after InitKeyActions to replace a built-in one.
constexpr int32_t kFamilyWithCommandKeys = 1;

// The key is in the notation that Event::KeyboardEvent parses, prefix characters included. MapAll
// makes the managed strings from these constants when the table is built.
struct KeyBinding
{
    const char* key;
    TextEditOp operation;
};

// None of these strings recurs in a platform list. If one did, the platform's row would win,
// because this list is loaded first.
constexpr KeyBinding kEveryPlatform[] = {
    {"left", kMoveLeft},     {"right", kMoveRight},     {"up", kMoveUp},           {"down", kMoveDown},
    {"#left", kSelectLeft},  {"#right", kSelectRight},  {"#up", kSelectUp},        {"#down", kSelectDown},
    {"delete", kDelete},     {"backspace", kBackspace}, {"#backspace", kBackspace},
};

// One operation may have several keys, such as kMoveGraphicalLineStart on both ^left and %left. A
// key may also differ between the lists: ^a goes to the start of the line here and selects
// everything in the other one.
constexpr KeyBinding kFamilyOne[] = {
    {"^left", kMoveGraphicalLineStart},           // A
    {"^right", kMoveGraphicalLineEnd},            // B
    {"&left", kMoveWordLeft},
    {"&right", kMoveWordRight},
    {"&up", kMoveParagraphBackward},
    {"&down", kMoveParagraphForward},
    {"%left", kMoveGraphicalLineStart},           // C
    {"%right", kMoveGraphicalLineEnd},            // D
    {"%up", kMoveTextStart},                      // E
    {"%down", kMoveTextEnd},                      // F
    {"#home", kSelectTextStart},                  // G
    {"#end", kSelectTextEnd},                     // H
    {"#^left", kExpandSelectGraphicalLineStart},  // I
    {"#^right", kExpandSelectGraphicalLineEnd},   // J
    {"#^up", kSelectParagraphBackward},           // K
    {"#^down", kSelectParagraphForward},          // L
    {"#&left", kSelectWordLeft},
    {"#&right", kSelectWordRight},
    {"#&up", kSelectParagraphBackward},
    {"#&down", kSelectParagraphForward},
    {"#%left", kExpandSelectGraphicalLineStart},
    {"#%right", kExpandSelectGraphicalLineEnd},
    {"#%up", kSelectTextStart},
    {"#%down", kSelectTextEnd},
    {"%a", kSelectAll},
    {"%x", kCut},
    {"%c", kCopy},
    {"%v", kPaste},
    {"^d", kDelete},
    {"^h", kBackspace},
    {"^b", kMoveLeft},
    {"^f", kMoveRight},
    {"^a", kMoveLineStart},                       // M
    {"^e", kMoveLineEnd},
    {"&delete", kDeleteWordForward},
    {"&backspace", kDeleteWordBack},
    {"%backspace", kDeleteLineBack},              // N
};
// Adding or dropping a row means changing this count too, or the build stops.
static_assert(std::size(kFamilyOne) == 37, "the family with command keys has 37 bindings");

// Serves every family value other than kFamilyWithCommandKeys, so an unfamiliar answer still gets
// a full set. Cut, copy and paste have two keys each: ^x and #delete, ^c and ^insert, ^v and
// #insert.
constexpr KeyBinding kOtherFamilies[] = {
    {"home", kMoveGraphicalLineStart},
    {"end", kMoveGraphicalLineEnd},
    {"%left", kMoveWordLeft},                     // C
    {"%right", kMoveWordRight},                   // D
    {"%up", kMoveParagraphBackward},              // E
    {"%down", kMoveParagraphForward},             // F
    {"^left", kMoveToStartOfPreviousRun},         // A
    {"^right", kMoveToStartOfNextRun},            // B
    {"^up", kMoveParagraphBackward},
    {"^down", kMoveParagraphForward},
    {"#^left", kSelectToStartOfPreviousRun},      // I
    {"#^right", kSelectToStartOfNextRun},         // J
    {"#^up", kSelectParagraphBackward},           // K
    {"#^down", kSelectParagraphForward},          // L
    {"#home", kSelectGraphicalLineStart},         // G
    {"#end", kSelectGraphicalLineEnd},            // H
    {"^delete", kDeleteWordForward},
    {"^backspace", kDeleteWordBack},
    {"%backspace", kDeleteLineBack},              // N
    {"^a", kSelectAll},                           // M
    {"^x", kCut},
    {"^c", kCopy},
    {"^v", kPaste},
    {"#delete", kCut},
    {"^insert", kCopy},
    {"#insert", kPaste},
};
static_assert(std::size(kOtherFamilies) == 26, "the other families have 26 bindings");

// A key-down event as the table compares it: CapsLock left out.
struct KeyAction
{
    int32_t type;
    int32_t modifiers;
    int32_t keyCode;
    // What the key leads to, not part of its identity: SameKey leaves it out.
    int32_t operation;
};

// Holds at most one entry for a combination of type, modifiers and key code, since entries are
// appended by MapKey alone, after its search. Their order therefore doesn't affect lookups.
dynamic_array<KeyAction> gKeyActions{kMemDynamicArray};
// Kept apart from the table's size because MapKey can add entries before the built-in ones are
// loaded.
bool gKeyActionsBuilt = false;
// Null leaves the choice to SystemFamily. It is asked while the table is being built, so a changed
// answer has no effect until the table is reset.
TextEditorFamilySource gFamilySource = nullptr;

int32_t SystemFamily()
{
    return SystemInfo::get_operatingSystemFamily();
}

// Stored entries and pressed keys are both made here, so they are masked alike and a binding works
// with CapsLock on or off.
KeyAction ActionOf(Event* event, int32_t operation)
{
    return KeyAction{event->get_type(), event->get_modifiers() & ~kModifierCapsLock, event->get_keyCode(), operation};
}

// Modifiers have to be equal, not merely include the bound ones: a combination without its own row
// doesn't fall back to the row of the plain key.
bool SameKey(const KeyAction& a, const KeyAction& b)
{
    return a.type == b.type && a.modifiers == b.modifiers && a.keyCode == b.keyCode;
}

// A key listed twice ends up with the operation of its last row, because each row goes through
// MapKey.
void MapAll(const KeyBinding* bindings, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        TextEditor::MapKey(KavexStringNew(bindings[i].key), bindings[i].operation);
}
} // namespace

// Clearing also drops bindings that other callers added through MapKey; they have to be added
// again after the next build.
void SetTextEditorFamilySource(TextEditorFamilySource source)
{
    gFamilySource = source;
    gKeyActions.clear();
    gKeyActionsBuilt = false;
}

// A known key keeps its place and gets the new operation, otherwise the entry is appended. The
// linear search is short: the built-in lists give at most 48 entries, 11 common and 37 for the
// family with command keys, or 37 in all for the others.
void TextEditor::MapKey(KavexString* key, int32_t operation)
{
    const KeyAction action = ActionOf(Event::KeyboardEvent(key), operation);
    for (KeyAction& existing : gKeyActions)
    {
        if (SameKey(existing, action))
        {
            existing.operation = operation;
            return;
        }
    }
    gKeyActions.push_back(action);
}

// Runs on every handled event, so a finished table has to return at once.
void TextEditor::InitKeyActions()
{
    if (gKeyActionsBuilt)
        return;
    gKeyActionsBuilt = true;
    MapAll(kEveryPlatform, std::size(kEveryPlatform));
    const int32_t family = gFamilySource ? gFamilySource() : SystemFamily();
    if (family == kFamilyWithCommandKeys)
        MapAll(kFamilyOne, std::size(kFamilyOne));
    else
        MapAll(kOtherFamilies, std::size(kOtherFamilies));
}

// The answer means that a binding matched, not that the text changed: PerformOperation's result is
// dropped, and backspace at the start of the text still gives true.
bool TextEditor::HandleKeyEvent(Event* event)
{
    InitKeyActions();
    const int32_t modifiers = event->get_modifiers();
    // The event itself goes without CapsLock while the operation runs. The full modifiers are put
    // back before returning, on both the matched and the unmatched path.
    event->set_modifiers(modifiers & ~kModifierCapsLock);
    // The 0 is a filler that the comparison doesn't read.
    const KeyAction pressed = ActionOf(event, 0);
    bool matched = false;
    if (event->get_isKey())
    {
        for (const KeyAction& action : gKeyActions)
        {
            if (SameKey(action, pressed))
            {
                matched = true;
                PerformOperation(action.operation);
                // Keys are unique in the table, so no later entry could match. Leaving here also
                // means the loop doesn't continue over the table after the operation has run.
                break;
            }
        }
    }
    event->set_modifiers(modifiers);
    return matched;
}

// Moves, selections and copying answer false because they leave the text alone; deletes, cut and
// paste pass on their own result.
bool TextEditor::PerformOperation(int32_t operation)
{
    // Raised ahead of the switch, so even a copy or a delete that finds nothing brings the cursor
    // back into view at the next scroll update.
    m_RevealCursor = true;
    switch (operation)
    {
    case kMoveLeft: MoveLeft(); return false;
    case kMoveRight: MoveRight(); return false;
    case kMoveUp: MoveUp(); return false;
    case kMoveDown: MoveDown(); return false;
    case kMoveLineStart: MoveLineStart(); return false;
    case kMoveLineEnd: MoveLineEnd(); return false;
    case kMoveTextStart: MoveTextStart(); return false;
    case kMoveTextEnd: MoveTextEnd(); return false;
    case kMoveGraphicalLineStart: MoveGraphicalLineStart(); return false;
    case kMoveGraphicalLineEnd: MoveGraphicalLineEnd(); return false;
    case kMoveWordLeft: MoveWordLeft(); return false;
    case kMoveWordRight: MoveWordRight(); return false;
    case kMoveParagraphForward: MoveParagraphForward(); return false;
    case kMoveParagraphBackward: MoveParagraphBackward(); return false;
    case kMoveToStartOfNextRun: MoveToStartOfNextRun(); return false;
    case kMoveToStartOfPreviousRun: MoveToStartOfPreviousRun(); return false;
    case kSelectLeft: SelectLeft(); return false;
    case kSelectRight: SelectRight(); return false;
    case kSelectUp: SelectUp(); return false;
    case kSelectDown: SelectDown(); return false;
    case kSelectTextStart: SelectTextStart(); return false;
    case kSelectTextEnd: SelectTextEnd(); return false;
    case kExpandSelectGraphicalLineStart: ExpandSelectGraphicalLineStart(); return false;
    case kExpandSelectGraphicalLineEnd: ExpandSelectGraphicalLineEnd(); return false;
    case kSelectGraphicalLineStart: SelectGraphicalLineStart(); return false;
    case kSelectGraphicalLineEnd: SelectGraphicalLineEnd(); return false;
    case kSelectWordLeft: SelectWordLeft(); return false;
    case kSelectWordRight: SelectWordRight(); return false;
    case kSelectToStartOfPreviousRun: SelectToStartOfPreviousRun(); return false;
    case kSelectToStartOfNextRun: SelectToStartOfNextRun(); return false;
    case kSelectParagraphBackward: SelectParagraphBackward(); return false;
    case kSelectParagraphForward: SelectParagraphForward(); return false;
    case kDelete: return Delete();
    case kBackspace: return Backspace();
    case kDeleteWordBack: return DeleteWordBack();
    case kDeleteWordForward: return DeleteWordForward();
    case kDeleteLineBack: return DeleteLineBack();
    case kCut: return Cut();
    case kCopy: Copy(); return false;
    case kPaste: return Paste();
    case kSelectAll: SelectAll(); return false;
    case kSelectNone: SelectNone(); return false;
    // Catches numbers outside the enumeration, including its gaps at 8, 9, 24 and 25.
    default:
    {
        // The longest message, with an 11-character negative number, takes 45 bytes including the
        // terminator.
        char message[96];
        snprintf(message, sizeof(message), "The text editor has no operation %d", operation);
        DebugLog(KavexStringNew(message));
        return false;
    }
    }
}
} // namespace QuarnEngine
