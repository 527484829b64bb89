#pragma once
#include "Modules/Beta/Public/BetaFace.h"
