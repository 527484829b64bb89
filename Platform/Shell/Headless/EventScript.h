#pragma once
// The event script of a headless run: one event a line,
//     FRAME VERB ARGS...  # comment
// FRAME a whole number, never below the frame before it; VERB one of the
// known verbs; ARGS words or double-quoted strings (with \" and \\). Blank
// lines and comments are skipped. The events of frame n are delivered in
// file order just before the display refresh n (0: before the first).
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// The verbs of EventScriptVerbs.def.
enum class ShellScriptVerb : uint8_t
{
#define QUARN_EVENT_SCRIPT_VERB(name, text, minimum, maximum, check) name,
#include "Platform/Shell/Headless/EventScriptVerbs.def"
#undef QUARN_EVENT_SCRIPT_VERB
};

struct ShellScriptEvent
{
    int32_t frame = 0;
    int32_t line = 0;
    ShellScriptVerb kind = ShellScriptVerb::Quit;
    const char* verb = nullptr; // the verb table's text
    uint32_t firstArgument = 0; // into the script's argument list
    uint32_t argumentCount = 0;
};

class ShellEventScript
{
public:
    // Files larger than this are refused.
    static constexpr size_t kMaxFileSize = 16u << 20;

    // False with "FILE:LINE: message" (or "FILE: message") in `error`; the
    // script is then empty.
    bool LoadFile(const char* path, char* error, size_t errorSize);
    bool Parse(const char* text, size_t length, const char* fileName, char* error, size_t errorSize);

    size_t GetEventCount() const { return m_Events.size(); }
    const ShellScriptEvent& GetEvent(size_t index) const { return m_Events[index]; }
    const core::string& GetArgument(const ShellScriptEvent& event, uint32_t index) const
    {
        return m_Arguments[event.firstArgument + index];
    }
    // The frame of the last event; -1 without events.
    int32_t GetLastFrame() const { return m_Events.empty() ? -1 : m_Events.back().frame; }

private:
    dynamic_array<ShellScriptEvent> m_Events{kMemDefault};
    dynamic_array<core::string> m_Arguments{kMemDefault};
};
