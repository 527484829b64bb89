/*
 * Turns raw key, mouse and joystick state into named axis values and answers queries by axis name.
 * Setters record the state, UpdateAxes merges the joysticks and evaluates the axes, and EndFrame
 * drops what belongs to one frame, so it has to run after the axes were updated and read. Several
 * axes may share a name; value queries pick the strongest, and button queries accept a match on
 * any key axis. The axis list comes from the default tables or from serialized data.
 */
#include "Runtime/Input/InputManager.h"
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Input/InputDevices.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gInputManagerType;

constexpr int32_t kInputManagerVersion = 2;

struct DefaultAxisRow
{
    const char* name;
    int32_t type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int32_t axis;
};

// Rows may repeat a name: a key row and a joystick row for "Horizontal" act as one axis, since
// lookups go over every match. A sensitivity and gravity of 1000 make a key act as a switch: at
// 0.016 s a frame the step is 16, which is clamped to 1.
constexpr DefaultAxisRow kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 3.0f, 0.001f, 3.0f, true, false, 0},
    {"Vertical", 0, "up", "down", "w", "s", 3.0f, 0.001f, 3.0f, true, false, 0},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire3", 0, "left shift", "", "mouse 2", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Jump", 0, "space", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Mouse X", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 0},
    {"Mouse Y", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 1},
    {"Mouse ScrollWheel", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 2},
    {"Horizontal", 2, "", "", "", "", 0.0f, 0.19f, 1.0f, false, false, 0},
    {"Vertical", 2, "", "", "", "", 0.0f, 0.19f, 1.0f, false, true, 1},
    {"Fire1", 0, "joystick button 0", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire2", 0, "joystick button 1", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire3", 0, "joystick button 2", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Jump", 0, "joystick button 3", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
};

constexpr DefaultAxisRow kDefaultUIAxes[] = {
    {"Submit", 0, "return", "", "joystick button 0", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Submit", 0, "enter", "", "space", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Cancel", 0, "escape", "", "joystick button 1", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
};

void AppendAxes(dynamic_array<InputAxis>& axes, const DefaultAxisRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const DefaultAxisRow& row = rows[i];
        // The reference is used only within this pass, because the next append may move the
        // array's elements. The joystick number keeps its default of 0, the merged entry, so
        // joystick rows respond to every joystick.
        InputAxis& axis = axes.emplace_back(row.name);
        axis.type = row.type;
        axis.positiveKey = KeyCodeFromName(row.positive);
        axis.negativeKey = KeyCodeFromName(row.negative);
        axis.altPositiveKey = KeyCodeFromName(row.altPositive);
        axis.altNegativeKey = KeyCodeFromName(row.altNegative);
        axis.gravity = row.gravity;
        axis.dead = row.dead;
        axis.sensitivity = row.sensitivity;
        axis.snap = row.snap;
        axis.invert = row.invert;
        axis.axis = row.axis;
    }
}

// The hash rejects most other names cheaply; the text comparison settles collisions.
bool IsAxisNamed(const InputAxis& axis, const char* name, uint32_t hash)
{
    return axis.nameHash == hash && strcmp(axis.m_Name.c_str(), name) == 0;
}

void InitializeInputManagerClass()
{
    // The default axes look their keys up by name, so the map has to be filled before a manager is
    // constructed.
    InitKeyNameMap();
}
} // namespace

InputManager::InputManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    MakeDefaultAxes();
}

InputManager::~InputManager() = default;

QUARN_IMPLEMENT_CLASS(InputManager, GlobalGameManager, kPersistentTypeID, .isSealed = true,
                      .initializeClass = &InitializeInputManagerClass)

void InputManager::CheckConsistency()
{
    ResetInput();
}

