// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "traffic/host_table.h"
#include "traffic/url_host.h"

namespace {

struct THostCase {
  const char* Url;
  const char* Host;
};

class UrlHost : public ::testing::TestWithParam<THostCase> {};

TEST_P(UrlHost, Extracted) {
  const THostCase& c = GetParam();
  EXPECT_EQ(HostOfUrl(c.Url), c.Host) << c.Url;
  std::string reused = "left over from the request before";
  HostOfUrl(c.Url, reused);
  EXPECT_EQ(reused, c.Host) << c.Url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlHost,
    ::testing::Values(
        THostCase{"http://Tile.Example.COM/a/b.png", "tile.example.com"},
        THostCase{"HTTPS://HOST.EXAMPLE", "host.example"},
        THostCase{"http://host.example:8080/x", "host.example"},
        THostCase{"http://host.example?x=1", "host.example"},
        THostCase{"http://host.example#top", "host.example"},
        THostCase{"https://user:pw@Host.example:8443/x", "host.example"},
        THostCase{"http://a@b@host.example/", "host.example"},
        THostCase{"http://host.example/path@other.example", "host.example"},
        THostCase{"http://host.example?u=me@other.example", "host.example"},
        THostCase{"http://[2001:DB8::1]:8080/t", "[2001:db8::1]"},
        THostCase{"file:///C:/tiles/1.png", ""}, THostCase{"http://", ""},
        THostCase{"Tile.Example/a/b", "Tile.Example"},  // no scheme: the text as it is
        THostCase{"user@host.example:81/x", "user@host.example:81"},
        THostCase{"tiles/1.png?u=http://other.example/", "tiles"},
        THostCase{"a?u=http://other.example/", "a?u=http:"},  // "://" after '?' is no scheme's
        THostCase{"/tiles/1.png", ""}, THostCase{"", ""}));

const THostRow* RowOf(const std::vector<THostRow>& rows, const std::string& host) {
  const auto it =
      std::find_if(rows.begin(), rows.end(), [&](const THostRow& r) { return r.Host == host; });
  return it == rows.end() ? nullptr : &*it;
}

std::uint64_t TotalRequests(const std::vector<THostRow>& rows) {
  std::uint64_t total = 0;
  for (const THostRow& row : rows) total += row.Counts.Requests;
  return total;
}

std::string UrlOf(const std::string& host) { return "http://" + host + "/tile.png"; }
std::string HostName(int i) {
  return std::string("h").append(std::to_string(i)).append(".example");
}

// Host i of the full table finished i + 1 requests; a new host folds the least busy quarter into
// "(other)", and a flood of one-request hosts never pushes the busy ones out.
TEST(HostTable, FoldsTheLeastBusyAtItsCap) {
  THostTable table;
  std::vector<THostHandle> handles;
  std::uint64_t total = 0;
  for (int i = 0; i < kMaxHostRows; ++i) {
    handles.push_back(table.Resolve(UrlOf(HostName(i))));
    for (int r = 0; r <= i; ++r) table.AddFinished(handles.back(), {1, 0, 10, 0});
    total += static_cast<std::uint64_t>(i) + 1;
  }
  EXPECT_EQ(table.HostCount(), kMaxHostRows);
  EXPECT_EQ(RowOf(table.Rows(), std::string(kOtherHostKey)), nullptr);

  const THostHandle fresh = table.Resolve(UrlOf("new.example"));
  EXPECT_EQ(table.HostCount(), kMaxHostRows - kMaxHostRows / 4 + 1);
  // Requests in flight to new hosts take the folded rows' places.
  for (int i = 1; i < kMaxHostRows / 4; ++i) table.Resolve(UrlOf("late" + std::to_string(i)));
  EXPECT_EQ(table.HostCount(), kMaxHostRows);
  table.AddFinished(fresh, {1, 0, 0, 0});
  table.AddFinished(handles[0], {1, 1, 0, 0});    // folded while in flight: counts in "(other)"
  table.AddFinished(handles[999], {1, 0, 0, 0});  // kept
  total += 3;

  std::vector<THostRow> rows = table.Rows();
  const THostRow* other = RowOf(rows, std::string(kOtherHostKey));
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(other->IsOther);
  EXPECT_EQ(other->Counts.Requests, 250u * 251u / 2 + 1);  // hosts 0..249, and the late one
  EXPECT_EQ(other->Counts.Errors, 1u);
  EXPECT_EQ(RowOf(rows, "h249.example"), nullptr);
  ASSERT_NE(RowOf(rows, "h250.example"), nullptr);
  EXPECT_EQ(RowOf(rows, "h250.example")->Counts.Requests, 251u);
  EXPECT_EQ(RowOf(rows, "h999.example")->Counts.Requests, 1001u);
  EXPECT_EQ(RowOf(rows, "new.example")->Counts.Requests, 1u);
  EXPECT_EQ(TotalRequests(rows), total);

  for (int i = 0; i < 20000; ++i) {
    table.AddFinished(std::string_view(UrlOf("flood" + std::to_string(i) + ".example")),
                      {1, 0, 0, 0});
    ASSERT_LE(table.HostCount(), kMaxHostRows);
  }
  total += 20000;
  rows = table.Rows();
  EXPECT_LE(rows.size(), std::size_t{kMaxHostRows} + 1);
  EXPECT_EQ(TotalRequests(rows), total);
  for (int i = 250; i < kMaxHostRows; ++i) {
    const THostRow* row = RowOf(rows, HostName(i));
    ASSERT_NE(row, nullptr) << i;
    EXPECT_EQ(row->Counts.Requests, static_cast<std::uint64_t>(i) + 1 + (i == 999));
  }
}

TEST(HostTable, ResetKeepsRequestsInFlightWithTheirHosts) {
  THostTable table(4);
  table.AddFinished(std::string_view("http://A.example/1"), {1, 1, 100, 300});
  table.AddFinished(std::string_view("http://a.example/2"), {1, 0, 0, 0});
  const THostHandle pending = table.Resolve("http://b.example/3");

  std::vector<THostRow> rows = table.Rows();
  ASSERT_EQ(rows.size(), 1u);  // b has nothing finished yet
  EXPECT_EQ(rows[0].Host, "a.example");
  EXPECT_FALSE(rows[0].IsOther);
  EXPECT_EQ(rows[0].Counts, (THostCounts{2, 1, 100, 300}));
  EXPECT_EQ(rows[0].HitRatioBytes(), 0.75);

  table.Reset();
  EXPECT_TRUE(table.Rows().empty());
  table.AddFinished(pending, {1, 0, 0, 0});
  rows = table.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Host, "b.example");
  EXPECT_FALSE(rows[0].HitRatioBytes());  // no bytes, no ratio
}

