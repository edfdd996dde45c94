// The fault switch seen from a raw HTTP client: what each kind of fault puts on the wire, that
// the draw follows the rate, the operations named and the seed, and how --fault is read.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sim_test_client.h"

using namespace simtest;

namespace {

// The in-memory database gives each test a fresh store. The fixed 60-second delay keeps codes from
// arriving, since no test here moves the clock.
PlatformSimOptions Options() {
  PlatformSimOptions o;
  o.port = 0;
  o.db_path = ":memory:";
  o.code_delay_min_ms = 60000;
  o.code_delay_max_ms = 60000;
  return o;
}

// Raw reply bytes, split at the first blank line into head and body.
struct Wire {
  std::string bytes;   // everything the server wrote
  bool closed = false;  // the server ended the connection (rather than the read timing out)
  // Without a blank line, find returns npos and the whole buffer is taken as the head.
  std::string Head() const { return bytes.substr(0, bytes.find("\r\n\r\n")); }
  std::string Body() const {
    size_t end = bytes.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : bytes.substr(end + 4);
  }
  // The Content-Length the head announces, -1 without one.
  long Announced() const {
    std::string head = Head();
    size_t at = head.find("Content-Length: ");
    // Parses the digits after the 16-character "Content-Length: " prefix, and std::stol stops at
    // the CR that follows. For example, "Content-Length: 12\r\n" gives 12. Only this exact
    // capitalisation is matched.
    return at == std::string::npos ? -1 : std::stol(head.substr(at + 16));
  }
};

// Posts the body on a fresh connection and reads until the server closes it or `wait_ms` pass
// without data.
Wire RawPost(int port, const std::string& body, int wait_ms = 5000) {
  Wire wire;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed connect returns an empty Wire with closed false, which callers cannot tell from a
  // timeout.
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return wire;
  }
  // Splits the wait into seconds and microseconds: 1500 ms gives {1, 500000}.
  timeval tv{wait_ms / 1000, (wait_ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  // The request carries the same cookie the shared client uses, and asks the server to close after
  // answering. The reply is then collected by reading to end of stream.
  std::string request = "POST /yui.ashx HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + std::string(kCookie) +
                        "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\n\r\n" + body;
  // MSG_NOSIGNAL turns a write to an already-closed peer into an error return instead of SIGPIPE.
  // The result is not checked, because Refuse is read from the reply side.
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buf[4096];
  for (;;) {
    ssize_t r = recv(fd, buf, sizeof buf, 0);
    if (r > 0) {
      wire.bytes.append(buf, static_cast<size_t>(r));
      continue;
    }
    // r == 0 is an orderly close and ECONNRESET an abrupt one, and both count as closed. Any other
    // failure, such as EAGAIN once SO_RCVTIMEO runs out, means the wait expired.
    wire.closed = r == 0 || errno == ECONNRESET;
    break;
  }
  close(fd);
  return wire;
}

// Before each test the demo account is logged in, and session_ then supplies the token for both
// raw posts and session_.Call.
class SimFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.Start(Options()));
    session_ = LogIn(sim_, PlatformSim::kDemoName, PlatformSim::kDemoPassword);
    ASSERT_FALSE(session_.token.empty());
  }

  std::string HeartbeatBody() const {
    // Built with the shared Body helper in whole-text mode, so raw posts carry the same body that
    // session_.Call would send for a heartbeat.
    return Body({{"Token", session_.token}, {"Name", session_.name}, {"act", "UserHeartTick"}}, Mode::kWholeText);
  }

  // Replaces the whole fault setup with a single kind. Empty acts leave every operation eligible,
  // as the tests that spoil heartbeats without naming them show, and rate 1 hits every eligible
  // request.
  void Only(SimFault kind, std::vector<std::string> acts = {}, double rate = 1) {
    SimFaults f;
    f.rate = rate;
    f.kinds = {kind};
    f.acts = std::move(acts);
    sim_.SetFaults(f);
  }

  PlatformSim sim_;
  // Replaced in SetUp by the logged-in session.
  Session session_{Http{0}, "", ""};
};

