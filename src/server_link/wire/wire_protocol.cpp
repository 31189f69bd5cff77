// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire_protocol.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "wire_text_scan.h"

namespace {

// Turns commands into wire frames and wire bytes back into records. For incoming data, ScanFrame
// finds one frame and fills an event whose payload points into the scanned bytes. DecodeEvent then
// picks a layout by name, and a reader locates the fields before any are copied into the caller's
// record. Those payload pointers last only as long as the scanned bytes, so decoding must happen
// before the bytes move. The splitter methods at the end manage the bytes of a cut event between
// reads.
constexpr std::size_t kSizeField = 4;
constexpr std::size_t kUrlDataHead = 10;    // Id, HttpCode, ErrorCode
// 4 + 8 + 4 + 8 + 8 + 8 + 1 bytes, packed without padding; the offsets used in ReadUrlData must
// add up to this.
constexpr std::size_t kUrlDataMiddle = 41;  // Aux1 .. Finished
constexpr std::size_t kOptionsHead = 4;     // ServerPort, UpdateRoot, CacheOnly
// Three single bytes, a 4-byte MaxZoom and a 2-byte GuiPort.
constexpr std::size_t kOptionsTail = 9;     // TcWrite .. GuiPort

template <class T>
T ReadLE(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    T value;
    std::memcpy(&value, p, sizeof value);  // one load; the bytes need not be aligned
    return value;
  } else {
    using U = std::make_unsigned_t<T>;
    // Built up in the unsigned type and converted once at the end, so no shift works on a negative
    // value. Bytes 34 12 give 0x1234.
    U value = 0;
    for (std::size_t k = 0; k < sizeof(T); ++k) value |= static_cast<U>(p[k]) << (8 * k);
    return static_cast<T>(value);
  }
}

