// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads the client's commands out of the received byte stream, whatever the read boundaries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

struct Command {
  enum class Kind { KeepAlive, Plain, TextOption, CheckOption, Unknown };
  Kind kind = Kind::KeepAlive;
  std::string name;    // command name; empty for a keep-alive
  std::string option;  // option name of the two SET commands
  std::string value;   // SET_TEXT_OPTION value, Windows-1251 bytes
  std::uint8_t flag = 0;
};

class CommandDecoder {
 public:
  enum class Status { NeedMore, Command, Bad };

  static constexpr std::size_t kMaxName = 64;
  static constexpr std::int32_t kMaxPayload = 1 << 20;

  void Feed(const char* data, std::size_t count);

  // Takes the next whole command out of the stream. After Bad the stream cannot be trusted
  // any more; reason says why.
  Status Next(Command& out, std::string& reason);

  // True while part of a frame has arrived and the rest has not.
  bool InsideFrame() const { return pos_ < buf_.size(); }

  void Reset();

 private:
  Status ParsePayload(const std::string& name, std::string_view payload, Command& out,
                      std::string& reason);

  std::string buf_;
  std::size_t pos_ = 0;
};

// The log line of one command, in UTF-8.
std::string LogLine(const Command& command);

}  // namespace sim
