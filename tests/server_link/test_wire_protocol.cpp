// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "server_link/wire/wire_protocol.h"
#include "wire_bytes.h"

namespace {

// The returned record borrows: Payload points into the caller's vector, so that vector must
// outlive the event. A temporary passed inside one full expression is fine, since it lives until
// that expression ends. An empty vector gives a null pointer with size 0, the same pairing that
// TCollector demands of the splitter.
TEventRec EventOf(std::string name, const TBytes& payload) {
  TEventRec event;
  event.Name = std::move(name);
  event.Payload = payload.empty() ? nullptr : payload.data();
  event.PayloadSize = static_cast<std::int32_t>(payload.size());
  return event;
}

// Returns only the bytes the encoder reports as written, so comparisons are not disturbed by the
// zero fill behind them. EncodeCommand may enlarge the vector it is given, which is why the count
// is checked against the size after the call and not against bufferSize.
TBytes EncodeToBytes(const TEventRec& command, std::size_t bufferSize = kLinkBufferSize) {
  std::vector<std::uint8_t> buffer(bufferSize, 0);
  const std::size_t written = EncodeCommand(command, buffer);
  EXPECT_LE(written, buffer.size());
  return TBytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written));
}

// The length comes from the view, not from a terminator, so zero bytes inside the text survive the
// conversion.
TBytes AsBytes(std::string_view s) { return TBytes(s.begin(), s.end()); }

// cp1251 bytes of "Привет, мир" (Hello, world) and the same text in UTF-8.
const std::string kCyrillicCp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";
// Nine of the eleven characters are Cyrillic and take two bytes each here, so this text is 20
// bytes long against 11 in cp1251. A conversion that merely copied bytes, or assumed equal
// lengths, would show up at once.
const std::string kCyrillicUtf8 = "Привет, мир";

// ---------------------------------------------------------------- commands

TEST(EncodeCommand, CommandsWithoutPayloadAreNameAndTerminator) {
  // With no payload the frame ends at the name's terminator and carries no size field at all. This
  // differs from events, where Frame("OK", {}) still has four size bytes.
  for (const char* name :
       {"GET_STAT", "GET_VERSION", "GET_OPTIONS", "START_MONITOR", "STOP_MONITOR"}) {
    SCOPED_TRACE(name);
    TEventRec command;
    command.Name = name;
    EXPECT_EQ(EncodeToBytes(command), TBytesBuilder().Text(name).Take());
  }
  TEventRec stat;
  stat.Name = "GET_STAT";
  // Eight letters and one terminator make 9. A zero size field written after the name would make
  // it 13.
  EXPECT_EQ(EncodeToBytes(stat).size(), 9u);
}

TEST(EncodeCommand, TextOptionMaxZoomIsByteExact) {
  // The payload is two terminated texts back to back: 11 letters + 1 zero + 1 digit + 1 zero = 14
  // bytes.
  const TBytes payload = BuildTextOptionPayload("OPT_MAXZOOM", "5");
  ASSERT_EQ(payload.size(), 14u);
  EXPECT_EQ(payload, TBytesBuilder().Text("OPT_MAXZOOM").Text("5").Take());

  const TBytes frame = EncodeToBytes(EventOf("SET_TEXT_OPTION", payload));
  // The view is given its length of 16 explicitly, because a view built from the bare literal
  // would stop before the zero and lose the terminator. The next four bytes are the payload size
  // in little-endian order: 14 is 0E 00 00 00.
  const TBytes expected = Concat({AsBytes(std::string_view("SET_TEXT_OPTION\0", 16)),
                                  TBytes{0x0E, 0x00, 0x00, 0x00}, payload});
  EXPECT_EQ(frame, expected);
  EXPECT_EQ(frame.size(), 16u + 4u + 14u);
}

TEST(EncodeCommand, CheckOptionPayloadEndsWithTerminatorAndFlag) {
  // Thirteen letters put the terminator at index 13 and the flag at index 14. The flag is a raw
  // byte with no terminator of its own, unlike the value of a text option.
  const TBytes on = BuildCheckOptionPayload("OPT_CACHEONLY", true);
  ASSERT_EQ(on.size(), 15u);
  EXPECT_EQ(on, TBytesBuilder().Text("OPT_CACHEONLY").U8(1).Take());
  EXPECT_EQ(on[13], 0x00);
  EXPECT_EQ(on[14], 0x01);

  // False is sent as an explicit zero byte. It is part of the payload and counts in its size, so
  // it must not be mistaken for a second terminator and dropped.
  const TBytes off = BuildCheckOptionPayload("OPT_UPDATEROOT", false);
  EXPECT_EQ(off, TBytesBuilder().Text("OPT_UPDATEROOT").U8(0).Take());

  const TBytes frame = EncodeToBytes(EventOf("SET_CHECK_OPTION", on));
  EXPECT_EQ(frame, Concat({TBytesBuilder().Text("SET_CHECK_OPTION").U32(15).Take(), on}));
}

TEST(EncodeCommand, OptionTextsTravelInCp1251) {
  struct TCase {
    std::string Utf8;
    std::string Wire;
  };
  // Substitution goes by character where the input is valid: each of the two Japanese characters
  // takes three UTF-8 bytes but becomes one question mark. In the invalid pair FF FE each byte
  // gets its own. The embedded-zero case needs an explicit length of 3, or the std::string would
  // end after "a".
  const TCase cases[] = {
      {"C:\\Кэш\\tiles", "C:\\\xCA\xFD\xF8\\tiles"},
      {kCyrillicUtf8, kCyrillicCp1251},
      {"Ёё№€", "\xA8\xB8\xB9\x88"},
      {"日本", "??"},                   // no cp1251 byte
      {std::string("a\0b", 3), "a?b"},  // a zero would end the wire text early
      {"\xFF\xFE", "??"},               // invalid UTF-8
      {"\xEF\xBF\xBD", "?"},            // U+FFFD has no byte either, 0x98 notwithstanding
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Wire);
    EXPECT_EQ(BuildTextOptionPayload("OPT_TILE_PATH", c.Utf8),
              TBytesBuilder().Text("OPT_TILE_PATH").Text(c.Wire).Take());
  }
}

