#include "game/ranking.h"
