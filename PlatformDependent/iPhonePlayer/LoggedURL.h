#pragma once
// The form of an address that may be written to the log: scheme, host (with
// its port) and path. User info ("name:password@"), query and fragment can
// carry credentials, tokens or personal data and are left out; control
// characters are written as %XX so that an address cannot start a log line of
// its own.
#include "Runtime/Containers/CoreString.h"

core::string URLForLog(const char* url);
