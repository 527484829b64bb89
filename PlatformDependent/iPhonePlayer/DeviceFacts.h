#pragma once
// What the device says about itself, as UTF-8 texts queried once and kept:
// the user-visible device name (the host name here) and the hardware machine
// identifier (uname). Null when the system gives none. The system's name and
// version are systeminfo's (SystemInfo.h).

const char* GetDeviceName();
const char* GetDeviceModel();
