// The TFTP server's socket loop in-process, inside the private namespace: a whole
// transfer to the test's own client, and Cancel (a message for the observer's window)
// ending the wait for the request and a silent transfer at once, without polling.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/tftp_socket.h"
#include "platform/clock.h"
#include "platform/posix/frontend.h"
#include "platform/ui.h"
#include "tftp_client.h"

using namespace tftptest;

namespace {

const uint32_t kPc = 0x7F000001, kDevice = 0x7F000002;
const char kName[] = "/qox51.bi1";
const int kDialog = 500;

const ControlTemplate kControls[] = {{2, CTL_BUTTON, 10, 10, 50, 14, 0, "Cancel"}};
const DialogTemplate kTemplates[] = {
    {kDialog, "Waiting", 200, 60, "MS Sans Serif", 8, kControls, 1}};

std::atomic<bool> g_cancelled{false};

int cancel_recording_proc(ui_window, UiEvent event, int id) {
  if (event == UI_COMMAND && id == 2) g_cancelled = true;
  return 1;
}

struct Watch {
  ui_window window = UI_NO_WINDOW;
  int breaths = 0;
};

bool pump_until_cancelled(void* context, uint32_t) {
  Watch* w = (Watch*)context;
  w->breaths++;
  ui_pump_all(w->window);
  return !g_cancelled.load();
}

class TftpRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_set_templates(kTemplates, 1);
    clock_set_speed(1);
    g_cancelled = false;
    for (int i = 0; i < 3000; i++) image_.push_back((char)(i * 13 + 1));
    TftpServerConfig config = {kName, (const unsigned char*)image_.data(),
                               (uint32_t)image_.size(), 0, 300};
    tftp_server_init(&server_, &config);
    ASSERT_EQ(TFTP_OPENED, tftp_open_socket(kPc, 0, &socket_, &port_));
  }
  void TearDown() override {
    if (watch_.window != UI_NO_WINDOW) ui_destroy(watch_.window);
    net_close(socket_);
  }
  // A modeless dialog on this thread whose Cancel another thread presses after `ms`.
  std::thread open_dialog_and_cancel_after(int ms) {
    watch_.window = ui_open_modeless(kDialog, cancel_recording_proc);
    ui_window window = watch_.window;
    return std::thread([window, ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      engine_input_command(window, 2);
    });
  }

  std::string image_;
  TftpServer server_;
  net_socket socket_ = NET_NO_SOCKET;
  uint16_t port_ = 0;
  Watch watch_;
};

TEST_F(TftpRun, ServesTheImageToARealClient) {
  EXPECT_EQ(69, port_);
  std::string file;
  std::thread device([&] {
    Client c(kDevice);
    c.send(rrq(kName), kPc, port_);
    Packet oack;
    if (!c.receive(&oack, 10) || oack.opcode() != 6) return;
    download_after_oack(&c, kPc, port_, &file);
  });
  EXPECT_EQ(TFTP_RUN_REQUEST, tftp_run(&server_, socket_, nullptr));
  EXPECT_EQ(kDevice, server_.client_address);
  EXPECT_EQ(TFTP_RUN_DONE, tftp_run(&server_, socket_, nullptr));
  device.join();
  EXPECT_EQ(image_, file);
  EXPECT_EQ(image_.size(), server_.bytes_acknowledged);
}

// Nothing would ever end this wait but the dialog's message; it wakes the loop at once.
TEST_F(TftpRun, CancelEndsTheWaitForTheRequest) {
  std::thread user = open_dialog_and_cancel_after(200);
  TftpObserver observer = {&watch_, watch_.window, 0, pump_until_cancelled, nullptr};
  EXPECT_EQ(TFTP_RUN_STOPPED, tftp_run(&server_, socket_, &observer));
  user.join();
  EXPECT_TRUE(g_cancelled.load());
  EXPECT_EQ(TFTP_WAITING_FOR_RRQ, server_.state);
  // Woken for the message, not by passes that look for one.
  EXPECT_LE(watch_.breaths, 2);
}

// The device asked and then fell silent: 300 ticks would take 30 s; Cancel ends the
// transfer after a handful of re-sends.
TEST_F(TftpRun, CancelEndsASilentTransfer) {
  Client device(kDevice);
  device.send(rrq(kName), kPc, port_);
  ASSERT_EQ(TFTP_RUN_REQUEST, tftp_run(&server_, socket_, nullptr));
  std::thread user = open_dialog_and_cancel_after(350);
  TftpObserver observer = {&watch_, watch_.window, 0, pump_until_cancelled, nullptr};
  EXPECT_EQ(TFTP_RUN_STOPPED, tftp_run(&server_, socket_, &observer));
  user.join();
  EXPECT_EQ(TFTP_OACK_OUTSTANDING, server_.state);
  EXPECT_LT(server_.ticks, 100);
  EXPECT_LE(watch_.breaths, 2);
  // What the device saw meanwhile: the OACK and its re-sends, nothing else.
  Packet p;
  int oacks = 0;
  while (device.receive(&p, 0.05)) {
    EXPECT_EQ(6, p.opcode());
    oacks++;
  }
  EXPECT_EQ(server_.ticks + 1, oacks);
}

// A window that is gone has no messages: the loop waits on the socket alone instead of
// being sent round again and again for a message that can never come.
TEST_F(TftpRun, WaitForAWindowThatIsGoneDoesNotSpin) {
  ui_window gone = ui_open_modeless(kDialog, cancel_recording_proc);
  ui_destroy(gone);
  std::thread device([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Client c(kDevice);
    c.send(rrq(kName), kPc, port_);
  });
  Watch watch;
  watch.window = gone;
  TftpObserver observer = {&watch, gone, 0, pump_until_cancelled, nullptr};
  EXPECT_EQ(TFTP_RUN_REQUEST, tftp_run(&server_, socket_, &observer));
  device.join();
  EXPECT_LE(watch.breaths, 1);
}

}  // namespace