void InputManager::Reset()
{
    GlobalGameManager::Reset();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

void InputManager::RequestQuit(int32_t exitCode)
{
    m_ShouldQuit = true;
    m_ShouldStop = true;
    m_ExitCode = exitCode;
}

void InputManager::ClearQuitRequest()
{
    m_ShouldQuit = false;
    m_ShouldStop = false;
    m_ExitCode = 0;
}

void InputManager::MakeDefaultAxes()
{
    m_Axes.clear();
    AppendAxes(m_Axes, kDefaultAxes, std::size(kDefaultAxes));
    AddDefaultUIAxes();
}

void InputManager::AddDefaultUIAxes()
{
    AppendAxes(m_Axes, kDefaultUIAxes, std::size(kDefaultUIAxes));
}

void InputManager::SetKeyState(int32_t code, bool down)
{
    if (code < 0 || code >= kKeyCodeCount)
        return;
    // Any-joystick buttons go through the holder bits, so a release here cannot end a press from
    // another source. Code 332 becomes button 2.
    if (code >= kJoystickButtonKeyBase && code < kJoystickButtonKeyBase + kJoystickButtonsPerJoystick)
    {
        SetAnyJoystickButton(kAnyJoystickFromKeys, code - kJoystickButtonKeyBase, down);
        return;
    }
    ApplyKeyState(code, down);
}

// Combines the sources into one key state. If both hold a button its bits are 3; when the key
// source lets go they become 2 and the button stays held, and when the other lets go they become 0
// and the release is recorded.
void InputManager::SetAnyJoystickButton(AnyJoystickSource source, int32_t button, bool down)
{
    if (button < 0 || button >= kJoystickButtonsPerJoystick || source >= kAnyJoystickSourceCount)
        return;
    const uint8_t bit = uint8_t(1u << source);
    uint8_t& holders = m_AnyJoystickHolders[button];
    holders = down ? uint8_t(holders | bit) : uint8_t(holders & ~bit);
    ApplyKeyState(kJoystickButtonKeyBase + button, holders != 0);
}

// Records down and up only when the held state changes, so a repeated press gives no second down.
// A press and release within one frame leaves both the down and up bits set while the key is no
// longer held.
void InputManager::ApplyKeyState(int32_t code, bool down)
{
    if (down)
    {
        if (!m_HeldKeys.test(code))
            m_DownKeys.set(code);
        m_HeldKeys.set(code);
    }
    else
    {
        if (m_HeldKeys.test(code))
            m_UpKeys.set(code);
        m_HeldKeys.reset(code);
    }
}

void InputManager::SetJoystickAxis(int32_t joystick, int32_t axis, float value)
{
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_Joysticks[joystick][axis] = value;
}

float InputManager::GetJoystickAxis(int32_t joystick, int32_t axis) const
{
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_Joysticks[joystick][axis];
}

// Rebuilds entry 0 from joysticks 1 to 16, so a value written directly to entry 0 lasts only until
// the next merge. For each axis the largest magnitude wins with its sign kept: 0.5 and -0.8 give
// -0.8. On a tie the lower joystick number wins.
void InputManager::MergeJoysticks()
{
    float* merged = m_Joysticks[0];
    for (int32_t a = 0; a < kJoystickAxisCount; ++a)
        merged[a] = 0.0f;
    for (int32_t j = 1; j < kJoystickCount; ++j)
        for (int32_t a = 0; a < kJoystickAxisCount; ++a)
            if (std::fabs(m_Joysticks[j][a]) > std::fabs(merged[a]))
                merged[a] = m_Joysticks[j][a];
}

void InputManager::ProcessJoystickAxes()
{
    MergeJoysticks();
    for (InputAxis& axis : m_Axes)
        if (axis.type == kInputAxisJoystick)
            EvaluateAxis(axis, 0.0f);
}

int32_t InputManager::GetJoystickIndex(const char* name)
{
    return RegisterInputDeviceName(name);
}

void InputManager::SetJoystickConnected(const char* name, bool connected)
{
    SetInputDeviceConnected(name, connected);
}

void InputManager::UpdateKeyAxis(InputAxis& axis, float dt) const
{
    // Counting the down set as well lets a key tapped and released within one frame still move the
    // axis.
    const bool pos = IsKeyPressed(axis.positiveKey) || IsKeyPressed(axis.altPositiveKey);
    const bool neg = IsKeyPressed(axis.negativeKey) || IsKeyPressed(axis.altNegativeKey);
    axis.rawValue = 0.0f;
    // Opposite keys cancel: the raw value is 0 and the smoothed value stays where it is.
    if (pos && neg)
        return;
    if (pos)
    {
        // Snapping spends this update on going to 0; the ramp towards the pressed side starts with
        // the next one.
        if (axis.snap && axis.value < 0.0f)
            axis.value = 0.0f;
        else
        {
            // While the value is still on the opposite side, gravity speeds up the return. With
            // both rates 3, a delta of 0.1 and no snap, -0.8 goes to -0.5 and then to -0.2 in one
            // update.
            axis.value += dt * axis.sensitivity;
            if (axis.value < 0.0f)
                axis.value += dt * axis.gravity;
        }
        axis.value = std::fmin(axis.value, 1.0f);
        axis.rawValue = 1.0f;
    }
    else if (neg)
    {
        if (axis.snap && axis.value > 0.0f)
            axis.value = 0.0f;
        else
        {
            axis.value -= dt * axis.sensitivity;
            if (axis.value > 0.0f)
                axis.value -= dt * axis.gravity;
        }
        axis.value = std::fmax(axis.value, -1.0f);
        axis.rawValue = -1.0f;
    }
    else if (axis.gravity != 0.0f)
    {
        const float step = dt * axis.gravity;
        if (axis.value > 0.0f)
            axis.value = std::fmax(axis.value - step, 0.0f);
        else if (axis.value < 0.0f)
            axis.value = std::fmin(axis.value + step, 0.0f);
    }
}

// Scales the reading, clamps it to -1 to 1 and removes the dead zone. The raw value is stored
// before scaling.
void InputManager::UpdateJoystickAxis(InputAxis& axis) const
{
    const float v = GetJoystickAxis(axis.joyNum, axis.axis);
    axis.rawValue = v;
    const float s = v * axis.sensitivity;
    if (s > 1.0f)
        axis.value = 1.0f;
    else if (s < -1.0f)
        axis.value = -1.0f;
    else if (-axis.dead < s && s < axis.dead)
        axis.value = 0.0f;
    else
        axis.value = std::copysign((std::fabs(s) - axis.dead) / (1.0f - axis.dead), s);
}

void InputManager::UpdateAxes()
{
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the delta is 0, so key axes do not ramp, though their raw values
    // still follow the keys.
    UpdateAxes(time ? time->GetDeltaTime() : 0.0f);
}

void InputManager::UpdateAxes(float deltaTime)
{
    ++m_AxisUpdates;
    // Has to come before the loop, as axes with joystick number 0 read the merged entry.
    MergeJoysticks();
    for (InputAxis& axis : m_Axes)
        EvaluateAxis(axis, deltaTime);
}

void InputManager::EvaluateAxis(InputAxis& axis, float deltaTime) const
{
    // The stored value is already inverted, and key axes build on the previous value, so the
    // inversion is undone first and applied again at the end. A stored -0.5 becomes 0.5, ramps to
    // 0.6 and is stored as -0.6.
    if (axis.invert)
        axis.value = -axis.value;
    switch (axis.type)
    {
        case kInputAxisKeys:
            UpdateKeyAxis(axis, deltaTime);
            break;
        case kInputAxisMouseMovement:
            // Index 3 is horizontal scroll; 2 and every other index fall through to vertical
            // scroll. The deltas already cover one frame, so neither the delta time nor the dead
            // zone is applied.
            axis.rawValue = axis.axis == 0 ? m_MouseDelta.x
                          : axis.axis == 1 ? m_MouseDelta.y
                          : axis.axis == 3 ? m_ScrollDelta.x
                                           : m_ScrollDelta.y;
            axis.value = axis.sensitivity * axis.rawValue;
            break;
        case kInputAxisJoystick:
            UpdateJoystickAxis(axis);
            break;
        default:
            break;
    }
    if (axis.invert)
    {
        axis.value = -axis.value;
        axis.rawValue = -axis.rawValue;
    }
}

float InputManager::GetAxis(const char* name) const
{
    const uint32_t hash = HashAxisName(name);
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
        if (IsAxisNamed(axis, name, hash) && std::fabs(axis.value) > std::fabs(result))
            result = axis.value;
    return result;
}

float InputManager::GetAxisRaw(const char* name) const
{
    const uint32_t hash = HashAxisName(name);
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (!IsAxisNamed(axis, name, hash))
            continue;
        // Raw skips only the smoothing of key axes; mouse and joystick axes still return values
        // with sensitivity, and for joysticks the dead zone, applied.
        const float value = axis.type == kInputAxisKeys ? axis.rawValue : axis.value;
        if (std::fabs(value) > std::fabs(result))
            result = value;
    }
    return result;
}

