#pragma once

namespace ctl {

// Puts the console's code page and mode back as PrepareConsole found them, once: at the end
// of main, or from an interrupt, which ends the process without running exit handlers.
void RestoreConsole();

}  // namespace ctl
