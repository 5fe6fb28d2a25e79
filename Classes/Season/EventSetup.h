#pragma once

// The event area's places in the link slots of the event screen (trivia, item purchase, the
// item's odds), and
// the event manager's answers to the reward pipeline; the launch installs them once.
namespace EventSetup {
void install();
}  // namespace EventSetup
