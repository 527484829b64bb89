#pragma once
// A stable identifier of this machine, used as entropy input only.

// The text of "/etc/machine-id" without trailing whitespace, read once and
// cached; empty when the file is absent or unreadable.
const char* GetDeviceUniqueIdentifier();

// Reads the identifier text from `path` into `out` (at most capacity - 1
// characters, trailing whitespace removed, always terminated); the length.
// Exposed so that tests can point it at a file of their own.
unsigned ReadDeviceUniqueIdentifier(const char* path, char* out, unsigned capacity);
