// The TFTP server (listener + session) over real sockets in the private namespace,
// driven by a scripted client that sends exact datagrams, and by real TFTP clients.
// The server runs in tftp_probe behind the scripted front end; its transcript tells
// the port, the captions, the finish hand-over and the exit.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tftp_client.h"

using namespace tftptest;

namespace {

const char kName[] = "/qox3f2a.bi1";
const uint32_t kEmbeddedSize = 1000458;

class TftpServer : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = temp_dir(); }
  void TearDown() override {
    if (HasFailure()) {
      if (client_) for (const std::string& l : client_->log()) printf("client: %s\n", l.c_str());
      if (probe_) printf("transcript:\n%s\n", probe_->transcript().c_str());
    }
    probe_.reset();
    if (system(("rm -rf '" + dir_ + "'").c_str()) != 0) printf("could not remove %s\n", dir_.c_str());
  }

  // Starts the server with an image of `size` bytes; returns its port (0 on failure).
  uint16_t start(const std::string& mode, size_t size, const std::string& script_lines = "",
                 const std::string& extra = "", bool expect_port = true) {
    image_ = pattern_image(size);
    std::string image_path = dir_ + "/image.bin";
    write_file(image_path, image_);
    std::vector<std::string> args = {mode, image_path, kName, "127.0.0.2"};
    if (!extra.empty()) args.push_back(extra);
    probe_.reset(new Probe(dir_, "timeout 90\n" + script_lines, args));
    return expect_port ? probe_->port() : 0;
  }

  Client& client(uint32_t address = kDevice, uint16_t port = 0, uint32_t group = 0,
                 bool reuse = false) {
    client_.reset(new Client(address, port, group, reuse));
    return *client_;
  }

  // RRQ, then the OACK must be the first thing back.
  void request(Client& c, uint16_t port, const std::vector<std::string>& options = {}) {
    c.send(rrq(kName, options), kPc, port);
    Packet p;
    ASSERT_TRUE(c.receive(&p, 10));
    ASSERT_EQ(std::string(p.bytes.begin(), p.bytes.end()), expected_oack((uint32_t)image_.size()));
    ASSERT_EQ(p.from_port, port) << "the transfer stays on the listener's port";
  }

  // Lets the probe finish and checks the hand-over line and exit code 0.
  void expect_finished(int flag, size_t bytes) {
    std::string line = "\"probe\" \"finished " + std::to_string(flag) + " " +
                       std::to_string(bytes) + "\"";
    EXPECT_TRUE(probe_->wait_for(line, 60)) << line;
    EXPECT_EQ(probe_->wait_exit(30), 0);
    EXPECT_TRUE(probe_->wait_for("exit 0", 1));
  }

  std::string dir_;
  std::string image_;
  std::unique_ptr<Probe> probe_;
  std::unique_ptr<Client> client_;
};

TEST_F(TftpServer, ListenerDropsEverythingButTheRunsReadRequest) {
  uint16_t port = start("push", 1024);
  ASSERT_NE(port, 0);
  Client& c = client();
  const std::string wrong[] = {
      rrq("/QOX3F2A.BI1"), rrq("qox3f2a.bi1"), rrq("/qox3f2a.bi0"),
      std::string("\0\2", 2) + kName + std::string("\0octet\0", 7),  // WRQ
      std::string("\0\3\0\1data", 8), ack(0), error_packet(0, "x"),
      std::string("\0\7", 2) + kName + std::string(1, '\0'), std::string("\0", 1)};
  for (const std::string& d : wrong) c.send(d, kPc, port);
  // A reply would come within a millisecond; none may come at all.
  Packet p;
  EXPECT_FALSE(c.receive(&p, 0.5)) << p.describe();
  EXPECT_EQ(probe_->count("open 110"), 0);
  EXPECT_EQ(probe_->count("open 114"), 1);

  // Options other than ours (a bigger block size) change nothing: the same OACK, 512-byte
  // blocks, and 1024 bytes end with an empty DATA 3.
  ASSERT_NO_FATAL_FAILURE(request(c, port, {"blksize", "1468", "tsize", "0"}));
  std::string file;
  ASSERT_TRUE(download_after_oack(&c, kPc, port, &file));
  EXPECT_EQ(file, image_);
  expect_finished(0, 1024);
  EXPECT_EQ(probe_->last_upload_title(), "Uploading Target Firmware to QOX@127.0.0.2 1024/1024 Bytes");
  EXPECT_TRUE(probe_->wait_for("range 110 1010 0 3", 1));
}

