#pragma once
// The optional VR integration classes of the application, looked up by name.
// None is built into this program: every lookup finds nothing unless a test
// registered a class of its own.

// A class that answers class methods by selector name.
struct VRIntegrationClass
{
    const char* name;
    // Whether the class answers the selector.
    bool (*respondsTo)(const char* selector);
    // The class method's bool answer, with up to two pointer arguments.
    bool (*perform)(const char* selector, void* first, void* second);
};

inline constexpr const char* kCardboardIntegrationClassName = "QuarnGoogleVRCardboardIntegration";
inline constexpr const char* kVuforiaIntegrationClassName = "QuarnVuforiaVRIntegration";

// Null when the class is not in the program.
const VRIntegrationClass* FindVRIntegrationClass(const char* name);
// Whether the class answers the class method (e.g. "loadPlugin:withName:").
bool VRIntegrationRespondsTo(const VRIntegrationClass* integration, const char* selector);
// Calls the class method with up to two pointer arguments and answers its bool result.
bool PerformVRIntegration(const VRIntegrationClass* integration, const char* selector, void* first, void* second);

// Tests: one class the lookups then find (kept by pointer; null removes it).
void RegisterVRIntegrationClassForTests(const VRIntegrationClass* integration);