TEST(HostTable, EmptyAndOverlongHosts) {
  THostTable table(4);
  table.AddFinished(std::string_view("file:///tiles/1.png"), {1, 0, 5, 0});
  table.AddFinished(THostHandle{}, {1, 0, 5, 0});
  table.AddFinished(std::string_view("http://" + std::string(1000, 'a') + "/x"), {1, 0, 0, 0});
  const std::vector<THostRow> rows = table.Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Host, std::string(kMaxHostKeyBytes, 'a'));
  EXPECT_TRUE(rows[1].IsOther);
  EXPECT_EQ(rows[1].Counts, (THostCounts{2, 0, 10, 0}));
}

// The same host spelt in several ways is one row; and once its row is folded and the place taken
// by another host, a URL seen before must not count under that other host.
TEST(HostTable, RepeatedUrlsFindTheirRowEvenAfterItMoved) {
  THostTable table(4);
  for (const char* url : {"http://A.example/1", "http://a.example:80/2", "https://u@A.EXAMPLE/3",
                          "http://A.example/1"})
    table.AddFinished(table.Resolve(url), {1, 0, 0, 0});
  ASSERT_EQ(table.Rows().size(), 1u);
  EXPECT_EQ(table.Rows()[0].Counts.Requests, 4u);

  // a.example is the least busy of a full table; a fifth host folds it and takes its place.
  for (const char* host : {"b", "c", "d"})
    for (int r = 0; r < 10; ++r) table.AddFinished(table.Resolve(UrlOf(host)), {1, 0, 0, 0});
  table.Resolve(UrlOf("e"));
  table.AddFinished(table.Resolve("http://A.example/1"), {1, 0, 0, 0});
  const std::vector<THostRow> rows = table.Rows();
  ASSERT_NE(RowOf(rows, "a.example"), nullptr);
  EXPECT_EQ(RowOf(rows, "a.example")->Counts.Requests, 1u);
  EXPECT_EQ(RowOf(rows, std::string(kOtherHostKey))->Counts.Requests, 4u);
  EXPECT_EQ(RowOf(rows, "e"), nullptr);  // nothing finished there
  EXPECT_EQ(TotalRequests(rows), 35u);
}

}  // namespace
