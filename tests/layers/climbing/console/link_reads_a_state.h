// An include that climbs: the console may not know save-state files.
#pragma once
#include "savestate/save_state.h"
