#pragma once
// The built player run as a child process by the player tests: its standard
// output and standard error captured in files, its exit status kept.
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct PlayerChildRun
{
    // -1 when the program did not start or did not exit normally.
    int status = -1;
    // The signal that ended the program, 0 when it exited.
    int signal = 0;
    std::string output;
    std::string errors;
};

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Starts the program with its standard output and error going to the files
// and the environment envp (this process's when null); the child's id, or 0
// when it could not start. The caller waits for it.
inline pid_t StartPlayerChild(const std::string& program, const std::vector<std::string>& arguments, const std::string& outputPath,
                              const std::string& errorsPath, char* const* envp = nullptr)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp ? envp : environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Standard error goes to errorsPath, or beside the output when it is empty
// (so that a run ending on a signal can say why); the child gets envp, or
// this process's environment when it is null.
inline PlayerChildRun SpawnPlayerChild(const std::string& program, const std::vector<std::string>& arguments, const std::string& outputPath,
                                       const std::string& errorsPath = std::string(), char* const* envp = nullptr)
{
    const std::string errorsFile = errorsPath.empty() ? outputPath + ".errors" : errorsPath;
    PlayerChildRun run;
    const pid_t pid = StartPlayerChild(program, arguments, outputPath, errorsFile, envp);
    if (pid == 0)
        return run;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid)
    {
        if (WIFEXITED(status))
            run.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            run.signal = WTERMSIG(status);
    }
    run.output = ReadWholeFile(outputPath);
    run.errors = ReadWholeFile(errorsFile);
    return run;
}

// How a run ended, for a failure message: its exit status, or the signal
// that ended it with the last of its standard error.
inline std::string DescribePlayerEnd(const PlayerChildRun& run)
{
    if (run.signal == 0)
        return "status " + std::to_string(run.status);
    const size_t kTail = 4000;
    const std::string tail = run.errors.size() > kTail ? run.errors.substr(run.errors.size() - kTail) : run.errors;
    return "signal " + std::to_string(run.signal) + ", standard error ending:\n" + tail;
}

// SpawnPlayerChild with this process's environment but one variable
// ("NAME=value") set.
inline PlayerChildRun SpawnPlayerChildWithVariable(const std::string& program, const std::vector<std::string>& arguments,
                                                   const std::string& outputPath, const std::string& variable,
                                                   const std::string& errorsPath = std::string())
{
    const std::string name = variable.substr(0, variable.find('=') + 1);
    std::vector<std::string> variables = {variable};
    for (char** at = environ; *at; ++at)
        if (std::string(*at).rfind(name, 0) != 0)
            variables.push_back(*at);
    std::vector<char*> envp;
    for (std::string& text : variables)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    return SpawnPlayerChild(program, arguments, outputPath, errorsPath, envp.data());
}

// SpawnPlayerChild with the library folder dataHome/quarn3d (--library, so
// that it is kept, and XDG_DATA_HOME for a run in a window): the run keeps
// its preferences in a folder of its own, and a later run reads them.
inline PlayerChildRun SpawnPlayerChildWithDataHome(const std::string& program, const std::vector<std::string>& givenArguments,
                                                   const std::string& outputPath, const std::string& dataHome,
                                                   const std::string& errorsPath = std::string())
{
    std::vector<std::string> arguments = {"--library", dataHome + "/quarn3d"};
    arguments.insert(arguments.end(), givenArguments.begin(), givenArguments.end());
    return SpawnPlayerChildWithVariable(program, arguments, outputPath, "XDG_DATA_HOME=" + dataHome, errorsPath);
}

inline bool OutputEndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