TEST(EncodeCommand, OverlongCommandIsEncodedWholeIntoAGrownBuffer) {
  std::string value(40000, 'x');
  // The last character differs from the rest, so an encoder that cut the value short or repeated
  // an earlier part of it could not produce the expected tail.
  value.back() = 'y';
  const TBytes payload = BuildTextOptionPayload("OPT_FILE_PATH", value);
  std::vector<std::uint8_t> buffer(kLinkBufferSize, 0);
  // The size is worked out from the payload: 13 + 1 + 40000 + 1 = 40015 bytes, and with the
  // 16-byte name and 4-byte size field the frame is 40035 bytes. The caller must use the returned
  // count, because the vector's own size says nothing about where the frame ends.
  const std::size_t written = EncodeCommand(EventOf("SET_TEXT_OPTION", payload), buffer);

  const TBytes expected = Concat({TBytesBuilder()
                                      .Text("SET_TEXT_OPTION")
                                      .U32(static_cast<std::uint32_t>(payload.size()))
                                      .Take(),
                                  payload});
  ASSERT_EQ(written, expected.size());
  // This has to hold before the next statement forms an iterator at begin() + written, so it is an
  // ASSERT that leaves the test and not an EXPECT that carries on.
  ASSERT_GE(buffer.size(), written);
  EXPECT_EQ(TBytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written)),
            expected);
}

TEST(EncodeCommand, ShortFrameLeavesALargerBufferItsSize) {
  // The 0xAA fill makes untouched bytes recognisable; with a zero fill a stray terminator past the
  // frame would go unnoticed. The 11 letters and their zero occupy indexes 0 to 11, so index 12
  // must still hold the fill.
  std::vector<std::uint8_t> buffer(kLinkBufferSize, 0xAA);
  TEventRec command;
  command.Name = "GET_OPTIONS";
  EXPECT_EQ(EncodeCommand(command, buffer), 12u);
  EXPECT_EQ(buffer.size(), kLinkBufferSize);
  EXPECT_EQ(buffer[11], 0x00);
  EXPECT_EQ(buffer[12], 0xAA);  // nothing written past the frame
}

// ---------------------------------------------------------------- splitting

struct TSeenEvent {
  std::string Name;
  // Kept beside the bytes because an empty Payload alone would not show whether the event arrived
  // with a null pointer.
  bool HasPayload = false;
  TBytes Payload;
  // Compares all three fields, which lets whole vectors of events be checked with one ==, order
  // and count included.
  friend bool operator==(const TSeenEvent&, const TSeenEvent&) = default;
};

// Copies each event's bytes, so Seen stays usable after the stream buffer and the splitter are
// gone. The tests read Seen after the call, which means the splitter has to invoke this very
// object and not a copy of it.
struct TCollector {
  std::vector<TSeenEvent> Seen;
  void operator()(const TEventRec& event) {
    TSeenEvent seen{event.Name, event.Payload != nullptr, {}};
    if (event.Payload) seen.Payload.assign(event.Payload, event.Payload + event.PayloadSize);
    // The pointer is null exactly when the size is zero. Receivers may therefore test either one,
    // and a non-null pointer with nothing behind it counts as a failure.
    EXPECT_EQ(event.Payload == nullptr, event.PayloadSize == 0);
    Seen.push_back(std::move(seen));
  }
};

// Splits the stream in one call and gives the reference result that the piecewise tests compare
// against. Ok is also the status when the stream stops in the middle of an event, so it does not
// prove that everything was consumed.
std::vector<TSeenEvent> SplitWhole(const TBytes& stream) {
  TCollector sink;
  EXPECT_EQ(SplitEvents(stream.data(), stream.size(), sink), TSplitStatus::Ok);
  return sink.Seen;
}

TEST(EventSplitter, ZeroBytesBetweenEventsAreSkipped) {
  const TBytes block = Concat({Frame("OK", {}), TBytes(3, 0), Frame("MONITOR_STARTED", {})});
  // Each frame is name, zero, four size bytes, payload: 2 + 1 + 4 = 7 for "OK" and 15 + 1 + 4 = 20
  // for "MONITOR_STARTED". The size field is present although both payloads are empty, so the
  // three padding zeros come after four zeros that belong to the first frame.
  ASSERT_EQ(block.size(), 7u + 3u + 20u);
  const std::vector<TSeenEvent> seen = SplitWhole(block);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (TSeenEvent{"OK", false, {}}));
  EXPECT_EQ(seen[1], (TSeenEvent{"MONITOR_STARTED", false, {}}));
}

TEST(EventSplitter, LeadingAndTrailingZerosAndKeepAlivesYieldNothingExtra) {
  // A zero is padding only where a name would start. The zeros in the size field of "OK" belong to
  // the frame, and the nine after it do not, though the bytes look alike.
  const TBytes block = Concat(
      {TBytes(5, 0), Frame("STAT", TBytes(48, 7)), TBytes(1, 0), Frame("OK", {}), TBytes(9, 0)});
  const std::vector<TSeenEvent> seen = SplitWhole(block);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (TSeenEvent{"STAT", true, TBytes(48, 7)}));
  EXPECT_EQ(seen[1].Name, "OK");

  TEventSplitter splitter;
  TCollector sink;
  // Padding is dropped as it is read and not stored: after 100 zeros nothing is pending, so a long
  // idle period costs no memory.
  const TBytes zeros(100, 0);
  EXPECT_EQ(splitter.Feed(zeros.data(), zeros.size(), sink), TSplitStatus::Ok);
  EXPECT_TRUE(sink.Seen.empty());
  EXPECT_EQ(splitter.Pending(), 0u);
}