TEST_F(TftpServer, WaitingDialogShowsTheWaitingText) {
  uint16_t port = start("rescue", 10);
  ASSERT_NE(port, 0);
  EXPECT_TRUE(probe_->wait_for(
      "text 114 1032 \"Firmware upload will begin when the QOX is idle, where the QOX will "
      "request to download the firmware from this PC using TFTP at the first available UDP "
      "port starting at port number 69.\\r\\n\\r\\nIf firmware download does not start, "
      "please check that you have done the following: a) Hangup properly all the phones "
      "attached to the QOX, b) Disable any firewall software (such as Internet Connection "
      "Firewall) on this PC, and c) Make sure that this PC and the QOX are on the same LAN "
      "subnet; it will not work for example if this PC is behind a router while the QOX is "
      "in front of it.\"", 10));
  EXPECT_TRUE(probe_->wait_for("range 114 1010 0 1000", 1));
  // A 10-byte image is one DATA block of 10 bytes.
  Client& c = client();
  ASSERT_NO_FATAL_FAILURE(request(c, port));
  std::string file;
  ASSERT_TRUE(download_after_oack(&c, kPc, port, &file));
  EXPECT_EQ(file, image_);
  expect_finished(0, 10);
  EXPECT_EQ(probe_->last_upload_title(), "Uploading Firmware to QOX@127.0.0.2 10/10 Bytes");
}

TEST_F(TftpServer, LostAckZeroBringsTheOackAgain) {
  uint16_t port = start("push", 5000);
  ASSERT_NE(port, 0);
  Client& c = client();
  ASSERT_NO_FATAL_FAILURE(request(c, port));
  // Say nothing: each tick re-sends the OACK, and nothing else is sent meanwhile.
  for (int again = 0; again < 2; ++again) {
    Packet p;
    ASSERT_TRUE(c.receive(&p, 10));
    EXPECT_EQ(std::string(p.bytes.begin(), p.bytes.end()), expected_oack(5000));
  }
  std::string file;
  ASSERT_TRUE(download_after_oack(&c, kPc, port, &file));
  EXPECT_EQ(file, image_);
  expect_finished(0, 5000);
}

TEST_F(TftpServer, DuplicateAckSendsNoExtraBlock) {
  uint16_t port = start("push", 20 * 512 + 7);
  ASSERT_NE(port, 0);
  Client& c = client();
  ASSERT_NO_FATAL_FAILURE(request(c, port));
  c.send(ack(0), kPc, port);
  double acked_at = c.now_ms();
  std::string file;
  int conclusive = 0;
  for (int k = 1;; ++k) {
    Packet p;
    ASSERT_TRUE(c.receive(&p, 10));
    ASSERT_EQ(p.opcode(), 3);
    ASSERT_EQ(p.block(), k);
    file += p.payload();
    if (k >= 2 && k <= 15) {
      // Repeat the previous ACK three times. A re-send of block k by the clock comes
      // 100 ms after block k left, so anything arriving less than 90 ms after block k
      // came from the duplicates. When this machine was too slow to look inside that
      // window, the block proves nothing.
      for (int i = 0; i < 3; ++i) c.send(ack(k - 1), kPc, port);
      double window_end = std::min(acked_at, p.ms) + 90;
      double left = window_end - c.now_ms();
      if (left > 20) {
        Packet extra;
        if (c.receive(&extra, left / 1000.0)) {
          // A late wake-up of this test may find the clock's own re-send waiting.
          if (extra.ms - p.ms < 90) {
            ADD_FAILURE() << "extra packet after a duplicate ACK: " << extra.describe();
            return;
          }
          c.note("late look: the re-send after the silence, not the duplicates'");
        } else {
          ++conclusive;
        }
      }
    }
    c.send(ack(k), kPc, port);
    acked_at = c.now_ms();
    if (p.bytes.size() < 516) break;
  }
  EXPECT_EQ(file, image_);
  EXPECT_GT(conclusive, 0) << "every duplicate window came too late to tell";
  expect_finished(0, image_.size());
}

