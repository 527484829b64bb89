#pragma once
#include "Runtime/Core/Low.h"
