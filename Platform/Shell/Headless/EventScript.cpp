/*
 * Turns script text into a flat list of events and one shared list of their arguments. LoadFile
 * reads a file into memory and hands it to Parse, which cuts it into lines and gives them to
 * Parser::ParseLine one at a time. A line yields at most one event, which refers to its arguments
 * by index and count. The first bad line stops the parse, leaves its message in the caller's
 * buffer and empties both lists.
 */
#include "Platform/Shell/Headless/EventScript.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "Platform/Shell/Headless/ControlScriptVerb.h"
#include "Platform/Shell/Headless/KeyScriptVerb.h"
#include "Platform/Shell/Headless/ScreenScriptVerb.h"
#include "Platform/Shell/Headless/SensorScriptVerb.h"
#include "Platform/Shell/Headless/TouchScriptVerb.h"

namespace
{
// One row of the verb table. Both argument limits are inclusive, and equal limits mean an exact
// count.
struct Verb
{
    // Events keep this pointer as their verb, which works because the table lasts as long as the
    // program.
    const char* name;
    int minimumArguments;
    int maximumArguments;
    // The arguments' own rules: null when they hold, else what is wrong.
    const char* (*checkArguments)(const core::string* arguments, uint32_t count);
    ShellScriptVerb kind;
};

// Every verb the script knows, with how many arguments it takes.
constexpr Verb kVerbs[] = {
#define QUARN_EVENT_SCRIPT_VERB(name, text, minimum, maximum, check) {text, minimum, maximum, check, ShellScriptVerb::name},
#include "Platform/Shell/Headless/EventScriptVerbs.def"
#undef QUARN_EVENT_SCRIPT_VERB
};

// The largest int32_t, the type in which an event stores its frame.
constexpr int32_t kMaxFrame = 2147483647;

// A half-open range inside the script text, with no terminator at `end`, so a position has to be
// tested with AtEnd before it is read.
struct TextCursor
{
    const char* at;
    const char* end;

    bool AtEnd() const { return at == end; }
    void SkipBlanks()
    {
        // A carriage return counts as a blank, which lets files with CRLF line ends parse like the
        // others.
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\r'))
            ++at;
    }
    // The line ends here (its end or a comment).
    bool AtLineEnd() const { return at == end || *at == '#'; }
};

// Holds the file name, the error buffer and the current line number, so that a parsing step can
// report a failure with `return Fail(...)`.
class Parser
{
public:
    Parser(const char* fileName, char* error, size_t errorSize) : m_FileName(fileName), m_Error(error), m_ErrorSize(errorSize) {}

    // The format is argument 2 for the attribute because the hidden `this` is argument 1. The
    // result is false in every case.
    __attribute__((format(printf, 2, 3))) bool Fail(const char* format, ...)
    {
        // A longer message is cut to 255 characters; the file name and line are put in front
        // afterwards and are limited by the caller's buffer.
        char message[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof(message), format, args);
        va_end(args);
        std::snprintf(m_Error, m_ErrorSize, "%s:%d: %s", m_FileName, m_Line, message);
        return false;
    }