TEST_F(TftpServer, AckFromAnotherPortIsDroppedAndTheBlockResent) {
  uint16_t port = start("push", 3 * 512 + 100);
  ASSERT_NE(port, 0);
  Client& c = client();
  Client stranger(kDevice);  // the device's address, another port
  ASSERT_NO_FATAL_FAILURE(request(c, port));
  c.send(ack(0), kPc, port);
  Packet p;
  ASSERT_TRUE(c.receive(&p, 10));
  ASSERT_EQ(p.block(), 1);
  stranger.send(ack(1), kPc, port);
  // Only the tick's re-send of DATA 1 may follow, never DATA 2.
  ASSERT_TRUE(c.receive(&p, 10));
  EXPECT_EQ(p.opcode(), 3);
  EXPECT_EQ(p.block(), 1) << p.describe();
  Packet none;
  EXPECT_FALSE(stranger.receive(&none, 0.05)) << "the stranger got " << none.describe();
  std::string file = p.payload();
  c.send(ack(1), kPc, port);
  for (int k = 2; k <= 4; ++k) {
    ASSERT_TRUE(c.receive(&p, 10));
    ASSERT_EQ(p.block(), k) << p.describe();
    file += p.payload();
    c.send(ack(k), kPc, port);
  }
  EXPECT_EQ(file, image_);
  expect_finished(0, image_.size());
}

TEST_F(TftpServer, ErrorAndRepeatedRequestFromTheDeviceAreSilence) {
  uint16_t port = start("push", 2 * 512 + 1);
  ASSERT_NE(port, 0);
  Client& c = client();
  ASSERT_NO_FATAL_FAILURE(request(c, port));
  c.send(ack(0), kPc, port);
  Packet p;
  ASSERT_TRUE(c.receive(&p, 10));
  ASSERT_EQ(p.block(), 1);
  std::string file = p.payload();
  c.send(error_packet(0, "disk full"), kPc, port);
  ASSERT_TRUE(c.receive(&p, 10));
  EXPECT_EQ(p.block(), 1) << "the session must go on after an ERROR: " << p.describe();
  c.send(rrq(kName), kPc, port);  // read by the session, not by the listener
  ASSERT_TRUE(c.receive(&p, 10));
  EXPECT_EQ(p.block(), 1) << p.describe();
  c.send(ack(1), kPc, port);
  for (int k = 2; k <= 3; ++k) {
    ASSERT_TRUE(c.receive(&p, 10));
    ASSERT_EQ(p.block(), k) << p.describe();
    file += p.payload();
    c.send(ack(k), kPc, port);
  }
  EXPECT_EQ(file, image_);
  expect_finished(0, image_.size());
  EXPECT_EQ(probe_->count("open 110"), 1);
}

// Silence after the OACK: the tick limit ends the session; the limit and the way the
// run ends differ by program. The program clock runs fast so 300 ticks stay short.
struct SilenceCase {
  const char* mode;
  int packets;  // the OACK and its re-sends: the limit, as the last tick sends nothing
  const char* ending;
};

TEST_F(TftpServer, SilenceEndsTheTransferAtTheTickLimit) {
  const SilenceCase cases[] = {
      {"push", 30, "msgbox \"probe\" \"finished 1 0\""},
      {"rescue", 300, "msgbox \"QOX Firwmare Upgrade Error\" \"Upgrade Failed: TFTP time out\""},
  };
  for (const SilenceCase& sc : cases) {
    SCOPED_TRACE(sc.mode);
    uint16_t port = start(sc.mode, 700, "clock 20\n");
    ASSERT_NE(port, 0);
    Client& c = client();
    ASSERT_NO_FATAL_FAILURE(request(c, port));
    // Count until the run has ended and the socket has been drained.
    int oacks = 1;
    Packet p;
    for (int pass = 0; pass < 100000; ++pass) {
      if (c.receive(&p, 0.5)) {
        ASSERT_EQ(std::string(p.bytes.begin(), p.bytes.end()), expected_oack(700));
        ++oacks;
      } else if (probe_->wait_for(sc.ending, 0) || c.now_ms() > 60000) {
        if (!c.receive(&p, 0.2)) break;
        ++oacks;
      }
    }
    EXPECT_EQ(oacks, sc.packets);
    EXPECT_TRUE(probe_->wait_for(sc.ending, 30)) << sc.ending;
    EXPECT_EQ(probe_->wait_exit(30), 0);
    EXPECT_TRUE(probe_->wait_for("exit 0", 1));
    if (std::string(sc.mode) == "rescue") {
      EXPECT_EQ(probe_->count("finished"), 0);
    }
    if (HasFailure()) return;
  }
}

