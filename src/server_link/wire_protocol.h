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
inline constexpr std::size_t kMaxEventName = 256;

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
// the event is then not read, but its action is still reported.
struct TDecodeTargets {
  TServerStat* Stat = nullptr;
  std::string* Version = nullptr;
  std::string* Version2 = nullptr;
  TUrlData* UrlData = nullptr;
  TServerConfig* Options = nullptr;
  const TWireCodec* Codec = &TWireCodec::Default();
};

// Reads one event's payload by its layout. A payload shorter than its layout fills nothing
// and yields TEventAction::None.
TEventAction DecodeEvent(const TEventRec& event, const TDecodeTargets& targets);

enum class TSplitStatus {
  Ok,             // every whole event was handed on; an incomplete tail may remain
  ProtocolError,  // the bytes cannot be a frame (negative or huge size, unterminated name)
};

// Splits bytes that arrive in pieces into events. Unconsumed bytes are kept between calls,
// so an event cut by a read is handed on whole once its last byte arrives.
class TEventSplitter {
 public:
  // Calls sink(const TEventRec&) for each whole event, in order. Event views are valid only
  // during the call. After ProtocolError the splitter must be Reset() before further use.
  template <class Sink>
  TSplitStatus Feed(const std::uint8_t* data, std::size_t size, Sink&& sink);

  void Reset();
  std::size_t Pending() const { return buffer_.size() - start_; }

 private:
  // Finds the next whole event at start_; returns false when more bytes are needed.
  bool Next(TEventRec& event, TSplitStatus& status);
  void Compact();

  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
};

// One received block split on its own (no carry-over), as a convenience for whole blocks.
template <class Sink>
TSplitStatus SplitEvents(const std::uint8_t* block, std::size_t count, Sink&& sink) {
  TEventSplitter splitter;
  return splitter.Feed(block, count, sink);
}

template <class Sink>
TSplitStatus TEventSplitter::Feed(const std::uint8_t* data, std::size_t size, Sink&& sink) {
  buffer_.insert(buffer_.end(), data, data + size);
  TEventRec event;
  TSplitStatus status = TSplitStatus::Ok;
  while (Next(event, status)) sink(static_cast<const TEventRec&>(event));
  Compact();
  return status;
}
