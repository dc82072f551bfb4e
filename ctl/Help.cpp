/*
 * Builds the whole help text as one string: fixed sections for usage, commands, options and exit
 * statuses, with pieces from ThisSystemHelp() set in between. Nothing is printed and no argument
 * is parsed here; the caller gets the finished text. The speeds, ranges, limits and statuses in it
 * are plain words, not taken from the constants the commands use, so a change to one of those has
 * to be made here as well. Editing the text, in turn, changes no behaviour.
 */
#include "Help.h"

#include "SystemHelp.h"

namespace ctl {

// Several sentences promise what other code keeps. Statuses 0 to 4 are those of the Exit enum,
// where 1 serves both kUnitFailed and kBroken, and 130 is kSignalBase, 128, plus 2 for SIGINT.
// That write sends nothing when a value is refused rests on RunUnit calling PrepareSettings before
// it opens the port. That backup replaces FILE only with what restore would take back rests on
// RunBackup parsing its own text before SaveWhole. Whoever reorders those steps makes the help
// untrue.
std::string HelpText() {
  // Four of its members are used: portCommands before the line of check, portOption before
  // --speed, portFailed inside the brackets of status 3, and places at the very end. The first two
  // stand between whole lines, so a text there must end with a newline, or check and --speed would
  // run on from its last line. portFailed sits within a sentence and needs none. As places comes
  // last, it also decides whether the help ends with a newline.
  const SystemHelp& system = ThisSystemHelp();
  // Raw literals keep line breaks and leading spaces as they stand, so the columns seen here are
  // the columns printed, and a comment put inside would be printed too. A literal ends at the
  // first closing bracket directly followed by a double quote, so the text must not contain that
  // pair. At status 3 the piece after portFailed begins with a closing bracket of its own, which
  // is text and closes "(the message says why: ". The first literal is made a std::string because
  // two bare literals cannot be joined with +.
  return std::string(R"(Usage: nxr4ctl [-p|--port PORT] [--speed 115200|57600|38400|auto] [--json]
               [--trace FILE] COMMAND [ARGS]
Sets up and calibrates an NXR4 unit over a serial port, as the nxr4cal window does, from a
terminal or a script. No display is needed.

Commands:
)") + system.portCommands +
         R"(  check                   the connection check: "?", "U?" (must be NXR4), "V?"
  read                    the decimal point, rate and full scale ("DP?", "F?", "D?")
  write --full-scale N --decimal-point D --rate R
                          write the three settings ("SON", then "CFG..."); N 5000 to
                          500000, D 0 to 5, R one of 4.7 7.5 10 20 50 60 100 200 400 800 960
  zero                    zero calibration ("SON", "CZ"; up to 6 s)
  load VALUE              load calibration with VALUE, a sign and six digits such as
                          +050000 or -012500, within 1/8 of the full scale and the full
                          scale the unit reports ("D?", "SON", "CL"; up to 6 s)
  backup FILE             save the three settings in a JSON file; only what restore would
                          take back replaces FILE. A link is followed to the regular file
                          it leads to; a folder, FIFO, device or link to nothing is refused
  restore FILE            write the three settings of such a file back (a write); FILE
                          must be a regular file of at most 64 KiB, strict JSON as backup
                          writes it
  history [--since DATE] [--unit DETAIL] [--operation OP] [--csv | --json]
          [--central [--station NAME]]
                          the calibration record: a table in local time, CSV for a
                          spreadsheet, or the records as a JSON array; DATE such as
                          2025-05-01 or 2025-05-01T14:30 (local), DETAIL the unit's "V?"
                          answer, OP check, read, write, zero or load; --central: every
                          station's lines in the central record (--station: one's)
  verify [--expect-head SEQ:HASH] [--json] [--central]
                          check every link of the calibration record's chain; prints
                          the head (SEQ:HASH of the last line) to keep, or the first
                          line where the chain breaks and what is wrong there;
                          --expect-head: also that a head noted earlier is still there;
                          --central: compare the record with the copy the central
                          record holds (a line changed here, or the tail cut off)
  central init CONNINFO   make the central record's schema on a PostgreSQL server, with
                          an administrator's connection; again changes nothing
  central set CONNINFO [--station NAME]
                          ship this station's record to that server (checked by
                          connecting; no password in CONNINFO: libpq's password file);
                          NAME defaults to the host name
  central status          reachable, lines pending, last shipped, both heads
  sync                    ship the lines the central record lacks, in batches, each
                          line once; after each record line this runs by itself
  reference add ID --certificate TEXT --mass MASS --due DATE
                          register a test weight: ID letters, digits and -_., MASS
                          such as 20 kg or 500 g, DATE its due date, YYYY-MM-DD
  reference list [--csv | --json]
                          the register, each weight in date or not
  reference remove ID     take a weight out of the register
  setting [NAME [VALUE]] [--for UNIT] [--remove]
                          the station's settings: laboratory.name,
                          laboratory.address, interval_days (days a load
                          calibration holds, default 365; --for UNIT: one unit's,
                          UNIT its asset tag or IDENTIFIER/DETAIL such as NXR4/S100)
  due [--within DAYS] [--csv | --json] [--central]
                          each unit's last load calibration, due date and days
                          left, overdue ones marked; --within: due in DAYS or less;
                          --central: the units of every station
  certificate [LINE] [--out FILE] [--lang ja|en]
                          a calibration certificate as PDF (A4) of the last successful
                          load calibration in the record, or of LINE: a line number of
                          the record file, or seq:N for the line of seq N; FILE default
                          certificate-NUMBER.pdf here; Japanese unless --lang en or the
                          user's language is English
Every command but ports, map, history, verify, reference, setting, due, certificate,
central and sync starts with the connection check; one run is one operation, and one
line in the calibration record when it sent anything (backup is recorded as a read,
restore as a write).

Options (before or after the command):
)" + system.portOption +
         R"(      --speed S     115200 (default), 57600, 38400, or auto: the first of these at which
                    the unit confirms
      --json        one JSON object on standard output instead of text (history: the
                    records as one JSON array)
      --trace FILE  each line sent and each reply received, in nxr4-sim's trace layout
                    (- is standard output)
      --operator NAME
                    who did it, kept in the calibration record
      --reference TEXT
                    the test weight's certificate, kept in the calibration record;
                    for load, a registered weight's ID records the weight and
                    refuses it once past its due date
      --asset TAG   the unit's asset tag, kept in the calibration record
      --no-record   leave this run out of the calibration record
      --expect-head SEQ:HASH
                    verify: the head an earlier verify printed
  -h, --help        this text
      --version     the version
A VALUE that starts with '-' and a digit is a value, not an option; after "--" every
word is.

Exit status:
  0    done
  1    the unit did not confirm, stayed silent, answered wrongly or refused ("NG");
       ports --probe: no unit found; verify: the chain is broken (--central: or it is
       not what the central record holds); sync: a line conflicts with the central
       record's (the same id, other content) and was kept out
  2    usage error, or a value refused before anything was written (write: nothing is
       sent at all; load: only the connection check and "D?" were sent)
  3    the port could not be opened (the message says why: )" +
         system.portFailed + R"()
  4    done, but the calibration record or the --trace file could not be written (the
       message on standard error names the file and the cause); history, due, verify,
       certificate: the record could not be read (verify: or there is none);
       reference, setting: their file could not be read or written; central, sync and
       --central: the central record could not be reached or refused (the message says
       why)
  130  interrupted by Ctrl+C (the port is released; the run is recorded as an error)
A run that failed keeps its own status even when its record could not be written.

)" + system.places;
}

}  // namespace ctl