// For each kind alone at rate 1, a raw heartbeat is checked against the clean answer taken before
// any fault was set. Clearing faults at the end must bring the clean answer back.
TEST_F(SimFaultsTest, EachKindPutsItsFaultOnTheWire) {
  const std::string clean = session_.Call("UserHeartTick");
  ASSERT_EQ(SplitBar(clean).size(), 4u) << clean;
  const std::string ok = "HTTP/1.1 200 ";
  struct Case {
    SimFault kind;
    std::function<void(const Wire&)> check;
  };
  const Case cases[] = {
      {SimFault::Refuse, [&](const Wire& w) { EXPECT_EQ(w.bytes, ""); }},
      {SimFault::DropMidBody,
       [&](const Wire& w) {
         EXPECT_EQ(w.bytes.rfind(ok, 0), 0u);
         // The head announces the full clean length but the body stops short, and what did arrive
         // is a prefix of the clean body.
         EXPECT_EQ(w.Announced(), static_cast<long>(clean.size()));
         EXPECT_LT(w.Body().size(), clean.size());
         EXPECT_EQ(clean.rfind(w.Body(), 0), 0u);
       }},
      {SimFault::Html500,
       [&](const Wire& w) {
         EXPECT_EQ(w.bytes.rfind("HTTP/1.1 500 ", 0), 0u);
         EXPECT_NE(w.Head().find("text/html"), std::string::npos);
         EXPECT_NE(w.Body().find("<html>"), std::string::npos);
       }},
      {SimFault::Garbage,
       [&](const Wire& w) {
         EXPECT_EQ(w.bytes.rfind(ok, 0), 0u);
         EXPECT_FALSE(w.Body().empty());
         EXPECT_NE(w.Body(), clean);
       }},
      {SimFault::BadEncoding,
       [&](const Wire& w) {
         EXPECT_EQ(w.bytes.rfind(ok, 0), 0u);
         std::string body = w.Body();
         // A failed conversion shows the bytes are not valid GBK, while the status and field count
         // stay as in the clean answer.
         EXPECT_FALSE(platform_sim::GbkToUtf8(body).has_value());
         // The shape stays: the same status and number of fields.
         EXPECT_EQ(SplitBar(body).size(), SplitBar(clean).size());
         EXPECT_EQ(body.substr(0, 2), "1|");
       }},
      {SimFault::ExtraFields,
       [&](const Wire& w) {
         EXPECT_EQ(w.Body().rfind(clean + "|", 0), 0u) << w.Body();
         EXPECT_GT(SplitBar(w.Body()).size(), SplitBar(clean).size());
       }},
      {SimFault::MissingFields,
       [&](const Wire& w) {
         EXPECT_EQ(clean.rfind(w.Body(), 0), 0u) << w.Body();
         EXPECT_LT(SplitBar(w.Body()).size(), SplitBar(clean).size());
       }},
      {SimFault::Empty,
       [&](const Wire& w) {
         EXPECT_EQ(w.bytes.rfind(ok, 0), 0u);
         EXPECT_EQ(w.Announced(), 0);
         EXPECT_EQ(w.Body(), "");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SimFaultName(c.kind));
    Only(c.kind);
    Wire wire = RawPost(sim_.Port(), HeartbeatBody());
    // Every kind, Refuse included, ends with the server closing. A read that merely timed out
    // would leave closed false.
    EXPECT_TRUE(wire.closed);
    c.check(wire);
  }
  sim_.SetFaults({});
  EXPECT_EQ(session_.Call("UserHeartTick"), clean);
}

TEST_F(SimFaultsTest, ALateAnswerComesOnlyAfterTheClientGaveUp) {
  const std::string clean = session_.Call("UserHeartTick");
  SimFaults f;
  f.rate = 1;
  f.kinds = {SimFault::Late};
  f.late_ms = 60000;
  sim_.SetFaults(f);
  // A client waiting a short while gets nothing.
  Wire early = RawPost(sim_.Port(), HeartbeatBody(), 300);
  EXPECT_FALSE(early.closed);
  EXPECT_EQ(early.bytes, "");
  // A patient client gets the real answer.
  f.late_ms = 200;
  sim_.SetFaults(f);
  // A 200 ms hold under a 10-second wait lets the real answer through.
  Wire patient = RawPost(sim_.Port(), HeartbeatBody(), 10000);
  EXPECT_TRUE(patient.closed);
  EXPECT_EQ(patient.Body(), clean);
  // Held-back answers hold no worker: requests keep being answered meanwhile.
  f.late_ms = 60000;
  // Only heartbeats are held, so PagOperator stays unaffected while twelve raw heartbeats wait.
  // Each thread gives up after 1.5 s, which bounds the test's length.
  f.acts = {"UserHeartTick"};
  sim_.SetFaults(f);
  std::vector<std::thread> waiting;
  for (int i = 0; i < 12; ++i) waiting.emplace_back([&] { RawPost(sim_.Port(), HeartbeatBody(), 1500); });
  EXPECT_EQ(session_.Call("PagOperator").rfind("0|", 0), std::string::npos);
  for (auto& t : waiting) t.join();
}

// Refuse and Html500 leave no rental behind, while Empty and DropMidBody spoil the answer after
// the take was made. The running count is therefore 0, 0, 1, 2.
TEST_F(SimFaultsTest, RefusedRequestsAreNotCarriedOutSpoiledAnswersAre) {
  auto take = [&] {
    return session_.Call("PhoneGet", {{"Item_ID", "1001"}, {"Operator_Name", "不限"}, {"Provi_Name", "不限"},
                                      {"City_Name", "不限"}, {"Phone_Num_Quy", ""}});
  };
  auto rentals = [&] {
    return ParsePaged(session_.Call("PagMyPhone", {{"curPage", "1"}, {"sizes", "20"}})).rows.size();
  };
  const std::pair<SimFault, size_t> cases[] = {
      {SimFault::Refuse, 0}, {SimFault::Html500, 0}, {SimFault::Empty, 1}, {SimFault::DropMidBody, 1}};
  size_t expected = 0;
  for (auto [kind, added] : cases) {
    SCOPED_TRACE(SimFaultName(kind));
    Only(kind, {"PhoneGet"});
    take();
    expected += added;
    EXPECT_EQ(rentals(), expected);
  }
}

TEST_F(SimFaultsTest, TheDrawFollowsRateOperationsAndSeed) {
  const std::string clean = session_.Call("UserHeartTick");
  // Rate 0: nothing spoiled.
  Only(SimFault::Empty, {}, 0);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(session_.Call("UserHeartTick"), clean);
  // Operations not named are left alone.
  Only(SimFault::Empty, {"PhoneGet"});
  EXPECT_EQ(session_.Call("UserHeartTick"), clean);
  Only(SimFault::Empty, {"UserHeartTick"});
  // An Empty fault on the named operation makes Call return an empty string.
  EXPECT_EQ(session_.Call("UserHeartTick"), "");
  // Half the answers: some spoiled, some not, and the same ones again for the same seed.
  auto draw = [&] {
    Only(SimFault::Empty, {}, 0.5);
    std::string seen;
    for (int i = 0; i < 40; ++i) seen += session_.Call("UserHeartTick").empty() ? 'x' : '.';
    return seen;
  };
  std::string first = draw();
  EXPECT_NE(first.find('x'), std::string::npos);
  EXPECT_NE(first.find('.'), std::string::npos);
  EXPECT_EQ(draw(), first);
}

// The text is a rate, then comma-separated kind names. Repeated names collapse into one kind, and
// seed and acts, which the text cannot set, are kept.
TEST(SimFaultsParse, ReadsRateAndKinds) {
  struct Good {
    const char* text;
    double rate;
    std::vector<SimFault> kinds;
  };
  const Good good[] = {
      {"0", 0, {}},
      {"0.2", 0.2, {}},
      {"1", 1, {}},
      {"0.5,refuse,late", 0.5, {SimFault::Refuse, SimFault::Late}},
      {"1,drop-mid-body,html-500,garbage,bad-encoding,extra-fields,missing-fields,empty",
       1,
       {SimFault::DropMidBody, SimFault::Html500, SimFault::Garbage, SimFault::BadEncoding,
        SimFault::ExtraFields, SimFault::MissingFields, SimFault::Empty}},
      {".3,empty,empty", 0.3, {SimFault::Empty}},
  };
  for (const Good& g : good) {
    SCOPED_TRACE(g.text);
    SimFaults f;
    f.seed = 7;
    f.acts = {"PhoneGet"};
    std::string error;
    ASSERT_TRUE(ParseSimFaults(g.text, &f, &error)) << error;
    EXPECT_DOUBLE_EQ(f.rate, g.rate);
    EXPECT_EQ(f.kinds, g.kinds);
    EXPECT_EQ(f.seed, 7u);  // what the text does not say is kept
    EXPECT_EQ(f.acts, std::vector<std::string>{"PhoneGet"});
  }
  // Each of these is refused: empty text, rates outside 0 to 1, nan, inf, hex, surrounding blanks,
  // empty or wrongly cased or unknown names, and malformed numbers. On refusal the rate keeps its
  // old value and an error is set.
  const char* bad[] = {"", "1.5", "-0.1", "nan", "inf", "0x1", " 0.2", "0.2,", "0.2,Refuse", "0.2,bogus",
                       "0.2,,late", ",late", "0.1.2", "."};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    SimFaults f;
    f.rate = 0.7;
    std::string error;
    EXPECT_FALSE(ParseSimFaults(text, &f, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(f.rate, 0.7);
  }
  // Every kind must survive a round trip through its name.
  for (SimFault kind : AllSimFaults()) {
    SimFault back{};
    EXPECT_TRUE(SimFaultFromName(SimFaultName(kind), &back));
    EXPECT_EQ(back, kind);
  }
}

}  // namespace
