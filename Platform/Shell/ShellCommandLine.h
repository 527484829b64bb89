#pragma once
// The player's command line:
//   quarn-player [-h] [-v] [--window] [--frames N] [--fixed-dt S] [--seed S] [--input FILE]
//                [--screenshot-at N PATH]... [--library DIR] [--audio-out PATH] [--ca-bundle FILE]
//                [DATA [ENGINE-ARG...]]
// Shell options come first: before DATA every argument that starts with '-'
// is one, and one the shell does not know is refused. The first argument that
// does not start with '-' is DATA, and everything after DATA is the engine's.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct ShellScreenshotRequest
{
    int32_t frame;
    const char* path;
};

// The virtual clock's step per headless frame unless --fixed-dt says otherwise.
constexpr double kShellDefaultFrameTime = 1.0 / 30.0;

struct ShellOptions
{
    // -h or --help: the usage and the options are printed, nothing is run.
    bool help = false;
    // -v or --verbose: the engine's diagnostic lines are printed too.
    bool verbose = false;
    bool window = false;
    int32_t frames = 0; // 0: not given
    double fixedDeltaTime = kShellDefaultFrameTime;
    bool hasSeed = false;
    uint32_t seed = 0;
    const char* inputPath = nullptr;
    dynamic_array<ShellScreenshotRequest> screenshots{kMemDefault};
    // The library folder to use and keep; null: the run's default.
    const char* libraryPath = nullptr;
    // Headless only: the mix is written there as a 32-bit float WAV file; null: not written.
    const char* audioOutPath = nullptr;
    // The root certificates (PEM) that verify HTTPS servers; null: the system's bundle.
    const char* caBundlePath = nullptr;
    // DATA as given; null when absent.
    const char* data = nullptr;
    // The program path, then the engine arguments; points into argv.
    dynamic_array<const char*> engineArguments{kMemDefault};
};

constexpr int kShellUsageExitCode = 2;

// False with a one-line message in `error` when an option is unknown or a
// value is missing or malformed.
bool ParseShellCommandLine(int argumentCount, const char* const* arguments, ShellOptions& out, char* error, size_t errorSize);
const char* GetShellUsage();
// One line for each option, as --help prints them after the usage.
const char* GetShellOptionsHelp();

// The Data folder that DATA names: DATA/Data when that is a folder, else DATA
// itself when it is a folder; without DATA, "Data" beside the executable.
// False with a message when there is no such folder; the result is absolute.
bool ResolveShellDataFolder(const char* data, char* out, size_t outSize, char* error, size_t errorSize);
