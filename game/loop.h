// One game from its set-up to the return to the title.
#pragma once

void SetUpNewGame();
void RunGameSession();

// When set, called at the start of every game step, before its turns; the
// benchmarks measure the game's pace with it.
extern void (*gameStepObserver)();
