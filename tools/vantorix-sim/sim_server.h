// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The poll loop: one listening socket on 127.0.0.1 and at most one client.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "command_decoder.h"
#include "event_encoder.h"
#include "sim_log.h"
#include "sim_options.h"
#include "traffic_generator.h"

namespace sim {

// Answers a client's commands and sends it timed events, all from the loop in Run. Listen must
// succeed before Run, and it also settles what Port returns. Commands go from ReadClient through
// decoder_ to Handle, which changes settings_ or queues an answer; Produce queues what the timers
// call for, and Flush sends the queue. Settings last across clients, while queue and monitoring
// state do not.
class SimServer {
 public:
  using Clock = std::chrono::steady_clock;

  SimServer(const SimOptions& options, SimLog& log);
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  bool Listen(std::string& error);
  std::uint16_t Port() const { return port_; }

  // Serves until stopFd becomes readable.
  void Run(int stopFd);

 private:
  void Accept(Clock::time_point now);
  void CloseClient();
  void ReadClient(Clock::time_point now);
  void Handle(const Command& command, Clock::time_point now);
  void QueueEvent(std::string_view name, std::string_view payload);
  void QueueRaw(const std::string& frame);
  void QueueAnswer(std::string_view name, std::string_view payload);
  void Produce(Clock::time_point now);
  void Flush(Clock::time_point now);
  int PollTimeoutMs(Clock::time_point now) const;
  std::size_t Backlog() const { return out_.size() - outPos_; }
  void WriteCounts();

  // Held by reference, like log_: both objects must outlive the server.
  const SimOptions& options_;
  SimLog& log_;
  int listenFd_ = -1;
  int clientFd_ = -1;
  std::uint16_t port_ = 0;

  ServerSettings settings_;
  TrafficGenerator traffic_;
  CommandDecoder decoder_;
  std::string out_;
  // Bytes of out_ before this position are already sent.
  std::size_t outPos_ = 0;

  bool monitoring_ = false;
  std::int64_t floodLeft_ = 0;
  std::int64_t eventsQueued_ = 0;
  bool closeAfterFlush_ = false;
  bool malformedSent_ = false;
  Clock::time_point nextReport_;
  Clock::time_point nextOk_;
  Clock::time_point nextChunk_;
  std::int64_t countsWritten_ = -1;  // started + finished when the counts file was last written
};

}  // namespace sim
