#pragma once
// What the player prints, as the tests that look for error entries in it
// read it.
#include <sstream>
#include <string>
#include <vector>

// Without the driver's extension list the OpenGL ES device prints at
// start-up (between its "GLES:" line and its creation line): names such as
// GL_EXT_texture_mirror_clamp_to_edge and GL_KHR_no_error are no errors.
inline std::string WithoutDriverExtensionList(std::string text)
{
    const size_t summary = text.find("\nGLES:");
    const size_t listStart = summary == std::string::npos ? summary : text.find('\n', summary + 1);
    const size_t listEnd = listStart == std::string::npos ? listStart : text.find("OPENGL LOG: Creating", listStart);
    if (listEnd != std::string::npos)
        text.erase(listStart, listEnd - listStart);
    return text;
}

// What a probe object printed after the word, one entry a line, in order:
// its lines are "probe OBJECT: WORD TEXT".
inline std::vector<std::string> ProbeLines(const std::string& output, const std::string& object, const std::string& word)
{
    std::vector<std::string> texts;
    const std::string prefix = "probe " + object + ": " + word + " ";
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t at = line.find(prefix);
        if (at != std::string::npos)
            texts.push_back(line.substr(at + prefix.size()));
    }
    return texts;
}