namespace
{
// Shared search behind the three button queries, which differ only in the key set they test.
// Negative keys count too, so "Horizontal" reports a button for "left" as well as "right".
// std::bitset::test throws on a code outside the set, so an axis's key codes must stay in range.
template <class Test>
bool AnyAxisKey(const dynamic_array<InputAxis>& axes, const char* name, Test test)
{
    const uint32_t hash = HashAxisName(name);
    for (const InputAxis& axis : axes)
        if (axis.type == kInputAxisKeys && IsAxisNamed(axis, name, hash) &&
            (test(axis.positiveKey) || test(axis.negativeKey) || test(axis.altPositiveKey) || test(axis.altNegativeKey)))
            return true;
    return false;
}
} // namespace

// Tests the held set alone, so a key pressed and released within one frame shows up in
// GetButtonDown and GetButtonUp but not here.
bool InputManager::GetButton(const char* name) const
{
    return AnyAxisKey(m_Axes, name, [this](int32_t code) { return m_HeldKeys.test(code); });
}

bool InputManager::GetButtonDown(const char* name) const
{
    return AnyAxisKey(m_Axes, name, [this](int32_t code) { return m_DownKeys.test(code); });
}

bool InputManager::GetButtonUp(const char* name) const
{
    return AnyAxisKey(m_Axes, name, [this](int32_t code) { return m_UpKeys.test(code); });
}

