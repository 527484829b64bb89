#pragma once
// The legacy input state (manager slot 1): the project's axes, the state of
// every key, mouse button and joystick button, the emulated mouse, the
// joystick axis values, this frame's typed text, the IME composition and the
// quit request. The platform layer writes into it, the player loop advances
// it (axes early in the frame, clean-up at the end), scripts read it.
#include <bitset>
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"

class InputManager : public GlobalGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 13;
    static constexpr int32_t kJoystickCount = 17;
    static constexpr int32_t kJoystickAxisCount = 28;
    using KeySet = std::bitset<kKeyCodeCount>;

    InputManager(MemLabelId label, ObjectCreationMode mode);
    ~InputManager() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    // Clears the runtime input state.
    void CheckConsistency() override;
    // Back to the default axes with an empty composition string.
    void Reset() override;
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

    // Set while an immediate-mode GUI text field holds the keyboard focus.
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool active) { m_TextFieldInput = active; }

    // Axes.
    const dynamic_array<InputAxis>& GetAxes() const { return m_Axes; }
    dynamic_array<InputAxis>& GetAxesForEditing() { return m_Axes; }
    // Empties the axis list and appends the 18 default axes.
    void MakeDefaultAxes();
    // The three user-interface axes ("Submit", "Submit", "Cancel").
    void AddDefaultUIAxes();
    // Advances every axis by the frame's delta time (the time manager's, 0 without one).
    void UpdateAxes();
    void UpdateAxes(float deltaTime);
    // Over the axes of that name: the value (GetAxis) or the raw value of key
    // axes and the value of the others (GetAxisRaw), the one of largest
    // magnitude (a later axis wins only when strictly larger); 0 when none.
    float GetAxis(const char* name) const;
    float GetAxisRaw(const char* name) const;
    // Whether any key axis of that name has a key held / down / up this frame.
    bool GetButton(const char* name) const;
    bool GetButtonDown(const char* name) const;
    bool GetButtonUp(const char* name) const;
    bool HasAxis(const char* name) const;

    // Keys: code 0 to 669. The buttons of "any joystick" (codes 330 to 349)
    // set this way are the platform's share of them (see SetAnyJoystickButton).
    void SetKeyState(int32_t code, bool down);
    bool GetKey(int32_t code) const { return m_HeldKeys.test(code); }
    bool GetKeyDown(int32_t code) const { return m_DownKeys.test(code); }
    bool GetKeyUp(int32_t code) const { return m_UpKeys.test(code); }
    bool IsAnyKeyHeld() const { return m_HeldKeys.any(); }
    bool IsAnyKeyDown() const { return m_DownKeys.any(); }

    // Joystick axis values: entry 0 is all joysticks merged; out-of-range
    // indexes are ignored (set) or read as 0 (get).
    void SetJoystickAxis(int32_t joystick, int32_t axis, float value);
    float GetJoystickAxis(int32_t joystick, int32_t axis) const;
    // Merges every joystick into entry 0 and re-evaluates the joystick axes,
    // so values written outside the player loop reach the axes at once.
    void ProcessJoystickAxes();

    // Joysticks known by name (input devices other than the game
    // controllers): the index of the name (added when missing), numbered
    // after the controllers; -1 for a null name. A name stays known after
    // its device leaves, so a device that returns keeps its number.
    static int32_t GetJoystickIndex(const char* name);
    static void SetJoystickConnected(const char* name, bool connected);

    // The buttons of "any joystick" are fed by several sources, each saying
    // which it holds; a button is held while any source holds it, so one
    // source's release does not end another's press.
    enum AnyJoystickSource : uint8_t
    {
        kAnyJoystickFromKeys = 0, // SetKeyState: the platform's game controllers
        kAnyJoystickFromXRDevices = 1,
        kAnyJoystickSourceCount
    };
    void SetAnyJoystickButton(AnyJoystickSource source, int32_t button, bool down);
    // Whether that source holds the any-joystick button.
    bool IsAnyJoystickButtonHeldBy(AnyJoystickSource source, int32_t button) const
    {
        return button >= 0 && button < kJoystickButtonsPerJoystick && source < kAnyJoystickSourceCount &&
               (m_AnyJoystickHolders[button] & (1u << source)) != 0;
    }

    // The emulated mouse: position in pixels with the origin at the bottom
    // left; the deltas of this frame.
    Vector2f GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(Vector2f position) { m_MousePosition = position; }
    Vector2f GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(Vector2f delta) { m_MouseDelta = delta; }
    Vector2f GetScrollDelta() const { return m_ScrollDelta; }
    void SetScrollDelta(Vector2f delta) { m_ScrollDelta = delta; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

    // Text typed this frame and the IME composition.
    const core::string& GetInputString() const { return m_InputString; }
    void AppendInputString(const char* text) { m_InputString.append(text); }
    const core::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const char* text) { m_CompositionString = text; }
    Vector2f GetCompositionCursorPosition() const { return m_CompositionCursorPosition; }
    void SetCompositionCursorPosition(Vector2f position) { m_CompositionCursorPosition = position; }
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }

    // End of frame: clears the down and up sets, the deltas and the typed
    // text; held keys, the mouse position and the axis values stay.
    void EndFrame();
    // Clears every axis value, the three key sets, the joystick values and the deltas.
    void ResetInput();

    // How often the loop ran each step (the player's loop tests count them).
    uint32_t GetAxisUpdateCount() const { return m_AxisUpdates; }
    uint32_t GetEndFrameCount() const { return m_EndFrames; }
    uint32_t GetResetCount() const { return m_Resets; }

private:
    void UpdateKeyAxis(InputAxis& axis, float deltaTime) const;
    void UpdateJoystickAxis(InputAxis& axis) const;
    void MergeJoysticks();
    void EvaluateAxis(InputAxis& axis, float deltaTime) const;
    void ApplyKeyState(int32_t code, bool down);
    bool IsKeyPressed(int32_t code) const { return m_HeldKeys.test(code) || m_DownKeys.test(code); }

    dynamic_array<InputAxis> m_Axes{kMemInput};
    KeySet m_HeldKeys;
    KeySet m_DownKeys;
    KeySet m_UpKeys;
    Vector2f m_MouseDelta{0.0f, 0.0f};
    Vector2f m_ScrollDelta{0.0f, 0.0f};
    Vector2f m_MousePosition{0.0f, 0.0f};
    float m_Joysticks[kJoystickCount][kJoystickAxisCount] = {};
    // Per "any joystick" button, one bit per source holding it.
    uint8_t m_AnyJoystickHolders[kJoystickButtonsPerJoystick] = {};
    core::string m_InputString{kMemInput};
    core::string m_CompositionString{kMemInput};
    Vector2f m_CompositionCursorPosition{0.0f, 0.0f};
    bool m_TextFieldInput = false;
    int32_t m_IMECompositionMode = 0;
    bool m_ShouldQuit = false;
    bool m_ShouldStop = false;
    int32_t m_ExitCode = 0;
    bool m_SimulateMouseWithTouches = true;
    uint32_t m_AxisUpdates = 0;
    uint32_t m_EndFrames = 0;
    uint32_t m_Resets = 0;
};

// The manager in slot 1; null before the global managers are loaded.
InputManager* GetInputManagerPtr();
InputManager& GetInputManager();
// Sets both quit flags and the exit code (nothing without a manager).
void QuitApplication(int32_t exitCode);
