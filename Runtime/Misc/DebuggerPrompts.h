#pragma once
// The two start-up prompts that give a developer the chance to attach a
// debugger. Each is shown at most once per process, through the platform's
// blocking alert.

// With the boot option "wait-for-native-debugger": "You can attach a native
// debugger now if you want". The first step of the player's start.
void WaitForNativeDebugger();
// With the boot option "wait-for-managed-debugger" or the environment variable
// "QUARN_GIVE_CHANCE_TO_ATTACH_DEBUGGER" (any value): "You can attach a
// managed debugger now if you want". Called once the graphics device is accepted.
void WaitForManagedDebugger();

void ResetDebuggerPromptsForTests();
