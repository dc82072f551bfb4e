/*
 * Hooks a static tap on TSerialDriver for the object's lifetime; the tap captures this, so the
 * destructor must take it out again.
 */
#include "PortNotices.h"

#include "ExchangeTrace.h"
#include "Report.h"
#include "SerialDrv.h"

namespace ctl {

PortNotices::PortNotices(Report& report, ExchangeTrace* trace) : report_(report), trace_(trace) {
  TSerialDriver::SetNoticeTap([this](TSerialDriver*, const std::string& text) { Tell(text); });
}

PortNotices::~PortNotices() {
  TSerialDriver::SetNoticeTap({});
}

void PortNotices::Tell(const std::string& text) {
  const std::lock_guard hold(lock_);
  // insert reports whether the text was new; a repeat ends here.
  if (!told_.insert(text).second) return;
  report_.Warn(text);
  if (trace_ != nullptr) trace_->Note(text);
}

}  // namespace ctl
