// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding speed of a busy monitor: a stream of URL_DATA events read 32768 bytes at a time,
// split and decoded into one record, against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "server_link/wire/wire_protocol.h"

namespace {

// Builds wire bytes by appending in call order, with no padding or alignment, so the sequence of
// calls is the layout. A field left out or written at another width shifts everything after it.
class TStreamWriter {
 public:
  void U8(std::uint8_t v) { bytes.push_back(v); }
  // Low byte first, whatever the host's byte order: Le(200, 2) appends C8 00. Bytes above the
  // width are dropped, and a width over 8 would shift past the 64-bit value.
  void Le(std::uint64_t v, int width) {
    for (int k = 0; k < width; ++k) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  // The zero byte ends the text, so an empty text still takes one byte.
  void Text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
  }
  std::vector<std::uint8_t> bytes;
};

struct TStream {
  std::vector<std::uint8_t> Bytes;
  std::size_t Events = 0;
};

// Tile requests as a map client makes them: start reports without response, finish reports
// with the response and the cache file, interleaved.
TStream MakeUrlDataStream(std::size_t requests) {
  TStream stream;
  std::uint32_t seed = 12345;
  // Unsigned arithmetic wraps at 32 bits, and the fixed seed gives repeated runs of one build the
  // same stream.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const char* hosts[] = {"khms0.example-maps.com", "tile.openstreetmap.example.org",
                         "mt3.satellite-imagery.example.net"};
  for (std::size_t id = 0; id < requests; ++id) {
    const unsigned x = next() % 100000, y = next() % 100000, z = 10 + next() % 10;
    std::string url = "https://" + std::string(hosts[next() % 3]) +
                      "/kh/v=" + std::to_string(900 + next() % 100) +
                      "&hl=en&x=" + std::to_string(x) + "&y=" + std::to_string(y) +
                      "&z=" + std::to_string(z) + "&s=Galileo";
    // Brings the length to between 80 and 120: an 85-byte URL with a draw of 20 is padded to 100
    // with 15 letters.
    url.resize(std::min<std::size_t>(std::max<std::size_t>(url.size(), 80 + next() % 41), 120),
               'a');
    const std::string path = "/var/cache/vantorix/sat/z" + std::to_string(z) + "/" +
                             std::to_string(x / 1024) + "/x" + std::to_string(x) + "/y" +
                             std::to_string(y) + ".jpg";
    for (int finished = 0; finished <= 1; ++finished) {
      // The payload is finished before its frame, since its size goes into the header. A start
      // with a 100-byte URL has 51 bytes of numbers, 101 of URL and two empty texts, 154 in all;
      // name and size add 13.
      TStreamWriter payload;
      payload.Le(id, 4);
      payload.Le(finished ? 200 : 0, 2);
      payload.Le(0, 4);
      payload.Text(url);
      payload.Le(0, 4);
      payload.Le(finished ? 20000 + next() % 30000 : 0, 8);
      payload.Le(0, 4);
      payload.Le(0, 8);
      payload.Le(finished ? next() % 2 * 25000 : 0, 8);
      payload.Le(0, 8);
      payload.U8(static_cast<std::uint8_t>(finished));
      payload.Text(finished ? "HTTP/1.1 200 OK" : "");
      payload.Text(finished ? path : "");
      TStreamWriter frame;
      frame.Text("URL_DATA");
      frame.Le(payload.bytes.size(), 4);
      stream.Bytes.insert(stream.Bytes.end(), frame.bytes.begin(), frame.bytes.end());
      stream.Bytes.insert(stream.Bytes.end(), payload.bytes.begin(), payload.bytes.end());
      ++stream.Events;
    }
  }
  return stream;
}

const TStream& Stream() {
  // Built on the first call, before the caller's timed loop, and shared so that both benchmarks
  // move identical bytes.
  static const TStream stream = MakeUrlDataStream(4096);
  return stream;
}

void BM_DecodeUrlData(benchmark::State& state) {
  const TStream& stream = Stream();
  // Kept across reads and passes, because a read may end inside a frame. The stream ends on a
  // whole frame, so the next pass starts clean.
  TEventSplitter splitter;
  TUrlData record;
  TDecodeTargets targets;
  targets.UrlData = &record;
  std::size_t decoded = 0;
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.Bytes.size(); at += kLinkBufferSize) {
      const std::size_t n = std::min(kLinkBufferSize, stream.Bytes.size() - at);
      splitter.Feed(stream.Bytes.data() + at, n, [&](const TEventRec& event) {
        // Adds 1 only when the event decodes as URL_DATA; the total is checked after the loop, so
        // a rate from lost events isn't reported.
        decoded += DecodeEvent(event, targets) == TEventAction::UrlData;
        benchmark::DoNotOptimize(record);
      });
    }
  }
  if (decoded != stream.Events * state.iterations()) state.SkipWithError("events lost");
  state.SetItemsProcessed(static_cast<std::int64_t>(stream.Events * state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(stream.Bytes.size() * state.iterations()));
}
BENCHMARK(BM_DecodeUrlData);

// The floor: moving the same bytes through a read buffer.
void BM_MemcpyReference(benchmark::State& state) {
  const TStream& stream = Stream();
  std::vector<std::uint8_t> buffer(kLinkBufferSize);
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.Bytes.size(); at += kLinkBufferSize) {
      const std::size_t n = std::min(kLinkBufferSize, stream.Bytes.size() - at);
      std::memcpy(buffer.data(), stream.Bytes.data() + at, n);
      // Together with the clobber, makes the compiler treat the copied bytes as read, so the copy
      // can't be dropped.
      benchmark::DoNotOptimize(buffer.data());
      benchmark::ClobberMemory();
    }
  }
  // Counts the events the bytes hold, though none is split here, so the rates compare directly
  // with decoding.
  state.SetItemsProcessed(static_cast<std::int64_t>(stream.Events * state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(stream.Bytes.size() * state.iterations()));
}
BENCHMARK(BM_MemcpyReference);

}  // namespace

BENCHMARK_MAIN();
