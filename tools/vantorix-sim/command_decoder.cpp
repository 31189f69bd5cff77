// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_decoder.h"

#include <cstdio>
#include <cstring>

#include "cp1251.h"

namespace sim {
namespace {

// Turns received bytes into commands: Feed appends them to buf_, and Next takes one command from
// pos_ on, so it can be called until it returns NeedMore. A lone 0x00 is a keep-alive; otherwise a
// name runs up to 0x00, and the two SET commands add a 4-byte little-endian size and a payload
// that ParsePayload splits. pos_ moves only past a whole command, so after NeedMore the next call
// reads the same command again from its start. LogLine makes the text for the log.
bool IsPlainCommand(std::string_view name) {
  return name == "GET_STAT" || name == "GET_VERSION" || name == "GET_OPTIONS" ||
         name == "START_MONITOR" || name == "STOP_MONITOR";
}

std::string Hex(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", c);
  return text;
}

// Option names go into the log unquoted, so anything but printable ASCII is escaped.
std::string EscapeName(std::string_view name) {
  std::string out;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b > 0x20 && b < 0x7F && c != '\\' && c != '"') {
      out += c;
    } else {
      out += Hex(b);
    }
  }
  return out;
}

// Expects UTF-8: bytes from 0x80 up pass unchanged, so Cyrillic stays readable, while quotes,
// backslashes and bytes below 0x20 are escaped to keep the quoted value on one line. A line feed
// becomes \x0A.
std::string EscapeValue(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      out += Hex(b);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

void CommandDecoder::Feed(const char* data, std::size_t count) {
  // Consumed bytes are dropped here, not in Next: at once when nothing is left over, else only
  // after 64 KiB, so that the remaining bytes are not shifted for each command.
  if (pos_ > 0 && pos_ == buf_.size()) {
    buf_.clear();
    pos_ = 0;
  } else if (pos_ > 65536) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  buf_.append(data, count);
}

void CommandDecoder::Reset() {
  buf_.clear();
  pos_ = 0;
}

CommandDecoder::Status CommandDecoder::Next(Command& out, std::string& reason) {
  if (pos_ >= buf_.size()) return Status::NeedMore;
  out = Command{};
  if (buf_[pos_] == '\0') {
    ++pos_;
    out.kind = Command::Kind::KeepAlive;
    return Status::Command;
  }

  std::size_t end = pos_;
  while (end < buf_.size() && buf_[end] != '\0') {
    const auto b = static_cast<unsigned char>(buf_[end]);
    if (b <= 0x20 || b >= 0x7F) {
      reason = "byte 0x" + Hex(b).substr(2) + " in a command name";
      return Status::Bad;
    }
    // Checked before the byte is accepted: 64 bytes pass and a 65th fails, even when no 0x00 has
    // come yet.
    if (end - pos_ >= kMaxName) {
      reason = "command name longer than " + std::to_string(kMaxName) + " bytes";
      return Status::Bad;
    }
    ++end;
  }
  if (end >= buf_.size()) return Status::NeedMore;

  std::string name = buf_.substr(pos_, end - pos_);
  std::size_t next = end + 1;
  if (IsPlainCommand(name)) {
    pos_ = next;
    out.kind = Command::Kind::Plain;
    out.name = std::move(name);
    return Status::Command;
  }
  if (name != "SET_TEXT_OPTION" && name != "SET_CHECK_OPTION") {
    // Unknown names are taken as commands without payload.
    pos_ = next;
    out.kind = Command::Kind::Unknown;
    out.name = std::move(name);
    return Status::Command;
  }

  if (buf_.size() - next < 4) return Status::NeedMore;
  std::uint32_t raw = 0;
  // Highest byte first: 05 00 00 00 gives 5, and FF FF FF FF gives -1, which the range check
  // refuses before size is used as a length.
  for (int i = 3; i >= 0; --i) raw = (raw << 8) | static_cast<unsigned char>(buf_[next + i]);
  const auto size = static_cast<std::int32_t>(raw);
  if (size < 2 || size > kMaxPayload) {
    reason = name + " with payload size " + std::to_string(size);
    return Status::Bad;
  }
  next += 4;
  if (buf_.size() - next < static_cast<std::size_t>(size)) return Status::NeedMore;
  const Status status = ParsePayload(
      name, std::string_view(buf_).substr(next, static_cast<std::size_t>(size)), out, reason);
  if (status == Status::Command) pos_ = next + static_cast<std::size_t>(size);
  return status;
}

CommandDecoder::Status CommandDecoder::ParsePayload(const std::string& name,
                                                    std::string_view payload, Command& out,
                                                    std::string& reason) {
  const std::size_t nameEnd = payload.find('\0');
  if (nameEnd == 0 || nameEnd == std::string_view::npos) {
    reason = name + " without an option name";
    return Status::Bad;
  }
  out.name = name;
  out.option = std::string(payload.substr(0, nameEnd));
  if (name == "SET_CHECK_OPTION") {
    // One flag byte must follow the name's 0x00: "A", 0x00, 0x01 has nameEnd 1 and size 3.
    if (nameEnd + 2 != payload.size()) {
      reason = name + " payload is not name, 0x00, flag";
      return Status::Bad;
    }
    out.kind = Command::Kind::CheckOption;
    out.flag = static_cast<std::uint8_t>(payload.back());
    return Status::Command;
  }
  // Without the first test a payload of just a name and 0x00 would pass, as its last byte is 0x00,
  // and the length below would wrap around.
  if (nameEnd + 1 == payload.size() || payload.back() != '\0') {
    reason = name + " value without its terminator";
    return Status::Bad;
  }
  out.kind = Command::Kind::TextOption;
  // Everything up to the last byte, so that a stray 0x00 in the value shows in the log.
  out.value = std::string(payload.substr(nameEnd + 1, payload.size() - nameEnd - 2));
  return Status::Command;
}

// Names of plain and unknown commands go in unescaped, since Next admits only bytes 0x21 to 0x7E
// in them.
std::string LogLine(const Command& c) {
  switch (c.kind) {
    case Command::Kind::KeepAlive: return "KEEPALIVE";
    case Command::Kind::Plain: return c.name;
    case Command::Kind::TextOption:
      return c.name + " " + EscapeName(c.option) + " \"" + EscapeValue(Cp1251ToUtf8(c.value)) +
             "\"";
    case Command::Kind::CheckOption:
      return c.name + " " + EscapeName(c.option) + " " + std::to_string(c.flag);
    case Command::Kind::Unknown: return "UNKNOWN " + c.name + " -1";
  }
  return {};
}

}  // namespace sim
