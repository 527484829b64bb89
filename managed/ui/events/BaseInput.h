#pragma once
// QuarnEngine.EventSystems.BaseInput: the input source of the input modules.
// Every query forwards to the engine's Input and is virtual, so a subclass
// can feed the UI other input. Modules ask through the dispatching helpers
// below, never through the members directly.
#include "managed/InputLegacyModule/InputLegacyModuleTypes.h"
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine::UI
{
struct BaseInput : UIBehaviour
{
    void ctor();
    KavexString* get_compositionString();
    int32_t get_imeCompositionMode();
    void set_imeCompositionMode(int32_t mode);
    Vector2 get_compositionCursorPos();
    void set_compositionCursorPos(Vector2 value);
    bool get_mousePresent();
    bool GetMouseButtonDown(int32_t button);
    bool GetMouseButtonUp(int32_t button);
    bool GetMouseButton(int32_t button);
    Vector2 get_mousePosition();
    Vector2 get_mouseScrollDelta();
    bool get_touchSupported();
    int32_t get_touchCount();
    Touch GetTouch(int32_t index);
    float GetAxisRaw(KavexString* axisName);
    bool GetButtonDown(KavexString* buttonName);
};

// The queries as the modules make them: through the source's own override.
namespace InputSource
{
bool MousePresent(BaseInput* input);
bool MouseButtonDown(BaseInput* input, int32_t button);
bool MouseButtonUp(BaseInput* input, int32_t button);
bool MouseButton(BaseInput* input, int32_t button);
Vector2 MousePosition(BaseInput* input);
Vector2 MouseScrollDelta(BaseInput* input);
bool TouchSupported(BaseInput* input);
int32_t TouchCount(BaseInput* input);
Touch TouchAt(BaseInput* input, int32_t index);
float AxisRaw(BaseInput* input, KavexString* axisName);
bool ButtonDown(BaseInput* input, KavexString* buttonName);
KavexString* CompositionString(BaseInput* input);
void SetImeCompositionMode(BaseInput* input, int32_t mode);
void SetCompositionCursorPos(BaseInput* input, Vector2 position);
} // namespace InputSource
} // namespace QuarnEngine::UI
