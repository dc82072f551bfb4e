/*
 * Turns the command line into options, builds the trace, the engine, the port links and the
 * server, then runs the server until a stop signal. The stop signals are blocked before their
 * descriptor is made, and the server polls that descriptor next to its line. The exit status is 0
 * for help, version and a stop by signal, 1 for a failure and 2 for a bad command line.
 */
#include <signal.h>
#include <sys/signalfd.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Engine.h"
#include "Options.h"
#include "PortLink.h"
#include "Server.h"
#include "Trace.h"
#include "UniqueFd.h"
#include "Version.h"

int main(int argc, char** argv) {
  const std::string program = "nxr4-sim";
  sim::Options options;
  try {
    options = sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const sim::UsageError& e) {
    std::cerr << program << ": " << e.what() << "\nTry '" << program << " --help'.\n";
    return 2;
  }
  if (options.help) {
    std::cout << sim::HelpText(program);
    return 0;
  }
  if (options.version) {
    std::cout << program << " " << nxr4::kVersion << "\n";
    return 0;
  }

  // Stop signals arrive as readable data, so the links are always removed on the way out.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  // Without the block, SIGINT would end the process by its default action and never become
  // readable on the signalfd below.
  if (sigprocmask(SIG_BLOCK, &stop, nullptr) != 0) {
    std::cerr << program << ": sigprocmask: " << std::strerror(errno) << "\n";
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);
  nxr4::UniqueFd stopFd(signalfd(-1, &stop, SFD_CLOEXEC));
  if (!stopFd.Valid()) {
    std::cerr << program << ": signalfd: " << std::strerror(errno) << "\n";
    return 1;
  }

  try {
    sim::Trace trace = options.trace.empty() ? sim::Trace() : sim::Trace(options.trace);
    // Said once; the unit goes on answering.
    trace.OnLost([&program](const sim::Trace::Loss& loss) {
      std::cerr << program << ": " << sim::Trace::LossText(loss) << std::endl;
    });
    sim::Engine engine(options.state, options.faults, options.adapter);
    sim::PortLinks links;
    links.Add(std::make_unique<sim::PortLink>(options.com, options.replace));
    if (!options.link.empty())
      links.Add(std::make_unique<sim::PortLink>(options.link, options.replace));
    // The server keeps references to the engine, links and trace, so they are declared before it
    // and outlive it.
    sim::Server server(engine, links, trace, std::cout, stopFd.Get());
    server.Run();
    std::cout << program << ": stopped, " << links.Names() << " removed" << std::endl;
  } catch (const std::exception& e) {
    std::cerr << program << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