    // Parses one line: frame, verb, then arguments. The cursor is a copy, so the caller's position
    // does not move. On failure, arguments already appended stay in the list, and Parse clears
    // them.
    bool ParseLine(TextCursor line, int32_t lineNumber, int32_t& lastFrame, dynamic_array<ShellScriptEvent>& events,
                   dynamic_array<core::string>& arguments)
    {
        m_Line = lineNumber;
        line.SkipBlanks();
        if (line.AtLineEnd())
            return true;

        ShellScriptEvent event;
        event.line = lineNumber;
        if (!ParseFrame(line, event.frame))
            return false;
        // An equal frame is allowed, so several events can share one. DeliverEvents relies on this
        // order, since it walks the list once.
        if (event.frame < lastFrame)
            return Fail("frame %d comes after frame %d", event.frame, lastFrame);
        line.SkipBlanks();

        const char* verbStart = line.at;
        // A '#' ends the verb too, so a comment may follow it without a space.
        while (!line.AtEnd() && *line.at != ' ' && *line.at != '\t' && *line.at != '\r' && *line.at != '#')
            ++line.at;
        const size_t verbLength = static_cast<size_t>(line.at - verbStart);
        if (verbLength == 0)
            return Fail("expected a verb after the frame");
        const Verb* verb = FindVerb(verbStart, verbLength);
        // The script text is not terminated after the verb, hence the explicit length, held to 64
        // characters to leave room in the message.
        if (!verb)
            return Fail("unknown verb '%.*s'", static_cast<int>(verbLength > 64 ? 64 : verbLength), verbStart);
        event.kind = verb->kind;
        event.verb = verb->name;
        // An index rather than a pointer, because the list may move its storage as later lines add
        // to it.
        event.firstArgument = static_cast<uint32_t>(arguments.size());

        // A '#' starts a comment only where an argument would begin; ParseArgument keeps one
        // inside a word, so a#b is a single argument.
        for (line.SkipBlanks(); !line.AtLineEnd(); line.SkipBlanks())
        {
            core::string argument(kMemDefault);
            if (!ParseArgument(line, argument))
                return false;
            arguments.push_back(argument);
            ++event.argumentCount;
        }
        const int count = static_cast<int>(event.argumentCount);
        if (count < verb->minimumArguments || count > verb->maximumArguments)
        {
            // The three messages match the limits: no arguments, an exact count, or a range.
            if (verb->maximumArguments == 0)
                return Fail("%s takes no arguments, not %d", verb->name, count);
            if (verb->minimumArguments == verb->maximumArguments)
                return Fail("%s takes %d argument%s, not %d", verb->name, verb->minimumArguments, verb->minimumArguments == 1 ? "" : "s", count);
            return Fail("%s takes %d to %d arguments, not %d", verb->name, verb->minimumArguments, verb->maximumArguments, count);
        }
        if (verb->checkArguments)
        {
            // The check sees just this event's slice of the shared list, and runs after the count
            // is known to fit.
            if (const char* problem = verb->checkArguments(&arguments[event.firstArgument], event.argumentCount))
                return Fail("%s: %s", verb->name, problem);
        }
        // Moved forward only once the whole line holds.
        lastFrame = event.frame;
        events.push_back(event);
        return true;
    }

private:
    static const Verb* FindVerb(const char* text, size_t length)
    {
        for (const Verb& verb : kVerbs)
        {
            // The lengths are compared first, so neither "clic" nor "clicks" matches "click", and
            // memcmp stays inside both texts.
            if (std::strlen(verb.name) == length && std::memcmp(verb.name, text, length) == 0)
                return &verb;
        }
        return nullptr;
    }

    // Needs a cursor that is not at its end; ParseLine has already returned for empty lines.
    bool ParseFrame(TextCursor& line, int32_t& frame)
    {
        if (*line.at < '0' || *line.at > '9')
            return Fail("expected a frame number");
        int64_t value = 0;
        while (!line.AtEnd() && *line.at >= '0' && *line.at <= '9')
        {
            value = value * 10 + (*line.at++ - '0');
            // Tested after each digit, so the 64-bit value cannot overflow however long the number
            // is: 2147483648 is refused at its tenth digit.
            if (value > kMaxFrame)
                return Fail("the frame number is above %d", kMaxFrame);
        }
        // The number has to be followed by a blank or the line's end: "10x" and "10#" are both
        // refused.
        if (!line.AtEnd() && *line.at != ' ' && *line.at != '\t' && *line.at != '\r')
            return Fail("expected a frame number");
        frame = static_cast<int32_t>(value);
        return true;
    }

