#include "game/actions.h"
