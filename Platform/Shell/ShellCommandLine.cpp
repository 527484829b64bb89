/*
 * Turns the program's argument words into a ShellOptions and finds the Data folder to play.
 * Parsing is one pass from left to right: the option loop stops at the first word without a dash
 * that is not an option's value, that word becomes DATA, and the rest are collected for the
 * engine. Failures go through Error, so parsing ends at the first bad word with one message.
 * Strings are kept as pointers, so the argument strings must outlive the options.
 * ResolveShellDataFolder is a separate step that takes the parsed DATA, or null.
 */
#include "Platform/Shell/ShellCommandLine.h"
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kUsage =
    "usage: quarn-player [-h] [-v] [--window] [--frames N] [--fixed-dt S] [--seed S] [--input FILE] [--screenshot-at N PATH]... "
    "[--library DIR] [--audio-out PATH] [--ca-bundle FILE] [DATA [ENGINE-ARG...]]\n";

constexpr const char* kOptions =
    "  -h, --help              prints this and exits\n"
    "  -v, --verbose           also prints the engine's start-up lines and diagnostics (the data archive, the graphics device\n"
    "                          and driver, the GL context and its extensions, unload times), the application's lifecycle\n"
    "                          lines and the source file and line of each message\n"
    "  --window                plays in a window until it is closed (else headless, on a virtual clock)\n"
    "  --frames N              runs N frames (default: the event script's last frame + 1, else 300)\n"
    "  --fixed-dt S            advances the virtual clock by S seconds per frame (default 1/30)\n"
    "  --seed S                seeds the engine's random state\n"
    "  --input FILE            plays the event script FILE\n"
    "  --screenshot-at N PATH  writes the picture of frame N as an opaque PNG at PATH (may be repeated)\n"
    "  --library DIR           keeps the library folder (documents, preferences, caches) in DIR\n"
    "  --audio-out PATH        writes the headless mix to PATH as a 32-bit float WAV file\n"
    "  --ca-bundle FILE        verifies HTTPS servers against the root certificates (PEM) in FILE (default: the system's)\n"
    "  DATA                    the Data folder or the folder holding it (default: Data beside the executable)\n"
    "  ENGINE-ARG...           everything after DATA goes to the engine\n";

// Returns false in every case, so a caller can write the message and fail in one statement. The
// attribute lets the compiler check the arguments against the format; a message longer than the
// buffer is cut.
__attribute__((format(printf, 3, 4))) bool Error(char* error, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(error, size, format, args);
    va_end(args);
    return false;
}

// A whole decimal number within [minimum, maximum], nothing else.
bool ParseWhole(const char* text, long long minimum, long long maximum, long long& out)
{
    // strtoll itself would skip leading blanks and take a sign, so " 5", "+5" and "-1" are turned
    // away here, as is an empty text.
    if (!text || text[0] < '0' || text[0] > '9')
        return false;
    // strtoll sets errno on overflow but does not clear it, so a value left by an earlier call
    // would look like a failure.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // With "12x" the conversion stops at the x, so *end is not the terminator and the text is
    // refused.
    if (errno != 0 || *end != '\0' || value < minimum || value > maximum)
        return false;
    out = value;
    return true;
}

// Takes the forms strtod takes, such as "0.02" or "1e-2", but refuses trailing text, zero,
// negative values, infinity and NaN. `out` is written only on success.
bool ParsePositiveSeconds(const char* text, double& out)
{
    if (!text || !text[0])
        return false;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value <= 0.0)
        return false;
    out = value;
    return true;
}