    // Reads a bare word up to the next blank, or a quoted string with its quotes and escapes
    // removed. A pair of quotes with nothing between them gives an empty argument.
    bool ParseArgument(TextCursor& line, core::string& out)
    {
        if (*line.at != '"')
        {
            const char* start = line.at;
            while (!line.AtEnd() && *line.at != ' ' && *line.at != '\t' && *line.at != '\r')
            {
                if (*line.at == '"')
                    return Fail("a quote inside a word");
                ++line.at;
            }
            out.assign(start, static_cast<size_t>(line.at - start));
            return true;
        }
        ++line.at;
        while (!line.AtEnd() && *line.at != '"')
        {
            char c = *line.at++;
            if (c == '\\')
            {
                // A backslash as the last character leaves the loop at the line's end and is
                // reported as an unterminated string.
                if (line.AtEnd())
                    break;
                c = *line.at++;
                // The escaped character is appended below without its backslash: "a\"b" becomes
                // a"b.
                if (c != '"' && c != '\\')
                    return Fail("unknown escape '\\%c' in a string", c);
            }
            out += c;
        }
        if (line.AtEnd())
            return Fail("unterminated string");
        ++line.at;
        // Text directly after the closing quote is refused, a comment included: "a"b and "a"# both
        // fail.
        if (!line.AtEnd() && *line.at != ' ' && *line.at != '\t' && *line.at != '\r')
            return Fail("expected a space after the string");
        return true;
    }

    const char* m_FileName;
    char* m_Error;
    size_t m_ErrorSize;
    int32_t m_Line = 0;
};
} // namespace

// `error` must have room for at least one byte, since it is set to an empty text before parsing. A
// null file name is shown as empty.
bool ShellEventScript::Parse(const char* text, size_t length, const char* fileName, char* error, size_t errorSize)
{
    m_Events.clear();
    m_Arguments.clear();
    error[0] = '\0';
    Parser parser(fileName ? fileName : "", error, errorSize);
    // Returns before `text` is used, so an empty script may come with a null pointer; it is valid
    // and has no events.
    if (length == 0)
        return true;
    int32_t lastFrame = 0;
    int32_t lineNumber = 0;
    const char* end = text + length;
    for (const char* start = text;;)
    {
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(end - start)));
        // Lines count from 1. Text that ends in a newline gives one last empty line, which
        // ParseLine skips.
        if (!parser.ParseLine(TextCursor{start, newline ? newline : end}, ++lineNumber, lastFrame, m_Events, m_Arguments))
        {
            // Events from the good lines before the bad one are dropped too, so a script is taken
            // whole or not at all.
            m_Events.clear();
            m_Arguments.clear();
            return false;
        }
        if (!newline)
            return true;
        start = newline + 1;
    }
}

bool ShellEventScript::LoadFile(const char* path, char* error, size_t errorSize)
{
    // Cleared before the file is opened, so that a failed read also leaves the script empty.
    m_Events.clear();
    m_Arguments.clear();
    FILE* file = std::fopen(path, "rb");
    if (!file)
    {
        std::snprintf(error, errorSize, "%s: cannot read the file", path);
        return false;
    }
    dynamic_array<char> text(kMemDefault);
    char buffer[4096];
    size_t read = 0;
    bool tooLarge = false;
    while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        // Tested before the block is added, so the text stays within the limit; a file of exactly
        // 16777216 bytes is still accepted.
        if (text.size() + read > kMaxFileSize)
        {
            tooLarge = true;
            break;
        }
        text.insert(text.end(), buffer, read);
    }
    // Asked before fclose, after which the stream can no longer be queried. fread returns 0 both
    // at the end and on an error.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge || failed)
    {
        // The second format has no use for the size; printf functions ignore surplus arguments.
        std::snprintf(error, errorSize, tooLarge ? "%s: larger than %zu bytes" : "%s: cannot read the file", path, kMaxFileSize);
        return false;
    }
    return Parse(text.data(), text.size(), path, error, errorSize);
}
