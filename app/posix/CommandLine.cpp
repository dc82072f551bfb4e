/*
 * Turns the argument vector into a CommandLine that says what to do and with which options. One
 * parser knows the program's own options and Qt's, so an argument it doesn't recognise ends in
 * Usage. The Qt options are then written out again into qtArguments, behind the program name. Each
 * early return leaves the fields after it at their defaults, so only a Run result is filled in
 * completely.
 */
#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

namespace app {

namespace {

// Qt's own options that every Qt program takes, with or without a value; they are not
// ours to refuse.
constexpr const char* kQtValued[] = {"platform",
                                     "platformpluginpath",
                                     "platformtheme",
                                     "plugin",
                                     "qwindowgeometry",
                                     "geometry",
                                     "qwindowtitle",
                                     "title",
                                     "qwindowicon",
                                     "icon",
                                     "session",
                                     "display",
                                     "name",
                                     "style",
                                     "stylesheet",
                                     "qmljsdebugger"};
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

}  // namespace

// Errors win over requests: "--help --bogus" gives Usage, because parsing fails before help is
// looked at. With both help and version given, help wins.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  QCommandLineParser parser;
  // "-platform xcb" is one option named "platform", as Qt has it.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{"h", "help"});
  const QCommandLineOption version(QStringList{"v", "version"});
  const QCommandLineOption noRecord("no-record");
  const QCommandLineOption trace("trace", {}, "FILE");
  parser.addOptions({help, version, noRecord, trace});
  // Declaring these as taking a value makes the parser consume the next argument. Otherwise the
  // "xcb" of "-platform xcb" would count as positional and be refused below.
  for (const char* name : kQtValued) parser.addOption(QCommandLineOption(name, {}, "value"));
  for (const char* name : kQtFlags) parser.addOption(QCommandLineOption(name));

  QStringList list;
  for (const std::string& argument : arguments) list << QString::fromStdString(argument);
  // The parser takes the first entry as the program name, and front() below needs one to exist.
  if (list.isEmpty()) list << "nxr4cal";
  line.qtArguments.push_back(list.front().toStdString());

  // parse() reports failure to the caller, whereas process() would print the message and exit by
  // itself.
  if (!parser.parse(list)) {
    line.action = CommandLine::Action::Usage;
    line.error = parser.errorText().toStdString();
    return line;
  }
  if (!parser.positionalArguments().isEmpty()) {
    line.action = CommandLine::Action::Usage;
    line.error = "unexpected argument '" + parser.positionalArguments().front().toStdString() + "'";
    return line;
  }
  if (parser.isSet(help)) {
    line.action = CommandLine::Action::Help;
    return line;
  }
  if (parser.isSet(version)) {
    line.action = CommandLine::Action::Version;
    return line;
  }
  line.record = !parser.isSet(noRecord);
  line.trace = parser.value(trace).toStdString();
  // "--trace=" parses without error but yields an empty value; isSet tells that apart from no
  // --trace at all.
  if (parser.isSet(trace) && line.trace.empty()) {
    line.action = CommandLine::Action::Usage;
    line.error = "--trace needs a file name ('-' for standard error)";
    return line;
  }
  // Every spelling comes out as two entries: "--platform=xcb" becomes "-platform", "xcb". A
  // repeated option keeps all its values in order, but different options follow the table's order,
  // not the user's.
  for (const char* name : kQtValued) {
    for (const QString& value : parser.values(name)) {
      line.qtArguments.push_back(std::string("-") + name);
      line.qtArguments.push_back(value.toStdString());
    }
  }
  for (const char* name : kQtFlags) {
    if (parser.isSet(name)) line.qtArguments.push_back(std::string("-") + name);
  }
  // For a repeated option value() gives the last one, and an empty string when it was not given.
  line.platform = parser.value("platform").toStdString();
  line.display = parser.value("display").toStdString();
  return line;
}

std::string HelpText(const std::string& recordPath) {
  return "Usage: nxr4cal [OPTION]... [Qt option]...\n"
         "Sets up and calibrates an NXR4 load-measuring unit over a serial port.\n"
         "\n" +
         OptionsText(recordPath) +
         "\n"
         "Qt's own options work as in every Qt program: -platform NAME, -display NAME,\n"
         "-style NAME, -geometry WxH+X+Y, -reverse, ...\n"
         "\n"
         "COMn opens the device that the link ~/.config/nxr4cal/ports/COMn points to, else\n"
         "/dev/ttyS<n-1>. Only one copy runs per user.\n";
}

}  // namespace app
