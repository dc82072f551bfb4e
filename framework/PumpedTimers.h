#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Timer windows for a program without an event loop (fwtimers_pumped). A window's timers
// belong to the thread that made the window, as a window's messages do; they tick when
// that thread pumps them.
namespace fw {

// One WM_TIMER for each timer of this thread's windows whose period has passed since it
// was set or last ticked, however much longer ago: ticks are not queued up. Handlers may
// set and kill timers and destroy other windows. Returns the number of ticks delivered.
std::size_t DeliverDueTimers();

// Milliseconds until the next of this thread's timers is due (0: one is due now);
// nothing when no timer runs on this thread.
std::optional<std::uint32_t> MsUntilNextTimer();

}  // namespace fw
