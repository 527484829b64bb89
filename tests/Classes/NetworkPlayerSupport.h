#pragma once
// What the networking player tests share: built players run as child
// processes on 127.0.0.1 with a probe file in their library folder, waits on
// their output and their exits (those still running at the deadline are
// killed), the ports they bound, and reading GUI rows in a screenshot.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "tests/Classes/ContentScenePixelSupport.h"

// A GUI control's rect, in GUI pixels from the top left.
struct GUIRow
{
    int x, y;
    int width = 200, height = 20;
};

using RGB = std::array<int, 3>;

// The commonest colour inside a row's rect, its one-pixel frame left out.
inline RGB CommonestColor(const PNGPicture& picture, const GUIRow& row)
{
    std::map<RGB, int> counts;
    for (int y = row.y + 1; y < row.y + row.height - 1; ++y)
        for (int x = row.x + 1; x < row.x + row.width - 1; ++x)
        {
            const uint8_t* pixel = picture.Pixel(uint32_t(x), uint32_t(y));
            ++counts[RGB{pixel[0], pixel[1], pixel[2]}];
        }
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
}

// The light pixels of a row's rect: a label's letters on a darker ground.
inline size_t BrightPixels(const PNGPicture& picture, const GUIRow& row)
{
    size_t count = 0;
    for (int y = row.y; y < row.y + row.height; ++y)
        for (int x = row.x; x < row.x + row.width; ++x)
        {
            const uint8_t* pixel = picture.Pixel(uint32_t(x), uint32_t(y));
            count += pixel[0] > 150 && pixel[1] > 150 && pixel[2] > 150;
        }
    return count;
}

inline bool IsColor(const uint8_t* pixel, int r, int g, int b, int tolerance = 2)
{
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance && std::abs(pixel[2] - b) <= tolerance;
}

class NetworkPlayerProcessTest : public ContentScenePixelTest
{
protected:
    // Starts the player on `data` with `probeText` as the probe's file in its
    // persistent data folder; `name` prefixes its library folder and its
    // output file. The child's id, 0 when it did not start.
    pid_t StartProbePlayer(const std::string& name, const std::string& data, const std::string& probeFile, const std::string& probeText,
                           const std::vector<std::string>& options)
    {
        namespace fs = std::filesystem;
        const fs::path libraryFolder = fs::path(m_Root) / (name + "library");
        fs::create_directories(libraryFolder / "Documents");
        std::ofstream(libraryFolder / "Documents" / probeFile) << probeText << "\n";
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"--library", libraryFolder.string(), data});
        return StartPlayerChild(m_Player, arguments, Output(name), Output(name) + ".errors");
    }
    // Waits until the output of `name` holds `text`; false when its player
    // exited first or the deadline passed.
    bool AwaitOutput(const std::string& name, const std::string& text, pid_t child, std::chrono::steady_clock::time_point deadline)
    {
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (ReadWholeFile(Output(name)).find(text) != std::string::npos)
                return true;
            if (Exited(child))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // The port a player bound and printed after `prefix` (its probes listen
    // on port 0, so no other process can take the port first); 0 when its
    // player exited first or the deadline passed.
    uint16_t AwaitPort(const std::string& name, const std::string& prefix, pid_t child, std::chrono::steady_clock::time_point deadline)
    {
        int port = 0;
        auto printed = [&] {
            const std::string output = ReadWholeFile(Output(name));
            const size_t at = output.find(prefix);
            if (at == std::string::npos)
                return false;
            const size_t end = output.find('\n', at);
            if (end == std::string::npos)
                return false;
            port = std::atoi(output.c_str() + at + prefix.size());
            return true;
        };
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (printed())
                return port > 0 && port < 65536 ? uint16_t(port) : 0;
            if (Exited(child))
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 0;
    }
    // Waits for the players until the deadline and kills those still
    // running; true when every one started and exited with 0.
    bool AwaitCleanExits(const std::vector<pid_t>& children, std::chrono::steady_clock::time_point deadline)
    {
        auto allExited = [&] { return std::all_of(children.begin(), children.end(), [&](pid_t child) { return child == 0 || Exited(child); }); };
        while (!allExited() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        bool clean = true;
        for (pid_t child : children)
        {
            if (child != 0 && !Exited(child))
            {
                kill(child, SIGKILL);
                waitpid(child, &m_Exits[child], 0);
            }
            clean = clean && child != 0 && WIFEXITED(m_Exits[child]) && WEXITSTATUS(m_Exits[child]) == 0;
        }
        return clean;
    }
    bool Exited(pid_t child)
    {
        if (m_Exits.count(child))
            return true;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) != child)
            return false;
        m_Exits[child] = status;
        return true;
    }
    // The outputs and errors of the named players, for failure messages.
    std::string Outputs(const std::vector<std::string>& names) const
    {
        std::string text;
        for (const std::string& name : names)
            text += name + "\n" + ReadWholeFile(Output(name)) + ReadWholeFile(Output(name) + ".errors") + "\n";
        return text;
    }
    // Frames are no bound for players whose probes quit when done or after 20 s.
    const std::vector<std::string> kUnboundFrames = {"--frames", "1000000"};
    std::map<pid_t, int> m_Exits;

    std::string Shot() const { return m_Root + "/frame.png"; }
    std::string Output(const std::string& name = "") const { return m_Root + "/" + name + "stdout"; }
};
