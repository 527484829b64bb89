/*
 * Catches fatal signals and leaves a report on disk, to be loaded and purged later.
 * ConfigureCrashReporter fixes the path; EnableCrashReporter then prepares the signal stack, the
 * unwinder and the image table before it installs HandleCrashSignal. On a crash the handler writes
 * the report, runs the callback, puts the default actions back and raises the signal again. The
 * paths, images and callbacks it needs sit in static storage beforehand, because a signal handler
 * must not allocate or lock. MakeFolders serves both the handler and ordinary code, so it has to
 * keep to the handler's limits.
 */
#include "Platform/CrashReporter/CrashReporter.h"
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>
#include "Platform/CrashReporter/CrashImages.h"
#include "Platform/CrashReporter/CrashRecordWriter.h"
#include "Runtime/Utilities/Format.h"

namespace
{
constexpr int kCaughtSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr size_t kCaughtSignalCount = sizeof(kCaughtSignals) / sizeof(kCaughtSignals[0]);
constexpr size_t kMaxFrames = 128;
constexpr size_t kAlternateStackSize = 64 * 1024;
constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kPrivateFolderMode = 0700;

char gLiveReportPath[PATH_MAX];
char gLiveReportFolder[PATH_MAX];
// What was installed before, index for index with kCaughtSignals; used to undo the installation,
// not during a crash.
struct sigaction gPreviousActions[kCaughtSignalCount];
bool gEnabled = false;
// Raised by the first crash, so one thread alone writes the report and uses the handler's static
// buffer.
std::atomic<bool> gHandling{false};
CrashReporterCallbacks gCallbacks{};
alignas(16) uint8_t gAlternateStack[kAlternateStackSize];

const char* SignalName(int signal)
{
    switch (signal)
    {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        case SIGTRAP: return "SIGTRAP";
        default: return "SIGUNKNOWN";
    }
}

// The first three codes mean the same for each signal, so they are tested before the
// signal-specific ones, whose numbers repeat from signal to signal.
const char* SignalCodeName(int signal, int code)
{
    if (code == SI_USER)
        return "SI_USER";
    if (code == SI_TKILL)
        return "SI_TKILL";
    if (code == SI_KERNEL)
        return "SI_KERNEL";
    switch (signal)
    {
        case SIGSEGV: return code == SEGV_MAPERR ? "SEGV_MAPERR" : code == SEGV_ACCERR ? "SEGV_ACCERR" : "SEGV_OTHER";
        case SIGBUS: return code == BUS_ADRALN ? "BUS_ADRALN" : code == BUS_ADRERR ? "BUS_ADRERR" : "BUS_OTHER";
        case SIGILL: return code == ILL_ILLOPC ? "ILL_ILLOPC" : code == ILL_ILLOPN ? "ILL_ILLOPN" : "ILL_OTHER";
        case SIGFPE: return code == FPE_INTDIV ? "FPE_INTDIV" : code == FPE_FLTDIV ? "FPE_FLTDIV" : "FPE_OTHER";
        case SIGTRAP: return code == TRAP_BRKPT ? "TRAP_BRKPT" : code == TRAP_TRACE ? "TRAP_TRACE" : "TRAP_OTHER";
        default: return "#0";
    }
}

uint64_t InstructionPointer(const void* userContext)
{
    const ucontext_t* context = static_cast<const ucontext_t*>(userContext);
    if (!context)
        return 0;
#if defined(__x86_64__)
    return static_cast<uint64_t>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return context->uc_mcontext.pc;
#else
    return 0;
#endif
}

// The crashing instruction first, then the callers the unwinder finds past
// the handler's own frames and the signal trampoline.
size_t CollectFrames(const void* userContext, uint64_t* frames)
{
    void* raw[kMaxFrames];
    const int count = backtrace(raw, static_cast<int>(kMaxFrames));
    const uint64_t pc = InstructionPointer(userContext);
    // With the crash address at raw[3] of 10, entries 3 to 9 are kept and the handler's own 0 to 2
    // dropped. If it is not found, `first` stays 0 and the whole trace is kept.
    size_t first = 0;
    if (pc)
    {
        for (int i = 0; i < count; ++i)
        {
            if (reinterpret_cast<uint64_t>(raw[i]) == pc)
            {
                first = static_cast<size_t>(i);
                break;
            }
        }
    }
    size_t written = 0;
    // An address the unwinder missed is put in front, so the crashing instruction still leads; a
    // full trace of 128 then loses its last frame.
    if (pc && (first == 0 || reinterpret_cast<uint64_t>(raw[first]) != pc))
        frames[written++] = pc;
    for (size_t i = first; i < static_cast<size_t>(count) && written < kMaxFrames; ++i)
        frames[written++] = reinterpret_cast<uint64_t>(raw[i]);
    return written;
}

// Creates each missing folder of the path, private to the user. Safe inside
// a signal handler. On failure `path` is cut after the folder that failed.
bool MakeFolders(char* path)
{
    const size_t length = strlen(path);
    // Starts at 1 to pass over a leading slash, and includes the final NUL: "/a/b" tries "/a",
    // then "/a/b".
    for (size_t i = 1; i <= length; ++i)
    {
        if (path[i] != '/' && path[i] != '\0')
            continue;
        const char kept = path[i];
        path[i] = '\0';
        struct stat status;
        if (mkdir(path, kPrivateFolderMode) != 0 && (errno != EEXIST || stat(path, &status) != 0 || !S_ISDIR(status.st_mode)))
        {
            // mkdir reports EEXIST for a file in the way; ENOTDIR tells the caller what is really
            // wrong.
            if (errno == EEXIST)
                errno = ENOTDIR;
            return false;
        }
        path[i] = kept;
    }
    return true;
}

void WriteLiveReport(int signal, const siginfo_t* info, const void* userContext)
{
    // The folder is made only when there is a report to keep.
    static char folder[PATH_MAX];
    // MakeFolders edits its argument, so it gets a copy. Its result is not needed here: if the
    // folder is missing, the open below fails.
    memcpy(folder, gLiveReportFolder, sizeof(folder));
    MakeFolders(folder);
    const int fd = open(gLiveReportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFileMode);
    if (fd < 0)
    {
        // Nothing that logs is safe here: one write of a fixed text.
        static constexpr char kOpenFailed[] = "CrashReporter: could not open the live report file\n";
        const ssize_t ignored = write(STDERR_FILENO, kOpenFailed, sizeof(kOpenFailed) - 1);
        (void)ignored;
        return;
    }
    {
        // The inner scope matters: the writer's destructor flushes the last buffered bytes, and
        // that must happen before fsync and close.
        CrashRecordWriter writer(fd);
        const uint64_t address = info ? reinterpret_cast<uint64_t>(info->si_addr) : 0;
        WriteSignalRecord(writer, SignalName(signal), SignalCodeName(signal, info ? info->si_code : 0), address);
        uint64_t frames[kMaxFrames];
        const size_t frameCount = CollectFrames(userContext, frames);
        // Only the thread running this handler is recorded, as number 0.
        WriteThreadRecord(writer, 0, true, frames, frameCount);
        for (size_t i = 0; i < GetCrashImageCount(); ++i)
        {
            const CrashImage* image = GetCrashImage(i);
            WriteImageRecord(writer, image->base, image->size, image->name, image->uuid);
        }
    }
    fsync(fd);
    close(fd);
}

// Uses the default action rather than the saved ones, so no earlier handler runs after the report.
void RestoreDefaultActions()
{
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kCaughtSignals)
        sigaction(signal, &action, nullptr);
}

