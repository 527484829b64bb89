#pragma once
// Compiles and links the GLSL programs the builder writes, through the
// OpenGL ES device's own program path on a surfaceless context of the
// software rasteriser, and turns what the linked program reflects into the
// parameter lists stored with it: the player's device reflects the same.
// Without an OpenGL ES driver nothing is checked and the lists stay empty.
#include <string>

struct SerializedSubProgram;
class GfxDeviceGLES;
struct ShellGLContext;


class GlslProgramCheck
{
public:
    // Opens the context and a device on it; prints one line when there is no driver.
    GlslProgramCheck();
    ~GlslProgramCheck();
    GlslProgramCheck(const GlslProgramCheck&) = delete;
    GlslProgramCheck& operator=(const GlslProgramCheck&) = delete;

    bool IsAvailable() const { return m_Device != nullptr; }
    // Whether the player's device runs variants of the requirements (the
    // others it drops before making their programs): only those are checked.
    bool Runs(int32_t requirements) const;
    // True, with the reflected lists in `into`, when the text links; false
    // with what the compiler and linker said. True without a driver.
    bool Check(const std::string& text, const char* shaderName, SerializedSubProgram& into, std::string& error);

private:
    ShellGLContext* m_Context = nullptr;
    GfxDeviceGLES* m_Device = nullptr;
    // What the device changes in the process, given back when it goes.
    struct SavedState;
    SavedState* m_Saved = nullptr;
};
