#pragma once
// The headless run's frame number and whether screenshots wait to be written,
// which the end-to-end probe scripts print beside what they observe: the
// shell's interface, as the managed API layer hands it on, so that scripts
// include managed/ only.
#include "Platform/Shell/Headless/HeadlessRun.h"
#include "Platform/Shell/ShellScreenshot.h"
