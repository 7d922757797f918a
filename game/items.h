// The versus mode's item queues and effect timers, for currentPlayer.
#pragma once

void UpdateItemTimers();  // every turn: queue delays and effect timers down by 1
void ResolveQueueHead();  // on a clock tick: the head item cancels or takes effect
void ApplyQueuedItem();   // the effect of the head item (does not empty it)
