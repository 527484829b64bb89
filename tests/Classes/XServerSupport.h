#pragma once
// An X server without a screen for the window tests: Xvfb started on a
// display it picks itself (it names the display once it accepts clients),
// and stopped with the object.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// The program's path on PATH; empty when it is not there.
inline std::string FindOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();)
    {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

class TestXServer
{
public:
    TestXServer() = default;
    ~TestXServer() { Stop(); }
    TestXServer(const TestXServer&) = delete;
    TestXServer& operator=(const TestXServer&) = delete;

    // Starts Xvfb on a free display; false with the reason when it cannot.
    bool Start(const std::string& xvfb, std::string& reason)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
        {
            reason = "no pipe";
            return false;
        }
        const std::string displayFd = std::to_string(pipeEnds[1]);
        std::vector<std::string> arguments = {xvfb, "-displayfd", displayFd, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&m_Server, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (spawned != 0)
        {
            close(pipeEnds[0]);
            m_Server = 0;
            reason = "Xvfb did not start: " + std::string(std::strerror(spawned));
            return false;
        }
        // Xvfb writes the display's number once it accepts clients.
        std::string number;
        pollfd ready = {pipeEnds[0], POLLIN, 0};
        while (poll(&ready, 1, 20000) > 0)
        {
            char buffer[16];
            const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
            if (got <= 0)
                break;
            number.append(buffer, static_cast<size_t>(got));
            if (number.find('\n') != std::string::npos)
                break;
        }
        close(pipeEnds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
            number.pop_back();
        if (number.empty())
        {
            reason = "Xvfb named no display";
            return false;
        }
        m_Display = ":" + number;
        return true;
    }

    void Stop()
    {
        if (m_Server <= 0)
            return;
        kill(m_Server, SIGTERM);
        int status = 0;
        waitpid(m_Server, &status, 0);
        m_Server = 0;
    }

    // ":N" once started.
    const std::string& Display() const { return m_Display; }

private:
    std::string m_Display;
    pid_t m_Server = 0;
};
