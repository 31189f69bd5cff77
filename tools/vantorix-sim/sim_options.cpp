// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "settings_update.h"

namespace sim {
namespace {

// Turns the command line into SimOptions and holds the help text. ParseSimOptions walks the
// arguments once, takes the next argument wherever an option needs a value, and sends numbers
// through two range-checking helpers that write their target only on success. The first bad
// argument ends the walk with a message, and what was accepted before it stays set. A repeated
// option replaces its earlier value, except --refuse, which collects.
template <typename T>
bool ParseInteger(const std::string& text, T low, T high, T& out) {
  // Parsed in the target type itself, so "70000" for a 16-bit port sets ec instead of wrapping to
  // a small number.
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Leading blanks, a plus sign or trailing text such as "10x" all fail here, because from_chars
  // skips nothing and must stop exactly at the end.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
  if (value < low || value > high) return false;
  out = value;
  return true;
}

// Used for --rate and --ok-every, which may be fractions such as "0.5".
bool ParseNonNegative(const std::string& text, double& out) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod also reads "inf" and "nan". NaN would pass both comparisons, since each is false for
  // it, so isfinite has to reject it. The end check refuses "5s".
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value < 0 ||
      value > 1e6) {
    return false;
  }
  out = value;
  return true;
}

}  // namespace

std::string SimUsage() {
  // The defaults named in this text are typed by hand and also stand in SimOptions; a change to
  // one needs the same change in the other.
  return R"(Usage: vantorix-sim [options]
Simulated Vantorix server: the server side of the GUI protocol on 127.0.0.1.
Serves one client at a time; a new connection replaces the old one.

  --port N          listen port (default 1025; 0 = any free port)
  --port-file PATH  write the bound port (decimal, newline) to PATH once listening
  --log PATH        one line per thing received, flushed at once (default: no log)
  --rate N          URL_DATA reports per second after START_MONITOR (default 10; 0 = none)
  --chunk N         write event bytes in chunks of N bytes, flushing each chunk (default: whole);
                    a URL_DATA report then waits until the one before has gone out
  --chunk-delay MS  pause between two chunks (default 1), so that chunks arrive apart
  --pad N           write N zero bytes before every event
  --ok-every S      send "OK" every S seconds while connected
  --drop-after N    close the client connection after N events have been sent
  --malformed       after the first answer, send one malformed frame (event size -1);
                    once per run
  --no-read         never read from the client (its sends pile up in the kernel)
  --flood N         on START_MONITOR send N URL_DATA events as fast as the client takes
                    them, then go on at --rate
  --requests N      start N requests in all and no more (those started still finish)
  --counts-file PATH  keep "started N" and "finished N" lines in PATH, the requests started and
                    finish reports sent so far; rewritten whole as they change
  --url-length N    make every URL N bytes long (padded at the end; up to 16000000)
  --tile-files DIR  the tile cache is DIR: every tile reported as cached is written there as a
                    small picture of its part of the world (land and sea), under the path the
                    report names
  --version TEXT    first version text (default "1.0-sim"); second is "sim"
  --seed N          random seed (default 1)
  --refuse OPTION   answer a SET of OPTION (such as OPT_TESTTILES) with OK as always, but keep
                    the old value; may be given more than once
  --exit-with-parent  end when the process that started the simulator ends
  --help            show this text

Log lines: CONNECTED, DISCONNECTED, KEEPALIVE, the name of each command without payload,
SET_TEXT_OPTION <NAME> "<value>", SET_CHECK_OPTION <NAME> <flag>, UNKNOWN <NAME> -1,
BAD <reason> (the connection is then dropped).
SET commands change the settings that the next OPTIONS reports; each is answered with OK.
SIGTERM or SIGINT end the simulator.
)";
}