void HandleCrashSignal(int signal, siginfo_t* info, void* userContext)
{
    // A second crash (another thread, or inside the callback) only dies.
    if (!gHandling.exchange(true))
    {
        WriteLiveReport(signal, info, userContext);
        if (gCallbacks.handleSignal)
            gCallbacks.handleSignal(info, userContext, gCallbacks.context);
    }
    // With the default action back, the signal raised again (or the faulting
    // instruction run again) ends the process once this handler returns.
    RestoreDefaultActions();
    // The signal is blocked while its own handler runs, so this one stays pending until the
    // return.
    raise(signal);
}

bool InstallAlternateStack(core::string& error)
{
    stack_t stack;
    memset(&stack, 0, sizeof(stack));
    // A stack overflow leaves no room for a handler on the normal stack. The kernel keeps this
    // setting per thread, so it covers the thread that makes the call.
    stack.ss_sp = gAlternateStack;
    stack.ss_size = sizeof(gAlternateStack);
    if (sigaltstack(&stack, nullptr) == 0)
        return true;
    error = Format("could not install the signal stack: %s", strerror(errno));
    return false;
}

const char* FolderOf(const char* path, char* out, size_t size)
{
    snprintf(out, size, "%s", path);
    char* slash = strrchr(out, '/');
    if (slash && slash != out)
        *slash = '\0';
    return out;
}
} // namespace

void ConfigureCrashReporter(const char* cachesPath, const char* bundleIdentifier)
{
    char identifier[NAME_MAX + 1];
    snprintf(identifier, sizeof(identifier), "%s", bundleIdentifier && bundleIdentifier[0] ? bundleIdentifier : "unknown");
    // A slash would add a folder level: "a/b" becomes "a_b".
    for (char* c = identifier; *c; ++c)
        *c = *c == '/' ? '_' : *c;
    // A path that does not fit is none: a cut path would write elsewhere.
    const int length = snprintf(gLiveReportPath, sizeof(gLiveReportPath), "%s/CrashReporter/%s/live_report%s",
                                cachesPath ? cachesPath : "", identifier, kCrashReportExtension);
    // snprintf returns the length it wanted, so a value at or above the buffer size means the path
    // was cut. The empty path left here makes EnableCrashReporter refuse.
    if (!cachesPath || !cachesPath[0] || length < 0 || length >= static_cast<int>(sizeof(gLiveReportPath)))
        gLiveReportPath[0] = '\0';
    FolderOf(gLiveReportPath, gLiveReportFolder, sizeof(gLiveReportFolder));
}

