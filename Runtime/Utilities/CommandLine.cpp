/*
 * Holds the process's argument vector and the run-mode flags derived from it in one global record.
 * Setup stores the vector, then fills the flags through the same lookup that other code calls, and
 * last applies the stack-trace options. Lookups scan from the front, so the first occurrence of an
 * option wins. Its values are the arguments that follow, up to the next option.
 */
#include "Runtime/Utilities/CommandLine.h"
#include <cstring>
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct CommandLineState
{
    int count = 0;
    const char* const* arguments = nullptr;
    bool batchmode = false;
    bool headless = false;
    bool noGraphics = false;
    bool runTests = false;
    bool automated = false;
};

CommandLineState gCommandLine;

// Skips exactly one dash: "-BatchMode" matches "batchmode", while "--batchmode" does not.
bool IsOptionFor(const char* argument, const char* name)
{
    return argument && argument[0] == '-' && StrICmp(argument + 1, name) == 0;
}

// Index of the first "-name", or -1.
int FindOption(const char* name)
{
    if (!name)
        return -1;
    for (int i = 0; i < gCommandLine.count; ++i)
    {
        if (IsOptionFor(gCommandLine.arguments[i], name))
            return i;
    }
    return -1;
}

bool EndsValues(const char* argument)
{
    if (!argument || argument[0] == '\0')
        return true;
    // "-5" and "-" are values, but "-.5" ends the list because a dot is not a digit.
    return argument[0] == '-' && argument[1] != '\0' && !(argument[1] >= '0' && argument[1] <= '9');
}

// Number of values following the option at `index`.
int CountValuesAfter(int index)
{
    // For "-size 10 -5 -fast", counting from "-size" gives 2: "10" and "-5" are taken and "-fast"
    // stops the loop.
    int count = 0;
    for (int i = index + 1; i < gCommandLine.count && !EndsValues(gCommandLine.arguments[i]); ++i)
        ++count;
    return count;
}

// Looks at the first value alone and compares it case-sensitively, unlike option names. An unknown
// value leaves the current setting as it is.
void ApplyStackTraceLogType()
{
    const int index = FindOption("stackTraceLogType");
    if (index < 0 || CountValuesAfter(index) == 0)
        return;
    const char* value = gCommandLine.arguments[index + 1];
    if (strcmp(value, "None") == 0)
        SetStackTraceModeForAll(kStackTraceNone);
    else if (strcmp(value, "ScriptOnly") == 0)
        SetStackTraceModeForAll(kStackTraceScriptOnly);
    else if (strcmp(value, "Full") == 0)
        SetStackTraceModeForAll(kStackTraceFull);
}

// Accepts several log type names after the option; each one that matches exactly gets full traces,
// and other words are ignored.
void ApplyForceFullStacktrace()
{
    const int index = FindOption("forceFullStacktrace");
    if (index < 0)
        return;
    const int count = CountValuesAfter(index);
    for (int i = index + 1; i <= index + count; ++i)
    {
        for (int type = 0; type < kLogTypeCount; ++type)
        {
            if (strcmp(gCommandLine.arguments[i], GetLogTypeName(type)) == 0)
                SetStackTraceModeOverride(static_cast<LogType>(type), kStackTraceFull);
        }
    }
}
}

void SetupCommandLine(int argumentCount, const char* const* arguments)
{
    // Starting from a fresh record keeps flags of an earlier call from surviving. With a null
    // vector or no arguments count stays 0, so the scans never touch the null pointer.
    gCommandLine = CommandLineState();
    if (argumentCount > 0 && arguments)
    {
        gCommandLine.count = argumentCount;
        gCommandLine.arguments = arguments;
    }
    // The lookups read gCommandLine, so the vector must be stored before this point.
    gCommandLine.batchmode = HasCommandLineArgument("batchmode");
    gCommandLine.headless = HasCommandLineArgument("headless");
    gCommandLine.noGraphics = HasCommandLineArgument("nographics");
    gCommandLine.runTests =
        HasCommandLineArgument("runTests") || HasCommandLineArgument("runEditorTests") || HasCommandLineArgument("runNativeTests");
    gCommandLine.automated = HasCommandLineArgument("automated");
    // The mode for all types is set first, and the overrides for single types follow.
    ApplyStackTraceLogType();
    ApplyForceFullStacktrace();
}

bool HasCommandLineArgument(const char* name) { return FindOption(name) >= 0; }

// Copies the values into strings of their own. For "-a 1 -a 2" the result is just "1", as the
// second "-a" is not searched for.
dynamic_array<core::string> GetValuesForCommandLineArgument(const char* name)
{
    dynamic_array<core::string> values(kMemUtility);
    const int index = FindOption(name);
    if (index < 0)
        return values;
    const int count = CountValuesAfter(index);
    values.reserve(static_cast<uint64_t>(count), true);
    for (int i = index + 1; i <= index + count; ++i)
        values.emplace_back(gCommandLine.arguments[i], kMemUtility);
    return values;
}

// The result points into the stored vector or at a literal, so the caller must not free it. An
// option that is absent and one without a value look the same here.
const char* GetFirstValueForCommandLineArgument(const char* name)
{
    const int index = FindOption(name);
    if (index < 0 || CountValuesAfter(index) == 0)
        return "";
    return gCommandLine.arguments[index + 1];
}

int GetCommandLineArgumentCount() { return gCommandLine.count; }
const char* const* GetCommandLineArguments() { return gCommandLine.arguments; }

bool IsBatchmode() { return gCommandLine.batchmode; }
void SetBatchmode(bool batchmode) { gCommandLine.batchmode = batchmode; }

// Evaluated at each call, so a later SetBatchmode changes the answer too.
bool IsHeadless()
{
    return gCommandLine.headless || (gCommandLine.batchmode && gCommandLine.noGraphics) || HasBootConfigKey("headless");
}

bool IsInteractiveSession() { return !gCommandLine.batchmode && !gCommandLine.automated && !gCommandLine.runTests; }

bool IsGeneratingBindingsOnly() { return false; }
bool IsAudioOutputDisabledByRunMode() { return false; }

void ResetCommandLineForTests() { gCommandLine = CommandLineState(); }
