// The few window-system services the tool's procedures call: the message box,
// the yield to pending window events, and ending the program.
#pragma once

#include <string>

// A modal box with an OK button only, no icon, captioned "Padwright".
void ShowMessageBox(const std::string& text);

// Serves pending window events. With idle, first waits for one when none is
// pending, at most 5 ms, so a loop that idles once per pass leaves the CPU
// free while still seeing every event at once.
void YieldToWindowEvents(bool idle = false);
// The same without idling, but only once the last yield is a millisecond old:
// serving events polls every event source, which would cost a pass over many
// pads more than reading them. An event waits at most that long.
void YieldToWindowEventsWhenDue();
// True while an idle yield serves events: the capture loop is between two
// passes, with no pad or key of the next pass read yet.
bool InIdleYield();

// From the first call on, SIGINT and SIGTERM no longer end the process on
// the spot: each is kept until OnQuitSignals has an action for it. Needs no
// application object, so main calls it first of all: a signal that comes
// while the tool starts is kept too. Also lets the two signals through when
// whoever started the tool held them back.
void CatchQuitSignals();

// SIGINT and SIGTERM call action from the event loop (served by the next
// yield), also a signal caught before this call.
void OnQuitSignals(void (*action)());

// Ends the program at once: no further event is handled.
void EndProgram(int exitCode);
bool ProgramEnded();

// Test seams: where message boxes go, and what ending the program does.
using MessageBoxFunction = void (*)(const std::string& text);
using EndProgramFunction = void (*)(int exitCode);
void SetMessageBoxFunction(MessageBoxFunction show);  // nullptr: the real box
void SetEndProgramFunction(EndProgramFunction end);   // nullptr: leave the process
void ResetProgramEnded();
