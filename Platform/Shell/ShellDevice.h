#pragma once
// The device as the kit describes it, and the kit's own API level: the
// system version whose interfaces this kit offers, against which the shell
// tests for features.

// "Linux".
const char* ShellDeviceSystemName();
// The kernel release ("6.1.0-18-amd64"); empty when the system does not say.
const char* ShellDeviceSystemVersion();

// "12.0" unless a test set another.
const char* ShellKitVersion();
// Stands for an older or newer kit (tests); null restores "12.0".
void SetShellKitVersionForTests(const char* version);
// True when the kit's version is not below `version`.
bool ShellKitVersionAtLeast(const char* version);

// Compares two version texts as the numeric search of the platform's string
// comparison does: runs of digits by their value, everything else by
// character. Negative, zero or positive.
int ShellCompareVersions(const char* a, const char* b);
