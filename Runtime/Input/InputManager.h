#pragma once
// The input manager (manager slot 1) as far as the player drives it: the two
// quit-request flags with the exit code that scripts or the player set, the
// on-screen keyboard's text-field flag, and a count of the frame steps the
// loop has run. Axes, keys and buttons come with the input system.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"

class InputManager : public GlobalGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 13;

    InputManager(MemLabelId label, ObjectCreationMode mode);
    ~InputManager() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    DECLARE_OBJECT_TRANSFER();

    // Quit: the process ends after the frame; stop: the frames end.
    bool ShouldQuit() const { return m_ShouldQuit; }
    bool ShouldStop() const { return m_ShouldStop; }
    int32_t GetExitCode() const { return m_ExitCode; }
    void SetShouldQuit(bool quit) { m_ShouldQuit = quit; }
    void SetShouldStop(bool stop) { m_ShouldStop = stop; }
    void SetExitCode(int32_t code) { m_ExitCode = code; }
    // Both flags with the exit code: what a quit request sets.
    void RequestQuit(int32_t exitCode);
    void ClearQuitRequest();

    // Set while an on-screen keyboard's text field takes the keys.
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool active) { m_TextFieldInput = active; }

    // The frame steps (counted until the axes exist).
    void UpdateAxes() { ++m_AxisUpdates; }
    void EndFrame() { ++m_EndFrames; }
    void ResetInput() { ++m_Resets; }
    uint32_t GetAxisUpdateCount() const { return m_AxisUpdates; }
    uint32_t GetEndFrameCount() const { return m_EndFrames; }
    uint32_t GetResetCount() const { return m_Resets; }

private:
    bool m_ShouldQuit = false;
    bool m_ShouldStop = false;
    int32_t m_ExitCode = 0;
    bool m_TextFieldInput = false;
    uint32_t m_AxisUpdates = 0;
    uint32_t m_EndFrames = 0;
    uint32_t m_Resets = 0;
};

// The manager in slot 1; null before the global managers are loaded.
InputManager* GetInputManagerPtr();