// Names are short: compared eight bytes at a time, without a library call.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  auto word = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  // An 11-byte name takes one 8-byte step here, and the loop below compares the last three bytes
  // singly.
  for (; i + 8 <= a.size(); i += 8)
    if (word(a.data() + i) != word(b.data() + i)) return false;
  for (; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Lowest byte first whatever the host order: 0x01020304 is written as 04 03 02 01.
void WriteLE32(std::uint8_t* p, std::uint32_t value) {
  for (std::size_t k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// Walks a payload; every step fails rather than read past its end.
class TPayloadReader {
 public:
  // A null payload or a size of zero or less counts as no bytes at all, so the first field or text
  // asked for fails.
  explicit TPayloadReader(const TEventRec& event)
      : FAt(event.Payload),
        FLeft(event.Payload && event.PayloadSize > 0 ? static_cast<std::size_t>(event.PayloadSize)
                                                     : 0) {}

  // The count is checked before anything moves, so a failed call leaves the position as it was.
  // The returned pointer refers to the payload itself, not to a copy.
  bool Take(std::size_t count, const std::uint8_t*& field) {
    if (count > FLeft) return false;
    field = FAt;
    Advance(count);
    return true;
  }

  struct TText {
    std::string_view Bytes;
    bool Ascii = true;
  };
  // An empty text is a lone zero byte: it succeeds with length 0. Without a terminator in the
  // remaining bytes the call fails and nothing advances.
  bool Text(TText& text) {
    const wire_detail::TTextEnd end = wire_detail::FindTextEnd(FAt, FLeft);
    if (!end.Found) return false;
    text.Bytes = std::string_view(reinterpret_cast<const char*>(FAt), end.Length);
    text.Ascii = end.Ascii;
    // The extra one steps over the terminator, so the next field starts right after it.
    Advance(end.Length + 1);
    return true;
  }

 private:
  void Advance(std::size_t count) {
    FAt += count;
    FLeft -= count;
  }
  // These two change together: FAt + FLeft stays at the payload's end.
  const std::uint8_t* FAt;
  std::size_t FLeft;
};

using TText = TPayloadReader::TText;

// ASCII is the same in the code page and in UTF-8.
void CodePageText(const TText& text, const TWireCodec& codec, std::string& out) {
  if (text.Ascii)
    out.assign(text.Bytes);
  else
    codec.ToUtf8(text.Bytes, out);
}

void Utf8Text(const TText& text, std::string& out) {
  if (text.Ascii)
    out.assign(text.Bytes);
  else
    TWireCodec::SanitizeUtf8(text.Bytes, out);
}

bool ReadStat(const TEventRec& event, TServerStat& stat) {
  TPayloadReader reader(event);
  const std::uint8_t* p;
  // One check covers all six counters, so the fixed offsets below need none of their own.
  if (!reader.Take(kStatPayloadSize, p)) return false;
  stat.CounterD1 = ReadLE<std::int64_t>(p + 0);
  stat.CounterD2 = ReadLE<std::int64_t>(p + 8);
  stat.CounterU1 = ReadLE<std::int64_t>(p + 16);
  stat.CounterU2 = ReadLE<std::int64_t>(p + 24);
  stat.CounterR = ReadLE<std::int64_t>(p + 32);
  stat.CounterW = ReadLE<std::int64_t>(p + 40);
  return true;
}

// Both texts must be present even when only one is wanted. They are located before either is
// assigned, so a missing second text leaves both targets unchanged.
bool ReadVersion(const TEventRec& event, const TDecodeTargets& targets, const TWireCodec& codec) {
  TPayloadReader reader(event);
  TText first, second;
  if (!reader.Text(first) || !reader.Text(second)) return false;
  if (targets.Version) CodePageText(first, codec, *targets.Version);
  if (targets.Version2) CodePageText(second, codec, *targets.Version2);
  return true;
}

// The whole layout is located before the record is touched, so a short payload fills nothing.
bool ReadUrlData(const TEventRec& event, TUrlData& data, const TWireCodec& codec) {
  TPayloadReader reader(event);
  const std::uint8_t* head;
  const std::uint8_t* middle;
  TText url, response, filePath;
  if (!reader.Take(kUrlDataHead, head) || !reader.Text(url) ||
      !reader.Take(kUrlDataMiddle, middle) || !reader.Text(response) || !reader.Text(filePath))
    return false;
  data.Id = ReadLE<std::int32_t>(head + 0);
  data.HttpCode = ReadLE<std::uint16_t>(head + 4);
  // Offset 6 is not a multiple of 4; ReadLE copes with unaligned fields.
  data.ErrorCode = ReadLE<std::uint32_t>(head + 6);
  CodePageText(url, codec, data.Url);
  data.Aux1 = ReadLE<std::int32_t>(middle + 0);
  data.InetBytes = ReadLE<std::uint64_t>(middle + 4);
  data.Aux2 = ReadLE<std::int32_t>(middle + 12);
  data.Aux3 = ReadLE<std::int64_t>(middle + 16);
  data.CacheBytes = ReadLE<std::uint64_t>(middle + 24);
  data.Aux4 = ReadLE<std::int64_t>(middle + 32);
  data.Finished = middle[40];
  CodePageText(response, codec, data.Response);
  Utf8Text(filePath, data.FilePath);
  return true;
}

// The tail's position depends on the lengths of both paths, so the fields have to be taken in wire
// order. The config is written only once all of them are found.
bool ReadOptions(const TEventRec& event, TServerConfig& config, const TWireCodec& codec) {
  TPayloadReader reader(event);
  const std::uint8_t* head;
  const std::uint8_t* tail;
  TText tilePath, filePath;
  if (!reader.Take(kOptionsHead, head) || !reader.Text(tilePath) || !reader.Text(filePath) ||
      !reader.Take(kOptionsTail, tail))
    return false;
  config.ServerPort = ReadLE<std::uint16_t>(head + 0);
  config.UpdateRoot = head[2];
  config.CacheOnly = head[3];
  CodePageText(tilePath, codec, config.TileCachePath);
  CodePageText(filePath, codec, config.FileCachePath);
  config.TcWrite = tail[0];
  config.TestTiles = tail[1];
  config.AnyVersion = tail[2];
  config.MaxZoom = ReadLE<std::int32_t>(tail + 3);
  config.GuiPort = ReadLE<std::uint16_t>(tail + 7);
  return true;
}

// The extra zero bytes serve as a terminator for a text option and as the flag's place for a check
// option. Name "A" with value "12" and one extra byte gives 'A', 0, '1', '2', 0.
std::vector<std::uint8_t> JoinPayload(const std::string& name, const std::string& value,
                                      std::size_t extra) {
  // name, 0x00, value, then `extra` more zero bytes.
  std::vector<std::uint8_t> payload(name.size() + 1 + value.size() + extra, 0);
  std::memcpy(payload.data(), name.data(), name.size());
  std::memcpy(payload.data() + name.size() + 1, value.data(), value.size());
  return payload;
}

}  // namespace

std::size_t EncodeCommand(const TEventRec& command, std::vector<std::uint8_t>& buffer) {
  // A negative size cannot be sent; such a payload goes out empty rather than misframed.
  const std::size_t payloadSize = command.Payload && command.PayloadSize > 0
                                      ? static_cast<std::size_t>(command.PayloadSize)
                                      : 0;
  const std::size_t nameSize = command.Name.size();
  // A null payload leaves out the size field too: "OK" alone takes 3 bytes. With a 3-byte payload
  // it takes 2 + 1 + 4 + 3 = 10. A non-null payload of size zero still sends its size field.
  const std::size_t frameSize = nameSize + 1 + (command.Payload ? kSizeField + payloadSize : 0);
  // The buffer is not shrunk, so it may hold old bytes beyond the frame; send only the returned
  // count.
  if (buffer.size() < frameSize) buffer.resize(frameSize);
  std::uint8_t* out = buffer.data();
  std::memcpy(out, command.Name.data(), nameSize);
  out[nameSize] = 0;
  if (command.Payload) {
    WriteLE32(out + nameSize + 1, static_cast<std::uint32_t>(payloadSize));
    if (payloadSize) std::memcpy(out + nameSize + 1 + kSizeField, command.Payload, payloadSize);
  }
  return frameSize;
}

std::vector<std::uint8_t> BuildTextOptionPayload(std::string_view name, std::string_view value,
                                                 const TWireCodec& codec) {
  return JoinPayload(codec.FromUtf8(name), codec.FromUtf8(value), 1);
}

std::vector<std::uint8_t> BuildCheckOptionPayload(std::string_view name, bool flag,
                                                  const TWireCodec& codec) {
  std::vector<std::uint8_t> payload = JoinPayload(codec.FromUtf8(name), std::string(), 1);
  // With an empty value the one extra byte directly follows the name's terminator, and that byte
  // is the flag.
  payload.back() = flag ? 1 : 0;
  return payload;
}

TEventAction DecodeEvent(const TEventRec& event, const TDecodeTargets& targets) {
  const TWireCodec& codec = targets.Codec ? *targets.Codec : TWireCodec::Default();
  const std::string_view name = event.Name;
  if (name == "OK") return TEventAction::ResetSession;
  if (name == "STAT") {
    if (!targets.Stat) return TEventAction::Stat;
    // Read into a local first, so the caller's record changes only after a complete read.
    TServerStat stat;
    if (!ReadStat(event, stat)) return TEventAction::None;
    *targets.Stat = stat;
    return TEventAction::Stat;
  }
  if (name == "VERSION") {
    if (!targets.Version && !targets.Version2) return TEventAction::Version;
    return ReadVersion(event, targets, codec) ? TEventAction::Version : TEventAction::None;
  }
  if (name == "URL_DATA") {
    if (!targets.UrlData) return TEventAction::UrlData;
    return ReadUrlData(event, *targets.UrlData, codec) ? TEventAction::UrlData : TEventAction::None;
  }
  if (name == "MONITOR_STARTED") return TEventAction::MonitorStarted;
  if (name == "MONITOR_STOPPED") return TEventAction::None;
  if (name == "OPTIONS") {
    if (!targets.Options) return TEventAction::Options;
    return ReadOptions(event, *targets.Options, codec) ? TEventAction::Options : TEventAction::None;
  }
  return TEventAction::None;
}

namespace wire_detail {

TScan ScanFrame(const std::uint8_t* p, std::size_t n, TEventRec& event, std::size_t& consumed,
                std::size_t& frameLength) {
  std::size_t i = 0;
  while (i < n && p[i] == 0) ++i;
  // Skipped zeros are reported even when no frame follows, so the caller can drop them and the
  // next scan starts at the name.
  consumed = i;
  frameLength = 0;
  if (i == n) return TScan::NeedMore;
  const std::uint8_t* name = p + i;
  const std::size_t available = n - i;
  const wire_detail::TTextEnd end = FindTextEnd(name, std::min(available, kMaxEventName));
  // The terminator must lie within the first 65536 bytes, so the longest accepted name has 65535.
  // With fewer bytes at hand it may still arrive.
  if (!end.Found) return available >= kMaxEventName ? TScan::Bad : TScan::NeedMore;
  const std::size_t nameSize = end.Length;
  const std::size_t header = nameSize + 1 + kSizeField;
  if (available < header) return TScan::NeedMore;
  // Read as signed, so a size with its top bit set comes out negative and is rejected below,
  // before it can enter the length sum.
  const std::int32_t payloadSize = ReadLE<std::int32_t>(name + nameSize + 1);
  if (payloadSize < 0 || payloadSize > kMaxEventPayload) return TScan::Bad;
  // A "STAT" frame is 4 + 1 + 4 bytes of header plus 48 of payload, 57 in all. Leading zeros are
  // not counted here, but they are in consumed.
  const std::size_t length = header + static_cast<std::size_t>(payloadSize);
  if (available < length) {
    frameLength = length;
    return TScan::NeedMore;
  }
  // Streams repeat one name many times over; the record is reused, so skip the copy then.
  const std::string_view nameView(reinterpret_cast<const char*>(name), nameSize);
  if (!SameName(event.Name, nameView)) event.Name.assign(nameView);
  // A zero size yields a null pointer, which keeps the rule that Payload is null exactly when
  // there is none.
  event.Payload = payloadSize ? name + header : nullptr;
  event.PayloadSize = payloadSize;
  consumed = i + length;
  return TScan::Frame;
}

}  // namespace wire_detail

// With 20 bytes kept of a 57-byte frame this asks for 37, leaving later events to be read straight
// from the caller's bytes.
std::size_t TEventSplitter::BridgeLength(std::size_t size) const {
  const std::size_t pending = Pending();
  // Until the header is complete the length is unknown: take at most a whole header's worth.
  const std::size_t wanted = FFrameLength
                                 ? FFrameLength - pending
                                 : kMaxEventName + kSizeField - std::min(pending, kMaxEventName);
  // Feed loops while input remains, so at least one byte has to move in each round.
  return std::min(size, std::max<std::size_t>(wanted, 1));
}

// Feed calls this after the sink has returned, because clearing or erasing here invalidates event
// views into the buffer.
void TEventSplitter::Compact() {
  if (FStart == FBuffer.size()) {
    FBuffer.clear();
    FStart = 0;
    // A rare huge event should not pin its memory for the rest of the connection.
    if (FBuffer.capacity() > 8 * kLinkBufferSize) FBuffer.shrink_to_fit();
  } else if (FStart >= FBuffer.size() - FStart) {
    // Moving no more bytes than were consumed keeps the cost linear in the bytes fed.
    FBuffer.erase(FBuffer.begin(), FBuffer.begin() + static_cast<std::ptrdiff_t>(FStart));
    // With 60 bytes consumed and 40 left, the 40 move to the front. With 40 consumed and 60 left,
    // nothing moves and FStart keeps the offset.
    FStart = 0;
  }
}

// After a bad frame there is no known place where the next one starts, so the kept bytes are
// dropped and the flag makes later Feed calls fail.
TSplitStatus TEventSplitter::Fail() {
  FBroken = true;
  FBuffer.clear();
  FStart = 0;
  FFrameLength = 0;
  return TSplitStatus::ProtocolError;
}

void TEventSplitter::Reset() {
  FBuffer.clear();
  // Must follow the clear, since shrinking can only release room the contents do not use.
  FBuffer.shrink_to_fit();
  FStart = 0;
  // A length left from the old stream would make BridgeLength count towards the wrong frame.
  FFrameLength = 0;
  FBroken = false;
}