// A stream holding every event type, zero padding and a payload longer than any header.
TBytes MixedStream() {
  // The fields follow the order that UrlDataPayload writes. The U64 value of five thousand million
  // does not fit in 32 bits, so its high half is not zero.
  const TBytes urlData = TBytesBuilder()
                             .U32(7)
                             .U16(200)
                             .U32(0)
                             .Text("http://example.test/tiles/1/2/3.png")
                             .U32(1)
                             .U64(5000000000ULL)
                             .U32(2)
                             .U64(3)
                             .U64(1234)
                             .U64(4)
                             .U8(1)
                             .Text("200 OK")
                             .Text("/var/cache/tiles/1/2/3.png")
                             .Take();
  const TBytes options = TBytesBuilder()
                             .U16(8080)
                             .U8(1)
                             .U8(0)
                             .Text("tc")
                             .Text("fc")
                             .U8(1)
                             .U8(0)
                             .U8(1)
                             .U32(17)
                             .U16(1025)
                             .Take();
  // Padding adds no events, so the stream holds ten. The unknown event's payload is three zeros,
  // which would pass for padding if the splitter ignored the declared size; unknown names are
  // still handed on, and only the decoder drops them.
  return Concat({TBytes(2, 0), Frame("OK", {}), Frame("STAT", TBytes(48, 0x11)),
                 Frame("VERSION", TBytesBuilder().Text("1.0").Text("build 5").Take()), TBytes(1, 0),
                 Frame("URL_DATA", urlData), Frame("MONITOR_STARTED", {}),
                 Frame("MONITOR_STOPPED", {}), Frame("OPTIONS", options),
                 Frame("SOMETHING_NEW", TBytes(3, 0)), Frame("BIG", TBytes(1500, 0x5A)),
                 TBytes(4, 0), Frame("OK", {})});
}

TEST(EventSplitter, EveryTwoPieceSplitYieldsTheSameEvents) {
  const TBytes stream = MixedStream();
  const std::vector<TSeenEvent> whole = SplitWhole(stream);
  ASSERT_EQ(whole.size(), 10u);
  // Both ends are included, so at cut 0 and at the full length one of the two calls gets zero
  // bytes. Feed must accept that as a normal input. A fresh splitter for each cut keeps one
  // round's leftovers from hiding or causing a failure in the next.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    TEventSplitter splitter;
    TCollector sink;
    ASSERT_EQ(splitter.Feed(stream.data(), cut, sink), TSplitStatus::Ok);
    ASSERT_EQ(splitter.Feed(stream.data() + cut, stream.size() - cut, sink), TSplitStatus::Ok);
    ASSERT_EQ(sink.Seen, whole) << "cut at " << cut;
    ASSERT_EQ(splitter.Pending(), 0u);
  }
}

TEST(EventSplitter, ByteByByteAndSmallPiecesYieldTheSameEvents) {
  const TBytes stream = MixedStream();
  const std::vector<TSeenEvent> whole = SplitWhole(stream);
  // The stream is 1836 bytes, so the largest piece delivers it in one call while a piece of 1
  // breaks every name, size field and payload. The std::min below trims the last piece where the
  // length is no multiple of the piece size.
  for (std::size_t piece : {1u, 2u, 3u, 5u, 7u, 64u, 259u, 260u, 261u, 4096u}) {
    SCOPED_TRACE(piece);
    TEventSplitter splitter;
    TCollector sink;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      const std::size_t n = std::min(piece, stream.size() - at);
      ASSERT_EQ(splitter.Feed(stream.data() + at, n, sink), TSplitStatus::Ok);
    }
    EXPECT_EQ(sink.Seen, whole);
    EXPECT_EQ(splitter.Pending(), 0u);
  }
}

TEST(EventSplitter, ThreePieceSplitsOfSmallEventsYieldTheSameEvents) {
  // Every pair of cut points, so an event may span three reads.
  const TBytes stream = Concat({Frame("OK", {}), TBytes(2, 0), Frame("STAT", TBytes(48, 1)),
                                Frame("VERSION", TBytesBuilder().Text("v").Text("w").Take()),
                                Frame("MONITOR_STARTED", {})});
  const std::vector<TSeenEvent> whole = SplitWhole(stream);
  ASSERT_EQ(whole.size(), 4u);
  // With b starting at a, the middle piece may be empty. The number of runs grows with the square
  // of the length: this stream of 102 bytes gives 103 * 104 / 2 = 5356 runs, which is why it is
  // kept short and MixedStream is not used here.
  for (std::size_t a = 0; a <= stream.size(); ++a) {
    for (std::size_t b = a; b <= stream.size(); ++b) {
      TEventSplitter splitter;
      TCollector sink;
      splitter.Feed(stream.data(), a, sink);
      splitter.Feed(stream.data() + a, b - a, sink);
      splitter.Feed(stream.data() + b, stream.size() - b, sink);
      ASSERT_EQ(sink.Seen, whole) << "cuts at " << a << ", " << b;
    }
  }
}

TEST(EventSplitter, AnEventIsHandedOnOnlyOnceWhole) {
  const TBytes payload(100000, 0x42);
  const TBytes stream = Frame("BIG", payload);
  TEventSplitter splitter;
  TCollector sink;
  std::size_t at = 0;
  // The strict comparison always leaves at least one byte for the call after the loop, so the
  // event cannot complete inside it even if the length is a multiple of the piece size.
  while (stream.size() - at > kLinkBufferSize) {
    splitter.Feed(stream.data() + at, kLinkBufferSize, sink);
    at += kLinkBufferSize;
    EXPECT_TRUE(sink.Seen.empty());
    // Pending counts the bytes held for the unfinished event with its header, not just the
    // payload, so it equals everything fed so far.
    EXPECT_EQ(splitter.Pending(), at);
  }
  splitter.Feed(stream.data() + at, stream.size() - at, sink);
  ASSERT_EQ(sink.Seen.size(), 1u);
  EXPECT_EQ(sink.Seen[0].Payload, payload);
}

TEST(EventSplitter, SplitEventsDropsAnIncompleteTail) {
  const TBytes stream = Concat({Frame("OK", {}), Frame("STAT", TBytes(48, 1))});
  // One missing payload byte is enough to withhold the whole event. The call still reports Ok,
  // because a short stream may just be unfinished; only bytes that can never become a frame are an
  // error.
  const TBytes cut(stream.begin(), stream.end() - 1);
  const std::vector<TSeenEvent> seen = SplitWhole(cut);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Name, "OK");
}

