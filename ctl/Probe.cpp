#include "Probe.h"

#include <QThread>

#include <cerrno>
#include <memory>

#include "PortFailure.h"
#include "UnitLink.h"

namespace ctl {

namespace {

ProbeResult ProbeOne(const std::string& device) {
  ProbeResult result;
  UnitLink link(device);
  if (!link.Open(kUnitSpeeds.front())) {
    const int error = link.OpenFailure().Error;
    result.outcome =
        error == EBUSY || error == EWOULDBLOCK ? ProbeResult::Busy : ProbeResult::NotOpened;
    result.failure = PortFailureText(link.OpenFailure());
    return result;
  }
  const Confirmation c = link.ConfirmAtAnySpeed();
  result.identifier = c.identifier;
  if (!c.ok) {
    result.failure = c.failure;
    return result;
  }
  result.outcome = ProbeResult::Found;
  result.speed = link.Speed();
  result.detail = c.detail;
  return result;
}

}  // namespace

std::vector<ProbeResult> ProbeAll(const std::vector<std::string>& devices) {
  std::vector<ProbeResult> results(devices.size());
  // A QThread, not a bare thread: the driver's poll timer needs the thread's event
  // dispatcher, which QThread provides.
  std::vector<std::unique_ptr<QThread>> threads;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    threads.emplace_back(
        QThread::create([&results, &devices, i] { results[i] = ProbeOne(devices[i]); }));
    threads.back()->start();
  }
  for (auto& thread : threads) thread->wait();
  return results;
}

}  // namespace ctl