// stat follows symbolic links, so a link to a folder counts as one; a path that does not exist is
// simply not a folder.
bool IsFolder(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

const char* GetShellUsage()
{
    return kUsage;
}

const char* GetShellOptionsHelp()
{
    return kOptions;
}

bool ParseShellCommandLine(int argumentCount, const char* const* arguments, ShellOptions& out, char* error, size_t errorSize)
{
    error[0] = '\0';
    if (argumentCount < 1 || !arguments)
        return Error(error, errorSize, "no program path");
    // Every field is set again, so an `out` used for an earlier parse carries nothing over. After
    // a failure it holds what was read up to the bad word.
    out.help = false;
    out.verbose = false;
    out.window = false;
    out.frames = 0;
    out.fixedDeltaTime = kShellDefaultFrameTime;
    out.hasSeed = false;
    out.seed = 0;
    out.inputPath = nullptr;
    out.screenshots.clear();
    out.libraryPath = nullptr;
    out.audioOutPath = nullptr;
    out.caBundlePath = nullptr;
    out.data = nullptr;
    out.engineArguments.clear();
    // The program path takes the first place, as in a usual argument array, so the engine's own
    // arguments start at index 1.
    out.engineArguments.push_back(arguments[0]);
    int i = 1;
    for (; i < argumentCount; ++i)
    {
        const char* option = arguments[i];
        if (std::strcmp(option, "-h") == 0 || std::strcmp(option, "--help") == 0)
        {
            out.help = true;
            continue;
        }
        if (std::strcmp(option, "-v") == 0 || std::strcmp(option, "--verbose") == 0)
        {
            out.verbose = true;
            continue;
        }
        // Before DATA every word with a dash is one of the shell's options;
        // the engine's own arguments come after DATA.
        if (option[0] != '-')
            break;
        // A single dash followed by anything but h or v ends here, and so does "-" alone; short
        // options cannot be joined as "-hv".
        if (std::strncmp(option, "--", 2) != 0)
            return Error(error, errorSize, "unknown option %s", option);
        const char* value = i + 1 < argumentCount ? arguments[i + 1] : nullptr;
        long long whole = 0;
        // Handled before the check for a value because it takes none, so it may be the last word.
        if (std::strcmp(option, "--window") == 0)
        {
            out.window = true;
            continue;
        }
        // The name is checked before the value, so a misspelt last option is reported as unknown
        // and not as lacking a value. The final else below relies on this list: only
        // --screenshot-at can reach it. A new option with a value needs an entry here and a branch
        // below.
        if (std::strcmp(option, "--frames") != 0 && std::strcmp(option, "--fixed-dt") != 0 && std::strcmp(option, "--seed") != 0 &&
            std::strcmp(option, "--input") != 0 && std::strcmp(option, "--screenshot-at") != 0 && std::strcmp(option, "--library") != 0 &&
            std::strcmp(option, "--audio-out") != 0 && std::strcmp(option, "--ca-bundle") != 0)
            return Error(error, errorSize, "unknown option %s", option);
        if (!value)
            return Error(error, errorSize, "%s needs a value", option);
        // Steps onto the value, whatever it looks like: a word after --input that starts with a
        // dash is still the file's name.
        ++i;
        if (std::strcmp(option, "--frames") == 0)
        {
            // Zero is refused because 0 in `frames` means that the option was not given.
            if (!ParseWhole(value, 1, INT32_MAX, whole))
                return Error(error, errorSize, "--frames: '%s' is not a frame count from 1 to %d", value, INT32_MAX);
            out.frames = static_cast<int32_t>(whole);
        }
        else if (std::strcmp(option, "--fixed-dt") == 0)
        {
            if (!ParsePositiveSeconds(value, out.fixedDeltaTime))
                return Error(error, errorSize, "--fixed-dt: '%s' is not a positive number of seconds", value);
        }
        else if (std::strcmp(option, "--seed") == 0)
        {
            if (!ParseWhole(value, 0, UINT32_MAX, whole))
                return Error(error, errorSize, "--seed: '%s' is not a whole number from 0 to %u", value, UINT32_MAX);
            // Zero is a valid seed, so a flag and not the value tells whether one was given.
            out.hasSeed = true;
            out.seed = static_cast<uint32_t>(whole);
        }
        else if (std::strcmp(option, "--input") == 0)
        {
            if (access(value, R_OK) != 0 || IsFolder(value))
                return Error(error, errorSize, "--input: cannot read '%s'", value);
            out.inputPath = value;
        }
        else if (std::strcmp(option, "--library") == 0)
        {
            // A path that does not exist yet is accepted; only an empty one, or an existing one
            // that is not a folder, is refused.
            struct stat info;
            if (!value[0] || (stat(value, &info) == 0 && !S_ISDIR(info.st_mode)))
                return Error(error, errorSize, "--library: '%s' is not a folder", value);
            out.libraryPath = value;
        }
        else if (std::strcmp(option, "--ca-bundle") == 0)
        {
            if (access(value, R_OK) != 0 || IsFolder(value))
                return Error(error, errorSize, "--ca-bundle: cannot read '%s'", value);
            out.caBundlePath = value;
        }
        else if (std::strcmp(option, "--audio-out") == 0)
        {
            if (!value[0])
                return Error(error, errorSize, "--audio-out needs a file path");
            out.audioOutPath = value;
        }
        else
        {
            // This option takes two words. For "--screenshot-at 10 a.png", i is now at "10" and
            // the path is the word after it; the second ++i below steps over the path so the loop
            // does not take it for DATA.
            const char* path = i + 1 < argumentCount ? arguments[i + 1] : nullptr;
            if (!ParseWhole(value, 0, INT32_MAX, whole))
                return Error(error, errorSize, "--screenshot-at: '%s' is not a frame number", value);
            if (!path || !path[0])
                return Error(error, errorSize, "--screenshot-at %s needs a file path", value);
            ++i;
            out.screenshots.push_back(ShellScreenshotRequest{static_cast<int32_t>(whole), path});
        }
    }
    // A window plays its sound; only the headless mix goes to a file.
    if (out.window && out.audioOutPath)
        return Error(error, errorSize, "--audio-out writes the headless mix and cannot be used with --window");
    // For "player --frames 5 Game -x" the loop stops with i at "Game": that becomes DATA, and
    // engineArguments ends as "player", "-x". Words after DATA are passed on unchecked, even those
    // spelled like shell options.
    if (i < argumentCount)
        out.data = arguments[i++];
    for (; i < argumentCount; ++i)
        out.engineArguments.push_back(arguments[i]);
    return true;
}

bool ResolveShellDataFolder(const char* data, char* out, size_t outSize, char* error, size_t errorSize)
{
    // The extra 8 bytes leave room for "/Data" and the terminator after a path of full length.
    char candidate[PATH_MAX + 8];
    if (data)
    {
        // snprintf answers the length it needed, so a result not below the buffer's size means the
        // text was cut. In that case, or when there is no Data folder inside, DATA itself becomes
        // the candidate.
        if (std::snprintf(candidate, sizeof(candidate), "%s/Data", data) >= static_cast<int>(sizeof(candidate)) || !IsFolder(candidate))
            std::snprintf(candidate, sizeof(candidate), "%s", data);
    }
    else
    {
        char executable[PATH_MAX];
        // readlink writes no terminator, so one byte is held back for the one added below.
        const ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
        if (length <= 0)
            return Error(error, errorSize, "cannot find the executable's folder");
        executable[length] = '\0';
        // Cuts the executable's name at the last slash: "/opt/game/player" becomes "/opt/game",
        // and the candidate "/opt/game/Data".
        if (char* slash = std::strrchr(executable, '/'))
            *slash = '\0';
        std::snprintf(candidate, sizeof(candidate), "%s/Data", executable);
    }
    char absolute[PATH_MAX];
    // Both forms of candidate are checked here; realpath then makes the path absolute and resolves
    // its links. The message shows at most 1024 characters of the path.
    if (!IsFolder(candidate) || !realpath(candidate, absolute))
        return Error(error, errorSize, "no Data folder at '%.*s'", 1024, candidate);
    if (std::snprintf(out, outSize, "%s", absolute) >= static_cast<int>(outSize))
        return Error(error, errorSize, "the Data folder's path is too long");
    return true;
}