TEST(EventSplitter, FramesThatCannotBeFramesAreProtocolErrors) {
  struct TCase {
    const char* What;
    TBytes Bytes;
  };
  // The size field is signed, so FFFFFFFF reads as -1. The two name cases are refused although the
  // frame that follows them does contain a zero: without the length limit, its name would simply
  // be swallowed as the end of the bad one. Leading zeros do not count towards that limit.
  const TCase cases[] = {
      {"negative size", TBytesBuilder().Text("OK").U32(0xFFFFFFFF).Take()},
      {"size above the limit", TBytesBuilder()
                                   .Text("URL_DATA")
                                   .U32(static_cast<std::uint32_t>(kMaxEventPayload) + 1)
                                   .Take()},
      {"name without terminator", TBytes(kMaxEventName, 'A')},
      {"name without terminator after zeros",
       Concat({TBytes(10, 0), TBytes(kMaxEventName + 5, 'B')})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TBytes stream = Concat({Frame("OK", {}), c.Bytes, Frame("MONITOR_STARTED", {})});
    // The error must come out the same whether the bad header arrives whole or in single bytes, so
    // the verdict may not depend on how reads happen to fall.
    for (std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{100}}) {
      SCOPED_TRACE(piece);
      TEventSplitter splitter;
      TCollector sink;
      TSplitStatus status = TSplitStatus::Ok;
      // Feeding stops at the first error. The loop condition keeps the failing status, which a
      // later call would otherwise overwrite.
      for (std::size_t at = 0; at < stream.size() && status == TSplitStatus::Ok; at += piece)
        status = splitter.Feed(stream.data() + at, std::min(piece, stream.size() - at), sink);
      EXPECT_EQ(status, TSplitStatus::ProtocolError);
      ASSERT_EQ(sink.Seen.size(), 1u);  // the event before it, nothing after
      EXPECT_EQ(sink.Seen[0].Name, "OK");

      // Broken until reset; afterwards it reads a clean stream again.
      const TBytes ok = Frame("OK", {});
      // The frame is valid, yet it is refused and yields nothing: once the position in the stream
      // is lost, no later byte can be trusted to start a name. Only Reset ends this state, so a
      // new connection needs either a reset or a new splitter.
      EXPECT_EQ(splitter.Feed(ok.data(), ok.size(), sink), TSplitStatus::ProtocolError);
      EXPECT_EQ(sink.Seen.size(), 1u);
      splitter.Reset();
      EXPECT_EQ(splitter.Feed(ok.data(), ok.size(), sink), TSplitStatus::Ok);
      EXPECT_EQ(sink.Seen.size(), 2u);
    }
  }
}

// Unknown events are skipped whatever their names; a long name is no broken stream, and the
// event after it arrives.
TEST(EventSplitter, LongUnknownNamesAreSkippedAndTheNextEventArrives) {
  // A name of 10000 bytes is longer than the pieces of 100 and 4096, so it has to be gathered over
  // several calls before its terminator appears. These lengths must stay below kMaxEventName, or
  // the splitter would report an error.
  for (std::size_t length : {std::size_t{256}, std::size_t{300}, std::size_t{10000}}) {
    const std::string name(length, 'Q');
    const TBytes version = Frame("VERSION", TBytesBuilder().Text("1.0").Text("b").Take());
    const TBytes stream = Concat({Frame(name, TBytes{7}), version});
    for (std::size_t piece : {stream.size(), std::size_t{100}, std::size_t{4096}}) {
      SCOPED_TRACE(std::to_string(length) + " in pieces of " + std::to_string(piece));
      TEventSplitter splitter;
      TCollector sink;
      for (std::size_t at = 0; at < stream.size(); at += piece)
        ASSERT_EQ(splitter.Feed(stream.data() + at, std::min(piece, stream.size() - at), sink),
                  TSplitStatus::Ok);
      ASSERT_EQ(sink.Seen.size(), 2u);
      EXPECT_EQ(sink.Seen[0].Name, name);
      EXPECT_EQ(sink.Seen[1].Name, "VERSION");
    }
  }
}

TEST(EventSplitter, LimitsThemselvesAreAccepted) {
  // The longest name, and a declared size of exactly the limit (only the header is sent).
  const std::string longName(kMaxEventName - 1, 'N');
  const TBytes stream =
      Concat({Frame(longName, TBytes{1, 2}),
              TBytesBuilder().Text("X").U32(static_cast<std::uint32_t>(kMaxEventPayload)).Take()});
  TEventSplitter splitter;
  TCollector sink;
  EXPECT_EQ(splitter.Feed(stream.data(), stream.size(), sink), TSplitStatus::Ok);
  ASSERT_EQ(sink.Seen.size(), 1u);
  EXPECT_EQ(sink.Seen[0].Name, longName);
  // One letter, its zero and four size bytes make 6. The event before it has left the buffer, and
  // a declared size at the limit is waited for instead of being refused.
  EXPECT_EQ(splitter.Pending(), 6u);  // waits for the rest of "X"
}

// ---------------------------------------------------------------- decoding

struct TAllTargets {
  // The version texts start with a value, so a test can tell a text that was decoded as empty from
  // one that was never written.
  TServerStat Stat;
  std::string Version = "old";
  std::string Version2 = "old2";
  TUrlData UrlData;
  TServerConfig Options;
  // The pointers refer to this object's own members, so the result is valid only while the object
  // lives. A copy of the struct needs its own call; the pointers of the original would still fill
  // the original.
  TDecodeTargets Targets() {
    TDecodeTargets t;
    t.Stat = &Stat;
    t.Version = &Version;
    t.Version2 = &Version2;
    t.UrlData = &UrlData;
    t.Options = &Options;
    return t;
  }
};