std::optional<std::string> ParseSimOptions(const std::vector<std::string>& args, SimOptions& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves i onto the value, so the loop does not take it for an option next. Whatever follows is
    // taken, even text that starts with dashes; null means the arguments have run out.
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    // arg is a reference bound before value() moved i, so it still names the option here. A null v
    // selects the "missing value" message.
    auto bad = [&](const std::string* v) {
      return v ? "bad value for " + arg + ": \"" + *v + "\"" : "missing value for " + arg;
    };

    // Parsing goes on after --help, so a bad argument later in the line still returns an error
    // instead of the help text.
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--malformed") {
      o.malformed = true;
    } else if (arg == "--no-read") {
      o.noRead = true;
    } else if (arg == "--exit-with-parent") {
      o.exitWithParent = true;
    } else if (arg == "--port") {
      const std::string* v = value();
      // The null test has to come first, since the parser dereferences v. The same order holds for
      // the options below.
      if (!v || !ParseInteger<std::uint16_t>(*v, 0, 65535, o.port)) return bad(v);
    } else if (arg == "--port-file") {
      const std::string* v = value();
      if (!v || v->empty()) return bad(v);
      o.portFile = *v;
    } else if (arg == "--log") {
      const std::string* v = value();
      if (!v || v->empty()) return bad(v);
      o.logPath = *v;
    } else if (arg == "--rate") {
      const std::string* v = value();
      if (!v || !ParseNonNegative(*v, o.rate)) return bad(v);
    } else if (arg == "--chunk") {
      const std::string* v = value();
      // 0 is refused because it is the stored default that means events are written whole. The
      // upper limit is 1048576 bytes.
      if (!v || !ParseInteger<std::size_t>(*v, 1, 1 << 20, o.chunk)) return bad(v);
    } else if (arg == "--chunk-delay") {
      const std::string* v = value();
      if (!v || !ParseInteger<int>(*v, 0, 10000, o.chunkDelayMs)) return bad(v);
    } else if (arg == "--pad") {
      const std::string* v = value();
      if (!v || !ParseInteger<std::size_t>(*v, 0, 1 << 20, o.pad)) return bad(v);
    } else if (arg == "--ok-every") {
      const std::string* v = value();
      // The lower limit allows at most 1000 "OK" events per second. It also refuses 0, which in
      // SimOptions stands for never; leaving the option out gives that.
      if (!v || !ParseNonNegative(*v, o.okEvery) || o.okEvery < 0.001) return bad(v);
    } else if (arg == "--drop-after") {
      const std::string* v = value();
      // Starts at 1 because a stored 0 means the connection is never dropped.
      if (!v || !ParseInteger<std::int64_t>(*v, 1, INT64_MAX, o.dropAfter)) return bad(v);
    } else if (arg == "--flood") {
      const std::string* v = value();
      if (!v || !ParseInteger<std::int64_t>(*v, 0, INT64_MAX, o.flood)) return bad(v);
    } else if (arg == "--requests") {
      const std::string* v = value();
      // As with --drop-after, 0 is kept for the default, here no limit.
      if (!v || !ParseInteger<std::int64_t>(*v, 1, INT64_MAX, o.requests)) return bad(v);
    } else if (arg == "--counts-file") {
      const std::string* v = value();
      if (!v || v->empty()) return bad(v);
      o.countsFile = *v;
    } else if (arg == "--url-length") {
      const std::string* v = value();
      if (!v || !ParseInteger<std::size_t>(*v, 0, 16000000, o.urlLength)) return bad(v);
    } else if (arg == "--tile-files") {
      const std::string* v = value();
      if (!v || v->empty()) return bad(v);
      o.tileFiles = *v;
    } else if (arg == "--version") {
      const std::string* v = value();
      // Only a missing argument is an error: an empty version text is allowed, unlike an empty
      // path.
      if (!v) return bad(v);
      o.version = *v;
    } else if (arg == "--refuse") {
      const std::string* v = value();
      // A misspelt name is refused at start; otherwise it would match no SET command and the
      // option would have no effect.
      if (!v || !IsSettableOption(*v)) return bad(v);
      o.refuse.push_back(*v);
    } else if (arg == "--seed") {
      const std::string* v = value();
      if (!v || !ParseInteger<std::uint64_t>(*v, 0, UINT64_MAX, o.seed)) return bad(v);
    } else {
      return "unknown option: " + arg;
    }
  }
  return std::nullopt;
}

}  // namespace sim