TEST_F(TftpServer, TakenPortMovesTheListenerOn) {
  Client holder(kPc, 69);
  uint16_t port = start("push", 600);
  ASSERT_EQ(port, 70);
  Client& c = client();
  ASSERT_NO_FATAL_FAILURE(request(c, port));
  std::string file;
  ASSERT_TRUE(download_after_oack(&c, kPc, port, &file));
  EXPECT_EQ(file, image_);
  expect_finished(0, 600);
}

TEST_F(TftpServer, AllHundredPortsTakenEndsTheRun) {
  std::vector<std::unique_ptr<Client>> holders;
  for (int port = 69; port <= 168; ++port) holders.emplace_back(new Client(kPc, (uint16_t)port));
  start("push", 600, "", "", false);
  EXPECT_TRUE(probe_->wait_for(
      "msgbox \"QOX Firwmare Upgrade Error\" \"Upgrade Failed: Can't bind TFTP listener socket\"",
      20));
  EXPECT_EQ(probe_->wait_exit(20), 0);
  EXPECT_EQ(probe_->count("open 114"), 0);
  EXPECT_EQ(probe_->count("\"port "), 0);
}

// Without the listener thread nothing would ever end the run: the main thread would
// idle for ever behind no dialog at all.
TEST_F(TftpServer, ListenerThreadThatCannotStartEndsTheRun) {
  start("push-nothread", 600, "", "", false);
  EXPECT_TRUE(probe_->wait_for(
      "msgbox \"QOX Firwmare Upgrade Error\" \"Upgrade Failed: Can't start TFTP listener thread\"",
      20));
  EXPECT_EQ(probe_->wait_exit(20), 0);
  EXPECT_EQ(probe_->count("open 114"), 0);
  EXPECT_EQ(probe_->count("\"port "), 0);
}

TEST_F(TftpServer, FailedGroupJoinReturnsPortZero) {
  start("rescue", 600, "", "127.0.0.9", false);  // not a group: the join is refused
  EXPECT_TRUE(probe_->wait_for("msgbox \"Error\" \"setsockopt\"", 20));
  EXPECT_TRUE(probe_->wait_for("\"probe\" \"port 0\"", 20));
  EXPECT_EQ(probe_->wait_exit(20), 0);
  EXPECT_EQ(probe_->count("open 114"), 0);
}

TEST_F(TftpServer, RecoverySendsThroughTheGroupAndTakesUnicastAcks) {
  uint16_t port = start("rescue", kEmbeddedSize, "", "234.4.8.10");
  ASSERT_NE(port, 0);
  // The device: it sends from its own address, and listens on the group at that port.
  Client& tx = client(kDevice, 0, 0, true);
  Client rx(0, tx.port(), kGroup, true);
  tx.send(rrq(kName, {"tsize", "0", "blksize", "512"}), kPc, port);
  Packet p;
  ASSERT_TRUE(rx.receive(&p, 10));
  ASSERT_EQ(std::string(p.bytes.begin(), p.bytes.end()), expected_oack(kEmbeddedSize));
  std::string file;
  tx.send(ack(0), kPc, port);
  for (int k = 1;; ++k) {
    ASSERT_TRUE(rx.receive(&p, 10)) << "DATA " << k;
    ASSERT_EQ(p.block(), k) << p.describe();
    file += p.payload();
    tx.send(ack(k), kPc, port);
    if (p.bytes.size() < 516) break;
  }
  EXPECT_EQ(file.size(), image_.size());
  EXPECT_TRUE(file == image_);
  Packet unicast;
  EXPECT_FALSE(tx.receive(&unicast, 0.05)) << "sent to the device's address: " << unicast.describe();
  expect_finished(0, kEmbeddedSize);
  EXPECT_EQ(probe_->last_upload_title(),
            "Uploading Firmware to QOX@127.0.0.2 1000458/1000458 Bytes");
  EXPECT_TRUE(probe_->wait_for("range 110 1010 0 1955", 1));
}

TEST_F(TftpServer, CancelEndsTheRunInEitherDialog) {
  const struct {
    const char* rule;
    bool request_first;
  } cases[] = {{"on 114: wait 200; press 2\n", false}, {"on 110: wait 200; press 2\n", true}};
  for (const auto& cc : cases) {
    SCOPED_TRACE(cc.rule);
    uint16_t port = start("push", 5000, cc.rule);
    ASSERT_NE(port, 0);
    if (cc.request_first) {
      Client& c = client();
      ASSERT_NO_FATAL_FAILURE(request(c, port));
    }
    EXPECT_TRUE(probe_->wait_for(
        "msgbox \"QOX Firwmare Upgrade Error\" \"Upgrade Failed: User Abort\"", 30));
    EXPECT_EQ(probe_->wait_exit(30), 0);
    EXPECT_EQ(probe_->count("finished"), 0);
    if (HasFailure()) return;
  }
}

