/*
 * Runs the connection check on many devices in parallel and gathers one result for each. ProbeAll
 * starts a thread per device, and each runs ProbeOne with its own link.
 */
#include "Probe.h"

#include <thread>

#include "PortFailure.h"
#include "UnitLink.h"

namespace ctl {

namespace {

ProbeResult ProbeOne(const std::string& device) {
  ProbeResult result;
  UnitLink link(device);
  if (!link.Open(kUnitSpeeds.front())) {
    result.outcome = PortWasHeld(link.OpenFailure()) ? ProbeResult::Busy : ProbeResult::NotOpened;
    result.failure = PortFailureText(link.OpenFailure());
    return result;
  }
  const Confirmation c = link.ConfirmAtAnySpeed();
  result.identifier = c.identifier;
  // The outcome stays Silent even for a wrong answer; failure tells the two apart.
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
  // Sized beforehand: each thread writes only its own element, so no lock is needed.
  std::vector<ProbeResult> results(devices.size());
  {
    // Each driver and its timer window stay on the thread that made them.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < devices.size(); ++i)
      threads.emplace_back([&results, &devices, i] { results[i] = ProbeOne(devices[i]); });
  }  // joined here
  return results;
}

}  // namespace ctl
