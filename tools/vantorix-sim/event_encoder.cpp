// SPDX-License-Identifier: GPL-3.0-or-later
#include "event_encoder.h"

namespace sim {
namespace {

// Builds events for the byte stream as name, 0x00, a 4-byte payload size and the payload. The
// payload functions write their fields through PutLE and PutText with no tags between them, so the
// order of the calls is the format, and PutLE takes the width from the type it is given.
// EncodeEvent puts the frame around a finished payload.
template <typename T>
void PutLE(std::string& out, T value) {
  // The cast extends the sign and the loop keeps the low bytes, so a 32-bit -1 gives FF FF FF FF.
  auto v = static_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out += static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}

void PutText(std::string& out, std::string_view text) {
  // An inner 0x00 would end the text early on the other side; cut it there ourselves.
  out.append(text.substr(0, text.find('\0')));
  out += '\0';
}

}  // namespace

std::string EncodeEvent(std::string_view name, std::string_view payload) {
  std::string out;
  out.reserve(name.size() + 5 + payload.size());
  PutText(out, name);
  // The size counts the payload alone, which is appended with its zero bytes, unlike the name.
  PutLE(out, static_cast<std::int32_t>(payload.size()));
  out.append(payload);
  return out;
}

std::string StatPayload(const TrafficCounters& c) {
  std::string out;
  // Six 64-bit values, so the payload is 48 bytes.
  for (std::int64_t v : {c.D1, c.D2, c.U1, c.U2, c.R, c.W}) PutLE(out, v);
  return out;
}

std::string VersionPayload(std::string_view version, std::string_view version2) {
  std::string out;
  PutText(out, version);
  PutText(out, version2);
  return out;
}

std::string OptionsPayload(const ServerSettings& s) {
  std::string out;
  PutLE(out, s.ServerPort);
  PutLE(out, s.UpdateRoot);
  PutLE(out, s.CacheOnly);
  PutText(out, s.TileCachePath);
  PutText(out, s.FileCachePath);
  PutLE(out, s.TcWrite);
  PutLE(out, s.TestTiles);
  PutLE(out, s.AnyVersion);
  PutLE(out, s.MaxZoom);
  PutLE(out, s.GuiPort);
  return out;
}

std::string UrlDataPayload(const UrlReport& r) {
  std::string out;
  out.reserve(64 + r.Url.size() + r.Response.size() + r.FilePath.size());
  PutLE(out, r.Id);
  PutLE(out, r.HttpCode);
  PutLE(out, r.ErrorCode);
  PutText(out, r.Url);
  PutLE(out, r.Aux1);
  PutLE(out, r.InetBytes);
  PutLE(out, r.Aux2);
  PutLE(out, r.Aux3);
  PutLE(out, r.CacheBytes);
  PutLE(out, r.Aux4);
  PutLE(out, r.Finished);
  PutText(out, r.Response);
  PutText(out, r.FilePath);
  return out;
}

std::string MalformedEvent() {
  std::string out;
  PutText(out, "STAT");
  // No payload can have the length -1, so a reader that checks the size can tell the event is
  // broken.
  PutLE(out, static_cast<std::int32_t>(-1));
  return out;
}

}  // namespace sim
