#pragma once
// The users of an asset: the objects that built something from it and must
// hear when it changes or goes away. An asset's list and each user's list are
// linked both ways, so that either side can leave in constant time; the
// asset tells its users through NotifyAll.
#include "Runtime/BaseClasses/DependentList.h"

using UserList = DependentList;
using UserListNode = DependentListNode;
