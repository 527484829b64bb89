#pragma once
// The vendor identifier: a random version 4 UUID in upper case
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F") made once and kept as "vendor-id"
// in the application's library folder, readable by the user alone.

constexpr unsigned kVendorIdentifierLength = 36;

// Read once per process from the library folder, made and kept there when
// missing or malformed. When nothing can be kept (no library folder) the
// process still gets a fresh identifier. Never null.
const char* GetDeviceUniqueIdentifier();

// The identifier kept in `folder` (which is created when absent), replaced
// when its file is malformed. False when it could not be kept; `out` holds an
// identifier either way (empty only when no random source answers).
bool LoadOrCreateVendorIdentifier(const char* folder, char (&out)[kVendorIdentifierLength + 1]);
// Eight, four, four, four and twelve hexadecimal digits joined by '-'.
bool IsVendorIdentifierText(const char* text, unsigned length);
