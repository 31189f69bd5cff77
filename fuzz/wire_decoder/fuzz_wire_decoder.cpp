// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes, cut into reads of varying sizes, through the event splitter and the
// decoder. Besides the sanitizers it checks that the cuts change nothing: the same events, in
// the same order, with the same outcome as when the whole input arrives at once, and that every
// decoded text is valid UTF-8.
//
// Input: byte 0 says how many of the following bytes give read sizes (0..7, 0: one read);
// those bytes are used in turn, each a read size (ReadSize); the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server_link/wire/wire_protocol.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckUtf8(const std::string& text) { Check(TWireCodec::SanitizeUtf8(text) == text); }

// 1..128 bytes for the bytes below 0x80, else whole multiples of 256 up to the link's read
// buffer, so frames cut by a full 32 KiB read are tried as well as small cuts.
std::size_t ReadSize(std::uint8_t b) {
  return b < 0x80 ? std::size_t{b} + 1u : std::size_t{b - 0x7Fu} * 256u;
}

struct TOutcome {
  std::string Name;
  std::vector<std::uint8_t> Payload;
  TEventAction Action = TEventAction::None;
  TUrlData UrlData;
  TServerConfig Options;
  TServerStat Stat;
  std::string Version, Version2;
  bool operator==(const TOutcome&) const = default;
};

struct TRun {
  std::vector<TOutcome> Events;
  bool ProtocolError = false;
  std::size_t Pending = 0;
};

class TDecoder {
 public:
  TDecoder() {
    FTargets.Stat = &FStat;
    FTargets.Version = &FVersion;
    FTargets.Version2 = &FVersion2;
    FTargets.UrlData = &FUrlData;
    FTargets.Options = &FOptions;
  }

  void operator()(const TEventRec& event) {
    Check(event.PayloadSize >= 0 && event.PayloadSize <= kMaxEventPayload);
    Check((event.Payload == nullptr) == (event.PayloadSize == 0));
    Check(!event.Name.empty() && event.Name.size() < kMaxEventName);
    TOutcome outcome;
    outcome.Name = event.Name;
    if (event.Payload) outcome.Payload.assign(event.Payload, event.Payload + event.PayloadSize);
    outcome.Action = DecodeEvent(event, FTargets);
    CheckUtf8(FVersion);
    CheckUtf8(FVersion2);
    CheckUtf8(FUrlData.Url);
    CheckUtf8(FUrlData.Response);
    CheckUtf8(FUrlData.FilePath);
    CheckUtf8(FOptions.TileCachePath);
    CheckUtf8(FOptions.FileCachePath);
    outcome.UrlData = FUrlData;
    outcome.Options = FOptions;
    outcome.Stat = FStat;
    outcome.Version = FVersion;
    outcome.Version2 = FVersion2;
    Run.Events.push_back(std::move(outcome));
  }

  TRun Run;

 private:
  TServerStat FStat;
  std::string FVersion, FVersion2;
  TUrlData FUrlData;
  TServerConfig FOptions;
  TDecodeTargets FTargets;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t sizeBytes = std::min<std::size_t>(data[0] % 8, size - 1);
  const std::uint8_t* sizes = data + 1;
  const std::uint8_t* stream = data + 1 + sizeBytes;
  const std::size_t streamSize = size - 1 - sizeBytes;

  TDecoder whole;
  {
    TEventSplitter splitter;
    whole.Run.ProtocolError =
        splitter.Feed(stream, streamSize, whole) == TSplitStatus::ProtocolError;
    whole.Run.Pending = splitter.Pending();
  }

  TDecoder pieces;
  TEventSplitter splitter;
  std::size_t at = 0;
  for (std::size_t k = 0; at < streamSize; ++k) {
    const std::size_t read = sizeBytes ? ReadSize(sizes[k % sizeBytes]) : streamSize;
    const std::size_t n = std::min(read, streamSize - at);
    if (splitter.Feed(stream + at, n, pieces) == TSplitStatus::ProtocolError) {
      pieces.Run.ProtocolError = true;
      break;
    }
    at += n;
  }
  if (!pieces.Run.ProtocolError) pieces.Run.Pending = splitter.Pending();

  Check(pieces.Run.ProtocolError == whole.Run.ProtocolError);
  Check(pieces.Run.Events == whole.Run.Events);
  Check(pieces.Run.Pending == whole.Run.Pending);

  // After an error the splitter stays broken until it is reset.
  if (pieces.Run.ProtocolError) {
    const std::uint8_t ok[] = {'O', 'K', 0, 0, 0, 0, 0};
    std::size_t seen = 0;
    auto count = [&seen](const TEventRec&) { ++seen; };
    Check(splitter.Feed(ok, sizeof ok, count) == TSplitStatus::ProtocolError && seen == 0);
    splitter.Reset();
    Check(splitter.Feed(ok, sizeof ok, count) == TSplitStatus::Ok && seen == 1);
  }

  // The command side: any text makes a well-formed payload and frame.
  const std::string text(reinterpret_cast<const char*>(stream),
                         std::min<std::size_t>(streamSize, 300));
  const std::vector<std::uint8_t> payload = BuildTextOptionPayload("OPT_TILE_PATH", text);
  Check(payload.size() >= 2 && payload.back() == 0);
  std::size_t zeros = 0;
  for (std::uint8_t b : payload) zeros += b == 0;
  Check(zeros == 2);  // exactly the two terminators
  TEventRec command;
  command.Name = "SET_TEXT_OPTION";
  command.Payload = payload.data();
  command.PayloadSize = static_cast<std::int32_t>(payload.size());
  std::vector<std::uint8_t> buffer(64);
  Check(EncodeCommand(command, buffer) == 16 + 4 + payload.size());
  CheckUtf8(TWireCodec::Default().ToUtf8(text));
  return 0;
}