// Numbers come from d, but its three texts are ignored and passed separately as wire bytes,
// because d holds UTF-8 while the URL and response travel in cp1251. The casts keep the bit
// pattern of negative values: -2 is written as FFFFFFFE and must read back as -2.
TBytes UrlDataPayload(const TUrlData& d, std::string_view wireUrl, std::string_view wireResponse,
                      std::string_view wireFilePath) {
  return TBytesBuilder()
      .U32(static_cast<std::uint32_t>(d.Id))
      .U16(d.HttpCode)
      .U32(d.ErrorCode)
      .Text(wireUrl)
      .U32(static_cast<std::uint32_t>(d.Aux1))
      .U64(d.InetBytes)
      .U32(static_cast<std::uint32_t>(d.Aux2))
      .U64(static_cast<std::uint64_t>(d.Aux3))
      .U64(d.CacheBytes)
      .U64(static_cast<std::uint64_t>(d.Aux4))
      .U8(d.Finished)
      .Text(wireResponse)
      .Text(wireFilePath)
      .Take();
}

// As with UrlDataPayload, the paths inside c are not used; the caller supplies their wire form.
// The two texts sit in the middle, so every field after them moves with their length.
TBytes OptionsPayload(const TServerConfig& c, std::string_view wireTile,
                      std::string_view wireFile) {
  return TBytesBuilder()
      .U16(c.ServerPort)
      .U8(c.UpdateRoot)
      .U8(c.CacheOnly)
      .Text(wireTile)
      .Text(wireFile)
      .U8(c.TcWrite)
      .U8(c.TestTiles)
      .U8(c.AnyVersion)
      .U32(static_cast<std::uint32_t>(c.MaxZoom))
      .U16(c.GuiPort)
      .Take();
}

// The values are picked to expose wrong widths and signs: negative signed numbers, unsigned ones
// with the top bit set, and 64-bit ones whose high half matters. Finished is 2, so squeezing it
// through a bool would change it.
TUrlData SampleUrlData() {
  TUrlData d;
  d.Id = -123456;
  d.HttpCode = 0xFFFE;
  d.ErrorCode = 10053;
  d.Url = "http://тайлы.example/карта?z=5";
  d.Aux1 = -2;
  d.InetBytes = 0x1'2345'6789ULL;  // above 2^32
  d.Aux2 = 0x7FFFFFFF;
  d.Aux3 = -0x1'0000'0001LL;
  d.CacheBytes = 0xFEDC'BA98'7654'3210ULL;  // top bit set
  d.Aux4 = 0x0102'0304'0506'0708LL;
  d.Finished = 2;
  d.Response = "Соединение разорвано";
  d.FilePath = "/home/пользователь/cache/файл.png";
  return d;
}

TEST(DecodeEvent, NamesMapToActionsExactly) {
  struct TCase {
    std::string Name;
    TBytes Payload;
    TEventAction Action;
  };
  TServerConfig noPaths;
  // Matching is on the whole name and respects case. "STATS" and "MONITOR_START" rule out prefix
  // matching in either direction. Payloads are long enough for their layouts, so a None here is
  // due to the name alone; two zeros are a complete VERSION, namely two empty texts.
  const TCase cases[] = {
      {"OK", {}, TEventAction::ResetSession},
      {"OK", TBytes{1, 2, 3}, TEventAction::ResetSession},  // payload not read
      {"STAT", TBytes(48, 0), TEventAction::Stat},
      {"VERSION", TBytes(2, 0), TEventAction::Version},
      {"URL_DATA", UrlDataPayload(TUrlData{}, "", "", ""), TEventAction::UrlData},
      {"MONITOR_STARTED", {}, TEventAction::MonitorStarted},
      {"MONITOR_STOPPED", {}, TEventAction::None},
      {"OPTIONS", OptionsPayload(noPaths, "", ""), TEventAction::Options},
      {"ok", {}, TEventAction::None},
      {"Ok", {}, TEventAction::None},
      {"OK ", {}, TEventAction::None},
      {"STATS", TBytes(48, 0), TEventAction::None},
      {"url_data", UrlDataPayload(TUrlData{}, "", "", ""), TEventAction::None},
      {"MONITOR_START", {}, TEventAction::None},
      {"", {}, TEventAction::None},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAllTargets all;
    EXPECT_EQ(DecodeEvent(EventOf(c.Name, c.Payload), all.Targets()), c.Action);
  }
}

TEST(DecodeEvent, LowerCaseOkInAStreamIsIgnored) {
  const TBytes stream = Concat({Frame("ok", {}), Frame("OK", {})});
  std::vector<TEventAction> actions;
  TAllTargets all;
  // The targets are plain pointers into "all" and can be reused for each event of the stream.
  // Decoding happens inside the callback, while the event's bytes are at hand.
  const TDecodeTargets targets = all.Targets();
  SplitEvents(stream.data(), stream.size(),
              [&](const TEventRec& e) { actions.push_back(DecodeEvent(e, targets)); });
  EXPECT_EQ(actions, (std::vector<TEventAction>{TEventAction::None, TEventAction::ResetSession}));
}

