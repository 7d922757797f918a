// One game from its set-up to the return to the title.
#pragma once

void SetUpNewGame();
void RunGameSession();