const char* GetCrashReporterLiveReportPath()
{
    return gLiveReportPath;
}

bool EnableCrashReporter(core::string& error)
{
    if (gEnabled)
        return true;
    if (!gLiveReportPath[0])
    {
        error = "the crash reporter has no report folder";
        return false;
    }
    if (!InstallAlternateStack(error))
        return false;
    // The first backtrace loads the unwinder; the handler must not load it.
    void* warmUp[1];
    backtrace(warmUp, 1);
    // Captured before the handlers are installed, so an early crash already finds a table.
    RefreshCrashImages();

    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_sigaction = &HandleCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // An empty mask blocks just the signal being handled; a different one can still interrupt the
    // handler, and gHandling then sends it to the default action.
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kCaughtSignalCount; ++i)
    {
        if (sigaction(kCaughtSignals[i], &action, &gPreviousActions[i]) != 0)
        {
            error = Format("could not install the handler of %s: %s", SignalName(kCaughtSignals[i]), strerror(errno));
            // Undoes the handlers already in place: if index 3 fails, 0 to 2 get their earlier
            // actions back.
            for (size_t j = 0; j < i; ++j)
                sigaction(kCaughtSignals[j], &gPreviousActions[j], nullptr);
            return false;
        }
    }
    gEnabled = true;
    return true;
}

bool IsCrashReporterEnabled()
{
    return gEnabled;
}

void DisableCrashReporterForTests()
{
    if (!gEnabled)
        return;
    for (size_t i = 0; i < kCaughtSignalCount; ++i)
        sigaction(kCaughtSignals[i], &gPreviousActions[i], nullptr);
    gEnabled = false;
    // Lowered again, or a crash after the next enabling would write no report.
    gHandling = false;
}

bool HasPendingCrashReport()
{
    struct stat status;
    return gLiveReportPath[0] && stat(gLiveReportPath, &status) == 0 && S_ISREG(status.st_mode);
}

bool LoadPendingCrashReportData(dynamic_array<uint8_t>& data, core::string& error)
{
    return ReadCrashReportFile(gLiveReportPath, data, error);
}

bool ReadCrashReportFile(const char* path, dynamic_array<uint8_t>& data, core::string& error)
{
    data.clear();
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        error = Format("could not open %s: %s", path, strerror(errno));
        return false;
    }
    uint8_t buffer[4096];
    bool read = true;
    for (;;)
    {
        // The qualifier is needed because the local `read` hides the function.
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            error = Format("could not read %s: %s", path, strerror(errno));
            read = false;
        }
        // End of file and errors both leave here, so the descriptor is closed on either path.
        if (got <= 0)
            break;
        data.insert(data.end(), buffer, static_cast<size_t>(got));
    }
    close(fd);
    return read;
}

// Deleting when there is no report counts as a failure, as unlink then sets ENOENT.
bool PurgePendingCrashReport(core::string& error)
{
    if (unlink(gLiveReportPath) == 0)
        return true;
    error = Format("could not delete %s: %s", gLiveReportPath, strerror(errno));
    return false;
}

void SetCrashReporterCallbacks(const CrashReporterCallbacks& callbacks)
{
    // The struct is copied, but whatever `context` refers to must stay valid for as long as a
    // crash can call back.
    gCallbacks = callbacks;
}

bool CreatePrivateFolder(const char* path, core::string& error)
{
    char partial[PATH_MAX];
    const size_t length = strlen(path);
    if (length == 0 || length >= sizeof(partial))
    {
        error = Format("invalid folder path \"%s\"", path);
        return false;
    }
    memcpy(partial, path, length + 1);
    if (!MakeFolders(partial))
    {
        error = Format("could not create %s: %s", partial, strerror(errno));
        return false;
    }
    return true;
}

bool WriteFileAtomically(const char* path, const void* data, size_t size, core::string& error)
{
    // Placed beside the target to be on the same file system, without which rename could not
    // replace it in one step.
    const core::string temporary = Format("%s.XXXXXX", path);
    core::string name(temporary);
    // mkstemp makes the file 0600.
    const int fd = mkstemp(name.data());
    if (fd < 0)
    {
        error = Format("could not create a file beside %s: %s", path, strerror(errno));
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t written = 0;
    while (written < size)
    {
        const ssize_t result = write(fd, bytes + written, size - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        written += static_cast<size_t>(result);
    }
    // Synced before the rename, so the final name does not appear ahead of the data.
    const bool whole = written == size && fsync(fd) == 0;
    // close may change errno, so the write's error is saved; a failed rename sets its own
    // afterwards.
    const int writeError = errno;
    close(fd);
    if (!whole || rename(name.c_str(), path) != 0)
    {
        error = Format("could not write %s: %s", path, strerror(whole ? errno : writeError));
        // The target keeps its earlier contents; only the temporary file goes.
        unlink(name.c_str());
        return false;
    }
    return true;
}