TEST(DecodeEvent, StatFieldsAtTheirOffsets) {
  // Six little-endian 64-bit values at offsets 0, 8, 16, 24, 32 and 40, 48 bytes in total. They
  // are sent as unsigned and read as signed, so the third, all ones, must come back as -1.
  const TBytes payload = TBytesBuilder()
                             .U64(0x1'0000'0000ULL)
                             .U64(1)
                             .U64(0xFFFFFFFFFFFFFFFFULL)
                             .U64(0x7FFF'FFFF'FFFF'FFFFULL)
                             .U64(42)
                             .U64(0x0000'00AB'CDEF'0123ULL)
                             .Take();
  TAllTargets all;
  ASSERT_EQ(DecodeEvent(EventOf("STAT", payload), all.Targets()), TEventAction::Stat);
  EXPECT_EQ(all.Stat.CounterD1, 0x1'0000'0000LL);
  EXPECT_EQ(all.Stat.CounterD2, 1);
  EXPECT_EQ(all.Stat.CounterU1, -1);
  EXPECT_EQ(all.Stat.CounterU2, 0x7FFF'FFFF'FFFF'FFFFLL);
  EXPECT_EQ(all.Stat.CounterR, 42);
  EXPECT_EQ(all.Stat.CounterW, 0x0000'00AB'CDEF'0123LL);
}

TEST(DecodeEvent, VersionTextsAreConvertedFromCp1251) {
  TAllTargets all;
  const TBytes payload =
      TBytesBuilder().Text("Vantorix 2.1 " + kCyrillicCp1251).Text("\x98x").Take();
  ASSERT_EQ(DecodeEvent(EventOf("VERSION", payload), all.Targets()), TEventAction::Version);
  EXPECT_EQ(all.Version, "Vantorix 2.1 " + kCyrillicUtf8);
  EXPECT_EQ(all.Version2, "\xEF\xBF\xBDx");  // 0x98 has no character: U+FFFD

  // A second decode into the same record must overwrite the earlier texts with empty ones. Leaving
  // them alone would show the previous version as current.
  ASSERT_EQ(DecodeEvent(EventOf("VERSION", TBytes(2, 0)), all.Targets()), TEventAction::Version);
  EXPECT_EQ(all.Version, "");
  EXPECT_EQ(all.Version2, "");
}

TEST(DecodeEvent, UrlDataFieldByField) {
  const TUrlData expected = SampleUrlData();
  const std::string wireUrl = "http://\xF2\xE0\xE9\xEB\xFB.example/\xEA\xE0\xF0\xF2\xE0?z=5";
  const std::string wireResponse =
      "\xD1\xEE\xE5\xE4\xE8\xED\xE5\xED\xE8\xE5 \xF0\xE0\xE7\xEE\xF0\xE2\xE0\xED\xEE";
  // The file path goes onto the wire as UTF-8, unlike the other two texts. Running it through the
  // cp1251 conversion would garble it, so the three texts cannot share one decoding path.
  const TBytes payload = UrlDataPayload(expected, wireUrl, wireResponse, expected.FilePath);
  TAllTargets all;
  ASSERT_EQ(DecodeEvent(EventOf("URL_DATA", payload), all.Targets()), TEventAction::UrlData);
  EXPECT_EQ(all.UrlData.Id, expected.Id);
  EXPECT_EQ(all.UrlData.HttpCode, expected.HttpCode);
  EXPECT_EQ(all.UrlData.ErrorCode, expected.ErrorCode);
  EXPECT_EQ(all.UrlData.Url, expected.Url);
  EXPECT_EQ(all.UrlData.Aux1, expected.Aux1);
  EXPECT_EQ(all.UrlData.InetBytes, expected.InetBytes);
  EXPECT_EQ(all.UrlData.Aux2, expected.Aux2);
  EXPECT_EQ(all.UrlData.Aux3, expected.Aux3);
  EXPECT_EQ(all.UrlData.CacheBytes, expected.CacheBytes);
  EXPECT_EQ(all.UrlData.Aux4, expected.Aux4);
  EXPECT_EQ(all.UrlData.Finished, expected.Finished);
  EXPECT_EQ(all.UrlData.Response, expected.Response);
  EXPECT_EQ(all.UrlData.FilePath, expected.FilePath);
  // The single checks above name the field that differs; this one also covers whatever else the
  // record's equality compares.
  EXPECT_EQ(all.UrlData, expected);
}

TEST(DecodeEvent, AByteAbove0x7FAnywhereInALongTextIsConverted) {
  // Texts are scanned in blocks; a single non-ASCII byte must be seen wherever it stands.
  for (std::size_t length = 1; length <= 80; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      SCOPED_TRACE(std::to_string(length) + "/" + std::to_string(at));
      std::string wire(length, 'a'), utf8(length, 'a');
      wire[at] = '\xC6';  // cp1251 "Ж"
      // One wire byte turns into two here and into three for the replacement character below. Both
      // outputs are longer than their input, and the text after the odd byte has to move along
      // intact.
      utf8.replace(at, 1, "Ж");
      std::string path(length, 'p'), pathUtf8(length, 'p');
      path[at] = '\xFF';  // never in UTF-8
      pathUtf8.replace(at, 1, "\xEF\xBF\xBD");
      TAllTargets all;
      ASSERT_EQ(DecodeEvent(EventOf("URL_DATA", UrlDataPayload(TUrlData{}, wire, "", path)),
                            all.Targets()),
                TEventAction::UrlData);
      EXPECT_EQ(all.UrlData.Url, utf8);
      EXPECT_EQ(all.UrlData.FilePath, pathUtf8);
    }
  }
}

TEST(DecodeEvent, UrlDataWithEmptyTextsHasAux1At11AndFinishedAt51) {
  // The empty URL leaves one zero at index 10, so Aux1 starts at 11. The 40 bytes of numbers end
  // at 50, Finished is at 51, and the zeros at 52 and 53 are the two remaining empty texts.
  TBytes payload(54, 0);  // 10 + 1 + 40 + 1 (Finished) + 1 + 1
  payload[11] = 0x78;
  payload[12] = 0x56;
  payload[13] = 0x34;
  payload[14] = 0x12;
  payload[51] = 1;
  TAllTargets all;
  ASSERT_EQ(DecodeEvent(EventOf("URL_DATA", payload), all.Targets()), TEventAction::UrlData);
  EXPECT_EQ(all.UrlData.Aux1, 0x12345678);
  EXPECT_EQ(all.UrlData.Finished, 1);
  EXPECT_EQ(all.UrlData.Url, "");
  EXPECT_EQ(all.UrlData.Response, "");
  EXPECT_EQ(all.UrlData.FilePath, "");
}

TEST(DecodeEvent, UrlDataRefillReplacesEveryText) {
  TAllTargets all;
  // The first fill leaves long texts in the record. The second has shorter ones and an empty
  // response, so a decoder that appended, or skipped empty texts, would leave remains of the
  // first.
  const TUrlData first = SampleUrlData();
  const TBytes long1 =
      UrlDataPayload(first, std::string(200, 'u'), std::string(100, 'r'), std::string(80, 'f'));
  ASSERT_EQ(DecodeEvent(EventOf("URL_DATA", long1), all.Targets()), TEventAction::UrlData);
  TUrlData second;
  second.Id = 8;
  second.Url = "http://a/";
  second.FilePath = "p";
  ASSERT_EQ(
      DecodeEvent(EventOf("URL_DATA", UrlDataPayload(second, "http://a/", "", "p")), all.Targets()),
      TEventAction::UrlData);
  EXPECT_EQ(all.UrlData, second);
}

TEST(DecodeEvent, FilePathInvalidUtf8BecomesReplacementCharacters) {
  struct TCase {
    std::string Wire;
    std::string Utf8;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  // A sequence cut short gives one replacement for the part that was still valid, as with E2 82.
  // Where the second byte is already impossible, as in E0 80 AF, each byte gets its own. Some
  // literals are split in two because a hex escape would otherwise take the following "b" or "A"
  // as another digit.
  const TCase cases[] = {
      {"/c/\xD1\x84.png", "/c/ф.png"},           // valid two-byte
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // valid four-byte
      {"a\xFF"
       "b",
       "a" + fffd + "b"},                               // byte never in UTF-8
      {"\x80", fffd},                                   // lone continuation
      {"\xC0\x80", fffd + fffd},                        // overlong zero
      {"\xE0\x80\xAF", fffd + fffd + fffd},             // overlong three-byte
      {"\xED\xA0\x80", fffd + fffd + fffd},             // surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\xE2\x82", fffd},                               // cut at the end
      {"\xF0\x9F\x98"
       "A",
       fffd + "A"},                          // cut before ASCII
      {"\xCF\xF0\xE8", fffd + fffd + fffd},  // cp1251 by mistake
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Utf8);
    TAllTargets all;
    ASSERT_EQ(
        DecodeEvent(EventOf("URL_DATA", UrlDataPayload(TUrlData{}, "", "", c.Wire)), all.Targets()),
        TEventAction::UrlData);
    EXPECT_EQ(all.UrlData.FilePath, c.Utf8);
    // The decoder must agree with the public helper, so a path cleaned in either place comes out
    // the same.
    EXPECT_EQ(TWireCodec::SanitizeUtf8(c.Wire), c.Utf8);
  }
}

TEST(DecodeEvent, OptionsWithEmptyPathsIs15BytesWithGuiPortAt13) {
  // The empty paths are the zeros at 4 and 5, three flags follow at 6 to 8 and the zoom at 9 to
  // 12, which puts GuiPort at 13. Low bytes come first: 01 04 is 0x0401 = 1025 and 90 1F is 0x1F90
  // = 8080.
  TBytes payload(15, 0);
  payload[13] = 0x01;
  payload[14] = 0x04;  // 1025
  payload[0] = 0x90;
  payload[1] = 0x1F;  // 8080
  TAllTargets all;
  ASSERT_EQ(DecodeEvent(EventOf("OPTIONS", payload), all.Targets()), TEventAction::Options);
  EXPECT_EQ(all.Options.GuiPort, 1025);
  EXPECT_EQ(all.Options.ServerPort, 8080);
  EXPECT_EQ(all.Options.TileCachePath, "");
  EXPECT_EQ(all.Options.FileCachePath, "");
}

TEST(DecodeEvent, OptionsFieldByField) {
  TServerConfig expected;
  // The largest 16-bit value must stay 65535; read as signed it would be -1. In the same way
  // TcWrite is 7 further down, to show that the byte is kept as sent and not reduced to 0 or 1.
  expected.ServerPort = 65535;
  expected.UpdateRoot = 1;
  expected.CacheOnly = 0;
  expected.TileCachePath = "D:\\Кэш тайлов\\";
  expected.FileCachePath = "cache_web";
  expected.TcWrite = 7;
  expected.TestTiles = 1;
  expected.AnyVersion = 1;
  expected.MaxZoom = -5;  // taken as it comes
  expected.GuiPort = 1026;
  const TBytes payload =
      OptionsPayload(expected, "D:\\\xCA\xFD\xF8 \xF2\xE0\xE9\xEB\xEE\xE2\\", "cache_web");
  TAllTargets all;
  ASSERT_EQ(DecodeEvent(EventOf("OPTIONS", payload), all.Targets()), TEventAction::Options);
  EXPECT_EQ(all.Options.ServerPort, expected.ServerPort);
  EXPECT_EQ(all.Options.UpdateRoot, expected.UpdateRoot);
  EXPECT_EQ(all.Options.CacheOnly, expected.CacheOnly);
  EXPECT_EQ(all.Options.TileCachePath, expected.TileCachePath);
  EXPECT_EQ(all.Options.FileCachePath, expected.FileCachePath);
  EXPECT_EQ(all.Options.TcWrite, expected.TcWrite);
  EXPECT_EQ(all.Options.TestTiles, expected.TestTiles);
  EXPECT_EQ(all.Options.AnyVersion, expected.AnyVersion);
  EXPECT_EQ(all.Options.MaxZoom, expected.MaxZoom);
  EXPECT_EQ(all.Options.GuiPort, expected.GuiPort);
}

TEST(DecodeEvent, BytesAfterTheLayoutAreIgnored) {
  TAllTargets all;
  // The payload is 8 + 40 + 3 = 51 bytes where the layout needs 48. Length is thus a minimum, so a
  // server that appends fields can still be read.
  const TBytes stat = Concat({TBytesBuilder().U64(9).Take(), TBytes(40, 0), TBytes(3, 0xEE)});
  ASSERT_EQ(DecodeEvent(EventOf("STAT", stat), all.Targets()), TEventAction::Stat);
  EXPECT_EQ(all.Stat.CounterD1, 9);
  const TBytes options = Concat({OptionsPayload(TServerConfig{}, "t", "f"), TBytes{0xEE, 0}});
  ASSERT_EQ(DecodeEvent(EventOf("OPTIONS", options), all.Targets()), TEventAction::Options);
  EXPECT_EQ(all.Options.TileCachePath, "t");
}

// Every proper prefix of a valid payload is too short for its layout: nothing is filled.
TEST(DecodeEvent, ShortPayloadsFillNothing) {
  TServerConfig config;
  config.TileCachePath = "tiles";
  config.FileCachePath = "files";
  const struct {
    const char* Name;
    TBytes Payload;
  } events[] = {
      {"STAT", TBytes(48, 0x33)},
      {"VERSION", TBytesBuilder().Text("1.2").Text("3").Take()},
      {"URL_DATA", UrlDataPayload(SampleUrlData(), "http://x/", "OK", "/p")},
      {"URL_DATA", UrlDataPayload(SampleUrlData(), std::string(50, 'u'), std::string(20, 'r'),
                                  std::string(45, 'f'))},
      {"OPTIONS", OptionsPayload(config, "tiles", "files")},
  };
  // Each record gets a value that differs from its default. Without them, a decoder that reset a
  // record before finding the payload too short would go unnoticed.
  TAllTargets pristine;
  pristine.Stat.CounterR = 77;
  pristine.UrlData.Url = "keep";
  pristine.Options.GuiPort = 99;
  for (const auto& e : events) {
    // Stops one byte before the full length. At length 0 EventOf turns the empty vector into a
    // null pointer, so that case is covered too. Since even the longest prefix may change nothing,
    // the decoder has to check the whole layout before it writes the first field.
    for (std::size_t length = 0; length < e.Payload.size(); ++length) {
      SCOPED_TRACE(std::string(e.Name) + " cut to " + std::to_string(length));
      // The copy comes first and Targets() is called on the copy, so pristine stays unchanged as
      // the yardstick for every length.
      TAllTargets all = pristine;
      const TBytes cut(e.Payload.begin(), e.Payload.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_EQ(DecodeEvent(EventOf(e.Name, cut), all.Targets()), TEventAction::None);
      EXPECT_EQ(all.Stat, pristine.Stat);
      EXPECT_EQ(all.Version, pristine.Version);
      EXPECT_EQ(all.Version2, pristine.Version2);
      EXPECT_EQ(all.UrlData, pristine.UrlData);
      EXPECT_EQ(all.Options, pristine.Options);
    }
    // The uncut payload must be accepted. This shows that the refusals above came from the missing
    // bytes and not from a malformed sample.
    TAllTargets all = pristine;
    EXPECT_NE(DecodeEvent(EventOf(e.Name, e.Payload), all.Targets()), TEventAction::None) << e.Name;
  }
}

TEST(DecodeEvent, TextsMustEndInsideThePayload) {
  // The terminator lies just past the declared payload: it must not be read.
  const TBytes stored = TBytesBuilder().Text("1.0").Text("x").Take();
  TEventRec event = EventOf("VERSION", stored);
  // The payload is 4 + 2 = 6 bytes and 5 are declared, so "x" has no terminator within its bounds.
  // The first text is complete, yet Version keeps "old": the event is taken as a whole or not at
  // all.
  event.PayloadSize -= 1;
  TAllTargets all;
  EXPECT_EQ(DecodeEvent(event, all.Targets()), TEventAction::None);
  EXPECT_EQ(all.Version, "old");
}

TEST(DecodeEvent, WithoutARecordTheActionIsReportedUnread) {
  // With no record to fill, the action follows from the name alone and the length is not checked.
  // An action reported this way says nothing about whether the payload was well formed.
  TDecodeTargets none;
  EXPECT_EQ(DecodeEvent(EventOf("URL_DATA", TBytes{1}), none), TEventAction::UrlData);
  EXPECT_EQ(DecodeEvent(EventOf("URL_DATA", {}), none), TEventAction::UrlData);
  EXPECT_EQ(DecodeEvent(EventOf("OPTIONS", TBytes{1, 2}), none), TEventAction::Options);
  EXPECT_EQ(DecodeEvent(EventOf("STAT", TBytes(4, 0)), none), TEventAction::Stat);
  EXPECT_EQ(DecodeEvent(EventOf("VERSION", {}), none), TEventAction::Version);

  // With the record installed the same short payloads are dropped.
  TAllTargets all;
  EXPECT_EQ(DecodeEvent(EventOf("URL_DATA", TBytes{1}), all.Targets()), TEventAction::None);
  EXPECT_EQ(DecodeEvent(EventOf("OPTIONS", TBytes{1, 2}), all.Targets()), TEventAction::None);
}

// ---------------------------------------------------------------- code page

TEST(WireCodec, Cp1251RoundTripsEveryMappedByte) {
  const TWireCodec& codec = TWireCodec::Cp1251();
  // Zero is left out because it ends a wire text and is encoded as a question mark, so it cannot
  // make the round trip.
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string wire(1, static_cast<char>(byte));
    const std::string utf8 = codec.ToUtf8(wire);
    EXPECT_EQ(TWireCodec::SanitizeUtf8(utf8), utf8);  // always valid UTF-8
    // 0x98 is the one exception: it decodes to U+FFFD, which has no byte to go back to. Every
    // other byte must return to itself, so no two of them may share a character.
    EXPECT_EQ(codec.FromUtf8(utf8), byte == 0x98 ? "?" : wire);
  }
}

TEST(WireCodec, KnownCharacters) {
  struct TCase {
    std::string Wire;
    std::string Utf8;
  };
  // The long ASCII entries matter for their length: one never leaves the fast path for plain text,
  // the other has its only Cyrillic byte at the very end, after that path has already run.
  const TCase cases[] = {
      {kCyrillicCp1251, kCyrillicUtf8},
      {"\xC0\xDF\xE0\xFF", "АЯая"},
      {"\xA8\xB8", "Ёё"},
      {"\xB9 \x88 \x99", "№ € ™"},
      {"\x80\x81\xBF", "ЂЃї"},
      {"\x98", "\xEF\xBF\xBD"},
      {"plain ascii 0123456789 long enough for the word loop",
       "plain ascii 0123456789 long enough for the word loop"},
      {"ascii prefix longer than eight \xC6", "ascii prefix longer than eight Ж"},
  };
  const TWireCodec& codec = TWireCodec::Cp1251();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Utf8);
    // Only decoding is checked, because the entry with 0x98 would not come back as the same byte.
    EXPECT_EQ(codec.ToUtf8(c.Wire), c.Utf8);
  }
}

}  // namespace