TEST_F(TftpServer, TwoStagesServeTransitionThenTarget) {
  std::string target = pattern_image(1500, 7);
  write_file(dir_ + "/target.bin", target);
  const char kTargetName[] = "/qox77.bi1";
  uint16_t port = start("push2", 900, "", dir_ + "/target.bin:" + kTargetName);
  ASSERT_NE(port, 0);
  Client& c = client();
  ASSERT_NO_FATAL_FAILURE(request(c, port));
  std::string first;
  ASSERT_TRUE(download_after_oack(&c, kPc, port, &first));
  EXPECT_EQ(first, image_);
  EXPECT_TRUE(probe_->wait_for("\"probe\" \"finished 0 900\"", 20));
  EXPECT_TRUE(probe_->wait_for("title 110 \"Uploading Transition Firmware to QOX@127.0.0.2 900/900 Bytes\"", 5));
  ASSERT_TRUE(probe_->wait_for(std::string("\"renamed ") + kTargetName, 20));
  EXPECT_EQ(probe_->count("open 114"), 2);

  // Same port, the new name, the Target image.
  c.send(rrq(kTargetName), kPc, port);
  Packet p;
  ASSERT_TRUE(c.receive(&p, 10));
  ASSERT_EQ(std::string(p.bytes.begin(), p.bytes.end()), expected_oack(1500));
  std::string second;
  ASSERT_TRUE(download_after_oack(&c, kPc, port, &second));
  EXPECT_EQ(second, target);
  expect_finished(0, 1500);
  EXPECT_EQ(probe_->last_upload_title(), "Uploading Target Firmware to QOX@127.0.0.2 1500/1500 Bytes");
}

// Real clients fetch the embedded-size image byte for byte.
struct Peer {
  const char* name;
  std::string (*command)(uint16_t port, const std::string& out);
  const char* binary;  // skipped when absent
};

std::string curl_command(uint16_t port, const std::string& out) {
  // curl drops the slash that starts the URL's path; a second one keeps the name's own.
  return "timeout 60 curl -s -o '" + out + "' tftp://127.0.0.1:" + std::to_string(port) + "/" +
         kName;
}
std::string atftp_command(uint16_t port, const std::string& out) {
  return "timeout 60 atftp --option 'tsize 0' -g -r " + std::string(kName) + " -l '" + out +
         "' 127.0.0.1 " + std::to_string(port) + " >/dev/null 2>&1";
}
std::string qoxsim_command(uint16_t port, const std::string& out) {
  const char* sim = getenv("QOXSIM");
  return "timeout 60 '" + std::string(sim ? sim : "") + "' --tftp-get 127.0.0.1:" +
         std::to_string(port) + kName + " --expect-image '" + out + ".expected' >'" + out +
         ".log' 2>&1 && cp '" + out + ".expected' '" + out + "'";
}

TEST_F(TftpServer, RealClientsDownloadTheImage) {
  const char* sim = getenv("QOXSIM");
  const Peer peers[] = {{"curl", curl_command, "/usr/bin/curl"},
                        {"atftp", atftp_command, "/usr/bin/atftp"},
                        {"qoxsim", qoxsim_command, sim ? sim : ""}};
  for (const Peer& peer : peers) {
    SCOPED_TRACE(peer.name);
    if (access(peer.binary, X_OK) != 0) {
      printf("skipping %s: %s is not there\n", peer.name, peer.binary);
      continue;
    }
    uint16_t port = start("push", kEmbeddedSize);
    ASSERT_NE(port, 0);
    std::string out = dir_ + "/" + peer.name + ".out";
    write_file(out + ".expected", image_);
    int rc = system(peer.command(port, out).c_str());
    EXPECT_EQ(rc, 0) << peer.command(port, out);
    EXPECT_TRUE(read_file(out) == image_) << peer.name << " got " << read_file(out).size() << " bytes";
    expect_finished(0, kEmbeddedSize);
    EXPECT_EQ(probe_->last_upload_title(),
              "Uploading Target Firmware to QOX@127.0.0.2 1000458/1000458 Bytes");
    if (HasFailure()) return;
  }
}

}  // namespace
