#pragma once

namespace ctl {

// The exit statuses scripts rely on; the help text and the README list them.
enum Exit : int {
  kDone = 0,
  kUnitFailed = 1,    // silent, wrong answer, wrong identifier or "NG"
  kBroken = 1,        // verify: the record's chain is broken
  kRefused = 2,       // usage error, or a value refused before anything was written
  kPortFailed = 3,    // the port could not be opened
  kNotRecorded = 4,   // done, but the record could not be written; or not read
  kSignalBase = 128,  // + the signal's number: 130 for Ctrl+C
};

}  // namespace ctl
