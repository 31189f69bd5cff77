// Feeds arbitrary bytes, cut into reads of varying sizes, through the event splitter and the
// decoder. Besides the sanitizers it checks that the cuts change nothing: the same events, in
// the same order, with the same outcome as when the whole input arrives at once, and that every
// decoded text is valid UTF-8.
//
// Input: byte 0 says how many of the following bytes give read sizes (0..7, 0: one read);
// those bytes, each a read size of 1..256, are used in turn; the rest is the stream.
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
    targets_.Stat = &stat_;
    targets_.Version = &version_;
    targets_.Version2 = &version2_;
    targets_.UrlData = &urlData_;
    targets_.Options = &options_;
  }

  void operator()(const TEventRec& event) {
    Check(event.PayloadSize >= 0 && event.PayloadSize <= kMaxEventPayload);
    Check((event.Payload == nullptr) == (event.PayloadSize == 0));
    Check(!event.Name.empty() && event.Name.size() < kMaxEventName);
    TOutcome outcome;
    outcome.Name = event.Name;
    if (event.Payload) outcome.Payload.assign(event.Payload, event.Payload + event.PayloadSize);
    outcome.Action = DecodeEvent(event, targets_);
    CheckUtf8(version_);
    CheckUtf8(version2_);
    CheckUtf8(urlData_.Url);
    CheckUtf8(urlData_.Response);
    CheckUtf8(urlData_.FilePath);
    CheckUtf8(options_.TileCachePath);
    CheckUtf8(options_.FileCachePath);
    outcome.UrlData = urlData_;
    outcome.Options = options_;
    outcome.Stat = stat_;
    outcome.Version = version_;
    outcome.Version2 = version2_;
    run.Events.push_back(std::move(outcome));
  }

  TRun run;

 private:
  TServerStat stat_;
  std::string version_, version2_;
  TUrlData urlData_;
  TServerConfig options_;
  TDecodeTargets targets_;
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
    whole.run.ProtocolError =
        splitter.Feed(stream, streamSize, whole) == TSplitStatus::ProtocolError;
    whole.run.Pending = splitter.Pending();
  }

  TDecoder pieces;
  TEventSplitter splitter;
  std::size_t at = 0;
  for (std::size_t k = 0; at < streamSize; ++k) {
    const std::size_t read = sizeBytes ? std::size_t{sizes[k % sizeBytes]} + 1 : streamSize;
    const std::size_t n = std::min(read, streamSize - at);
    if (splitter.Feed(stream + at, n, pieces) == TSplitStatus::ProtocolError) {
      pieces.run.ProtocolError = true;
      break;
    }
    at += n;
  }
  if (!pieces.run.ProtocolError) pieces.run.Pending = splitter.Pending();

  Check(pieces.run.ProtocolError == whole.run.ProtocolError);
  Check(pieces.run.Events == whole.run.Events);
  Check(pieces.run.Pending == whole.run.Pending);

  // After an error the splitter stays broken until it is reset.
  if (pieces.run.ProtocolError) {
    const std::uint8_t ok[] = {'O', 'K', 0, 0, 0, 0, 0};
    std::size_t seen = 0;
    auto count = [&seen](const TEventRec&) { ++seen; };
    Check(splitter.Feed(ok, sizeof ok, count) == TSplitStatus::ProtocolError && seen == 0);
    splitter.Reset();
    Check(splitter.Feed(ok, sizeof ok, count) == TSplitStatus::Ok && seen == 1);
  }

  // The command side: any text makes a well-formed payload and frame.
  const std::string text(reinterpret_cast<const char*>(stream), std::min<std::size_t>(streamSize, 300));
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