bool InputManager::HasAxis(const char* name) const
{
    const uint32_t hash = HashAxisName(name);
    for (const InputAxis& axis : m_Axes)
        if (IsAxisNamed(axis, name, hash))
            return true;
    return false;
}

void InputManager::EndFrame()
{
    ++m_EndFrames;
    // If the down bits stayed, GetButtonDown would keep reporting the press and a released key
    // would go on driving its axis.
    m_DownKeys.reset();
    m_UpKeys.reset();
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_ScrollDelta = Vector2f(0.0f, 0.0f);
    m_InputString.clear();
}

void InputManager::ResetInput()
{
    ++m_Resets;
    for (InputAxis& axis : m_Axes)
    {
        axis.value = 0.0f;
        axis.rawValue = 0.0f;
    }
    // Held keys are dropped without setting an up bit, and a later release of such a key records
    // none either.
    m_HeldKeys.reset();
    m_DownKeys.reset();
    m_UpKeys.reset();
    // Must be cleared along with the held keys: a leftover bit would keep a button held after the
    // only source that pressed it again had let go.
    for (uint8_t& holders : m_AnyJoystickHolders)
        holders = 0;
    for (float(&joystick)[kJoystickAxisCount] : m_Joysticks)
        for (float& value : joystick)
            value = 0.0f;
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_ScrollDelta = Vector2f(0.0f, 0.0f);
}

template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kInputManagerVersion);
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_Axes, "m_Axes");
    // The hash is not serialized, and a lookup misses an axis whose hash does not fit its name, so
    // it is derived again here.
    for (InputAxis& axis : m_Axes)
        axis.nameHash = HashAxisName(axis.m_Name.c_str());
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // Data of version 1 or older gets the user-interface axes appended after its own; newer
        // data keeps its list as read.
        if (transfer.IsVersionAtMost(1))
            AddDefaultUIAxes();
    }
}

IMPLEMENT_OBJECT_TRANSFER(InputManager)

InputManager* GetInputManagerPtr()
{
    Object* manager = GetManagerPtrFromIndex(kManagerInputManager);
    // An object of another class in the slot also gives null.
    return manager && manager->Is<InputManager>() ? static_cast<InputManager*>(manager) : nullptr;
}

// Needs a loaded manager, since the pointer is used without a check; GetInputManagerPtr suits code
// that may run earlier.
InputManager& GetInputManager()
{
    return *GetInputManagerPtr();
}

void QuitApplication(int32_t exitCode)
{
    if (InputManager* input = GetInputManagerPtr())
        input->RequestQuit(exitCode);
}
