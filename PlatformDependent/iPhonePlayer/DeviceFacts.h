#pragma once
// What the device says about itself, as UTF-8 texts queried once and kept:
// the user-visible device name (the host name here), the hardware machine
// identifier, and the operating system's name and version (uname). Null when
// the system gives none.

const char* GetDeviceName();
const char* GetDeviceModel();
const char* GetSystemName();
const char* GetSystemVersion();
