// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Framing and payloads of the server GUI protocol: plain functions over bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wire_codec.h"
#include "wire_records.h"

inline constexpr std::size_t kLinkBufferSize = 32768;
inline constexpr std::int32_t kMaxEventPayload = 16 * 1024 * 1024;  // larger is a broken stream
// Names are short words, but an unknown event of any sane length is skipped, not a broken stream.
inline constexpr std::size_t kMaxEventName = 64 * 1024;

// Writes the frame of one command into buffer (grown when the frame does not fit, never
// truncated) and returns the number of bytes written.
std::size_t EncodeCommand(const TEventRec& command, std::vector<std::uint8_t>& buffer);

// Payload builders. Name and value are UTF-8; they travel in the codec's code page.
std::vector<std::uint8_t> BuildTextOptionPayload(std::string_view name, std::string_view value,
                                                 const TWireCodec& codec = TWireCodec::Default());
std::vector<std::uint8_t> BuildCheckOptionPayload(std::string_view name, bool flag,
                                                  const TWireCodec& codec = TWireCodec::Default());

// What the link does with one event.
enum class TEventAction {
  None,            // unknown name, "MONITOR_STOPPED", or a payload too short for its layout
  ResetSession,    // "OK"
  Stat,            // "STAT": stat filled
  Version,         // "VERSION": version texts filled
  UrlData,         // "URL_DATA": record filled when asked for; sets MonitorStarted
  MonitorStarted,  // "MONITOR_STARTED"
  Options,         // "OPTIONS": record filled when asked for; sets OptionsReceived
};

// Where DecodeEvent puts what it reads. A null record pointer means no handler is installed:
// the payload is then not read, and so not judged either, and the action is still reported.
// The flags that follow from it only say that the server sent the event, which is true
// whatever its payload; a short payload matters only where it would half-fill a record.
// (The version texts are read when Version or Version2 is set.)
struct TDecodeTargets {
  TServerStat* Stat = nullptr;
  std::string* Version = nullptr;
  std::string* Version2 = nullptr;
  TUrlData* UrlData = nullptr;
  TServerConfig* Options = nullptr;
  const TWireCodec* Codec = &TWireCodec::Default();
};

// Reads one event's payload by its layout. Names are compared exactly. A payload shorter than
// its layout (a text without its terminator inside the payload included) fills nothing and
// yields TEventAction::None. Bytes after the layout are ignored.
TEventAction DecodeEvent(const TEventRec& event, const TDecodeTargets& targets);

enum class TSplitStatus {
  Ok,             // every whole event was handed on; an incomplete tail may remain
  ProtocolError,  // the bytes cannot be a frame (negative or huge size, unterminated name)
};

namespace wire_detail {
enum class TScan { Frame, NeedMore, Bad };
// Looks at one frame at the start of [p, p + n), after any zero bytes. Frame: event is filled
// (views into p) and consumed counts the bytes up to the frame's end. NeedMore: consumed counts
// the zero bytes skipped, frameLength is the frame's whole length once its header is complete
// (0 before). Bad: the bytes cannot be a frame.
TScan ScanFrame(const std::uint8_t* p, std::size_t n, TEventRec& event, std::size_t& consumed,
                std::size_t& frameLength);
}  // namespace wire_detail

// Splits bytes that arrive in pieces into events. Unconsumed bytes are kept between calls,
// so an event cut by a read is handed on whole once its last byte arrives. Whole events are
// taken straight from the caller's bytes; only an event cut by the end of a read is copied.
class TEventSplitter {
 public:
  // Calls sink(const TEventRec&) for each whole event, in order. Event views are valid only
  // during the call. After ProtocolError every Feed fails until Reset().
  template <class Sink>
  TSplitStatus Feed(const std::uint8_t* data, std::size_t size, Sink&& sink);

  void Reset();
  std::size_t Pending() const { return FBuffer.size() - FStart; }

 private:
  // How many of the next size bytes the kept event still needs (or may need, while its header
  // is incomplete).
  std::size_t BridgeLength(std::size_t size) const;
  void Compact();
  TSplitStatus Fail();

  std::vector<std::uint8_t> FBuffer;  // kept bytes; the kept event starts at FStart
  std::size_t FStart = 0;
  std::size_t FFrameLength = 0;  // whole length of the kept event once known
  bool FBroken = false;
};

// One received block split on its own (no carry-over), as a convenience for whole blocks.
template <class Sink>
TSplitStatus SplitEvents(const std::uint8_t* block, std::size_t count, Sink&& sink) {
  TEventSplitter splitter;
  return splitter.Feed(block, count, sink);
}

template <class Sink>
TSplitStatus TEventSplitter::Feed(const std::uint8_t* data, std::size_t size, Sink&& sink) {
  using wire_detail::TScan;
  if (FBroken) return TSplitStatus::ProtocolError;
  TEventRec event;
  std::size_t consumed = 0;
  // First finish the event kept from earlier reads, copying no more than it lacks.
  while (Pending() != 0 && size != 0) {
    const std::size_t take = BridgeLength(size);
    FBuffer.insert(FBuffer.end(), data, data + take);
    data += take;
    size -= take;
    for (;;) {
      const TScan scan =
          wire_detail::ScanFrame(FBuffer.data() + FStart, Pending(), event, consumed, FFrameLength);
      FStart += consumed;
      if (scan == TScan::Bad) return Fail();
      if (scan == TScan::NeedMore) break;
      FFrameLength = 0;
      sink(static_cast<const TEventRec&>(event));
    }
    Compact();
  }
  // Nothing kept: whole events come straight from the caller's bytes.
  while (size != 0) {
    const TScan scan = wire_detail::ScanFrame(data, size, event, consumed, FFrameLength);
    data += consumed;
    size -= consumed;
    if (scan == TScan::Bad) return Fail();
    if (scan == TScan::NeedMore) break;
    FFrameLength = 0;
    sink(static_cast<const TEventRec&>(event));
  }
  FBuffer.insert(FBuffer.end(), data, data + size);
  return TSplitStatus::Ok;
}
