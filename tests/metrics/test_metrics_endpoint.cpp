// SPDX-License-Identifier: GPL-3.0-or-later
// The endpoint against a real socket: what it serves, what it refuses, and that no client can
// hold it, flood it or stop later scrapes.
#include <gtest/gtest.h>
#include <prometheus/registry.h>

#include <dirent.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exposition_text.h"
#include "http_client.h"
#include "metrics/metrics_endpoint.h"
#include "metrics/metrics_exposition.h"

namespace {

int ThreadCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return count;
}

class MetricsEndpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    FEndpoint = TMetricsEndpoint::Start("127.0.0.1", 0, FMetrics.Registry(), &error);
    ASSERT_TRUE(FEndpoint) << error;
    FPort = FEndpoint->Port();
    ASSERT_NE(FPort, 0);
  }

  void ExpectScrapeWorks() {
    const std::string response = Exchange(FPort, Get("/metrics"));
    ASSERT_EQ(StatusOf(response), 200) << response.substr(0, 200);
    EXPECT_NE(response.find("Content-Type: text/plain"), std::string::npos);
    const TExposition served = ParseExposition(BodyOf(response));
    EXPECT_TRUE(served.Has("vantorix_up"));
    // What the exposer adds of its own is bounded too.
    EXPECT_EQ(served.Samples.size(),
              ParseExposition(FMetrics.Render()).Samples.size() + kEndpointOwnSeries);
  }

  TMetricsExposition FMetrics;
  std::unique_ptr<TMetricsEndpoint> FEndpoint;
  std::uint16_t FPort = 0;
};

// Anything but GET /metrics is refused with a designed status; a header past the limit or bytes
// that are no HTTP never get the metrics. Scrapes work after each.
TEST_F(MetricsEndpoint, OnlyGetMetricsIsServed) {
  const std::string hugeHeader = "X-Filler: " + std::string(64 * 1024, 'a') + "\r\n";
  const struct {
    const char* Name;
    std::string Request;
    std::vector<int> Allowed;  // 0: the connection is closed without an answer
  } cases[] = {
      {"OtherPath", Get("/"), {404}},
      {"PathBelow", Get("/metrics/x"), {404}},
      {"DotDot", Get("/metrics/../etc/passwd"), {404}},
      {"Post", "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", {404, 405}},
      {"Put", "PUT /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", {404, 405}},
      {"Delete", "DELETE /metrics HTTP/1.1\r\nHost: x\r\n\r\n", {404, 405}},
      {"Options", "OPTIONS /metrics HTTP/1.1\r\nHost: x\r\n\r\n", {404, 405}},
      {"OversizedHeader", Get("/metrics", hugeHeader), {0, 400, 413, 431}},
      {"Garbage",
       std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + "\r\n\r\n",
       {0, 400}},
  };
  const int threads = ThreadCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string response = Exchange(FPort, c.Request);
    const int status = StatusOf(response);
    EXPECT_NE(std::find(c.Allowed.begin(), c.Allowed.end(), status), c.Allowed.end())
        << "status " << status << ": " << response.substr(0, 200);
    EXPECT_EQ(response.find("vantorix_up"), std::string::npos);
    ExpectScrapeWorks();
  }
  EXPECT_EQ(ThreadCount(), threads);
}

// A client that connects and sends nothing holds no more than one of the server's threads: scrapes
// go on meanwhile, and the server drops it after its time-out.
TEST_F(MetricsEndpoint, ASilentClientNeitherBlocksScrapesNorStays) {
  THttpConnection silent;
  ASSERT_TRUE(silent.Connect(FPort));
  THttpConnection halfRequest;  // a request line, and then nothing
  ASSERT_TRUE(halfRequest.Connect(FPort));
  ASSERT_TRUE(halfRequest.Send("GET /metrics HTTP/1.1\r\n"));
  for (int i = 0; i < 5; ++i) ExpectScrapeWorks();
  bool closed = false;
  silent.ReadAll(kMetricsRequestTimeoutMs * 4, &closed);
  EXPECT_TRUE(closed);
  halfRequest.ReadAll(kMetricsRequestTimeoutMs * 4, &closed);
  EXPECT_TRUE(closed);
  ExpectScrapeWorks();
}

// 50 clients at once, each with a whole request: every one gets the metrics, the server keeps its
// fixed number of threads, and a scrape after them works.
TEST_F(MetricsEndpoint, FiftyConnectionsAtOnceAreAllServed) {
  const int threads = ThreadCount();
  for (int round = 0; round < 3; ++round) {
    std::vector<THttpConnection> clients(50);
    for (THttpConnection& c : clients) ASSERT_TRUE(c.Connect(FPort));
    for (THttpConnection& c : clients) ASSERT_TRUE(c.Send(Get("/metrics")));
    int served = 0;
    for (THttpConnection& c : clients) served += StatusOf(c.ReadAll(30000)) == 200;
    EXPECT_EQ(served, 50);
  }
  EXPECT_EQ(ThreadCount(), threads);
  ExpectScrapeWorks();
}

// A port that is taken is an error to report, not a crash.
TEST_F(MetricsEndpoint, TakenPortIsReported) {
  std::string error;
  EXPECT_EQ(TMetricsEndpoint::Start("127.0.0.1", FPort, FMetrics.Registry(), &error), nullptr);
  EXPECT_FALSE(error.empty());
  ExpectScrapeWorks();
}

}  // namespace
