#pragma once
#include "Runtime/Misc/High.h"
