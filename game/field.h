// The per-step field rules of currentPlayer: the neighbourhood of the field
// cursor, whether the selected card may be played there, and the calamities.
#pragma once

void UpdateFieldState();  // the three steps below, in order
void SummarizeNeighbourhood();
void CheckPlacement();
void StepCalamities();
