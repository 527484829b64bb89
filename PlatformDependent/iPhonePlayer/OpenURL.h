#pragma once
// Asks the system to open an address. Nothing opens addresses on this
// platform yet: the address is logged.
void OpenURLInSystem(const char* url);
