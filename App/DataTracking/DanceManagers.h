#pragma once
// The game's progress managers: the item lists over the saved progress, the effect systems and the award
// rules over them.
#include "App/DataTracking/DanceItemLists.h"
#include "App/DataTracking/EffectManager.h"
#include "App/DataTracking/WatchList.h"
