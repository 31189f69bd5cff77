// SPDX-License-Identifier: GPL-3.0-or-later
// vantorix-sim: a stand-in for the Vantorix server's GUI port, for the demo, tests and
// benchmarks. See --help.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "sim_log.h"
#include "sim_options.h"
#include "sim_server.h"

namespace {

int g_stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
  errno = saved;
}

bool WritePortFile(const std::string& path, std::uint16_t port) {
  // Written aside and renamed, so that a reader never sees a half-written file.
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "w");
  if (!f) return false;
  const bool written = std::fprintf(f, "%u\n", static_cast<unsigned>(port)) > 0;
  if (std::fclose(f) != 0 || !written) return false;
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  sim::SimOptions options;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto error = sim::ParseSimOptions(args, options)) {
    std::fprintf(stderr, "vantorix-sim: %s\nTry vantorix-sim --help.\n", error->c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(sim::SimUsage().c_str(), stdout);
    return 0;
  }

  if (options.exitWithParent) {
    // A test that crashes must not leave a simulator behind holding its output open.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) return 0;
  }

  if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("vantorix-sim: pipe");
    return 1;
  }
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  sim::SimLog log;
  if (!log.Open(options.logPath)) {
    std::fprintf(stderr, "vantorix-sim: cannot write the log %s\n", options.logPath.c_str());
    return 1;
  }
  sim::SimServer server(options, log);
  std::string error;
  if (!server.Listen(error)) {
    std::fprintf(stderr, "vantorix-sim: %s\n", error.c_str());
    return 1;
  }
  if (!options.portFile.empty() && !WritePortFile(options.portFile, server.Port())) {
    std::fprintf(stderr, "vantorix-sim: cannot write the port file %s\n", options.portFile.c_str());
    return 1;
  }
  server.Run(g_stopPipe[0]);
  return 0;
}
