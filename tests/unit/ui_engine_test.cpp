// The Linux dialog engine in-process, with a recording front end: delivery only on the
// owner thread, one message per ui_pump_one, blocking cross-thread commands, timers that
// tick only while their owner pumps, dead handles, and how controls store texts. Also the
// backend's program clock across speed changes and a socket wait under signals.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>
#include <string.h>

#include "platform/clock.h"
#include "platform/net.h"
#include "platform/posix/frontend.h"
#include "platform/ui.h"

namespace {

const ControlTemplate kControls[] = {
    {UI_STATIC_ID, CTL_LABEL, 5, 5, 60, 8, 0, "Label"},
    {1000, CTL_IPADDRESS, 70, 5, 100, 12, 0, ""},
    {1017, CTL_DROPDOWN, 70, 20, 100, 40, 0, ""},
    {1027, CTL_EDIT, 70, 35, 100, 12, ST_UPPERCASE, "init"},
    {1010, CTL_PROGRESS, 10, 60, 100, 10, 0, ""},
    {1, CTL_DEFAULT_BUTTON, 40, 70, 50, 14, 0, "OK"},
    {2, CTL_BUTTON, 100, 70, 50, 14, 0, "Cancel"},
};
const DialogTemplate kTemplates[] = {
    {300, "Engine Test", 200, 100, "MS Sans Serif", 8, kControls, 7},
    {301, "Wide", 800, 600, "MS Sans Serif", 8, kControls, 7},
};

// Records which windows opened, and every change, for the tests to look at.
struct Recorder {
  std::mutex m;
  std::condition_variable cv;
  std::vector<ui_window> opened;
  std::vector<std::string> events;
};
Recorder g_rec;

void rec_opened(ui_window w, const DialogTemplate*) {
  std::lock_guard<std::mutex> l(g_rec.m);
  g_rec.opened.push_back(w);
  g_rec.cv.notify_all();
}
void rec_changed(ui_window, const UiChange* c) {
  std::lock_guard<std::mutex> l(g_rec.m);
  g_rec.events.push_back(std::to_string(c->kind) + ":" + std::to_string(c->control) + ":" +
                         (c->text ? c->text : "") + ":" + std::to_string(c->a));
}
void rec_box(ui_window, const char* text, const char*) {
  std::lock_guard<std::mutex> l(g_rec.m);
  g_rec.events.push_back(std::string("box:") + text);
}
const FrontEnd kRecorder = {rec_opened, nullptr, nullptr, rec_box, nullptr, rec_changed};

// What the dialog procedures saw.
struct Seen {
  std::mutex m;
  std::vector<int> commands;
  std::vector<std::thread::id> threads;
};
Seen g_seen;

int recording_proc(ui_window w, UiEvent event, int id) {
  if (event == UI_OPEN) return 1;
  {
    std::lock_guard<std::mutex> l(g_seen.m);
    g_seen.commands.push_back(id);
    g_seen.threads.push_back(std::this_thread::get_id());
  }
  if (id == 1 || id == 2 || id == 42) ui_end_dialog(w, id);
  return 1;
}

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_set_templates(kTemplates, 2);
    frontend_install(&kRecorder);
    std::lock_guard<std::mutex> l(g_rec.m);
    g_rec.opened.clear();
    g_rec.events.clear();
    std::lock_guard<std::mutex> l2(g_seen.m);
    g_seen.commands.clear();
    g_seen.threads.clear();
    clock_set_speed(1);
  }
  static ui_window wait_opened(size_t count) {
    std::unique_lock<std::mutex> l(g_rec.m);
    g_rec.cv.wait_for(l, std::chrono::seconds(60), [&] { return g_rec.opened.size() >= count; });
    return g_rec.opened.size() >= count ? g_rec.opened[count - 1] : UI_NO_WINDOW;
  }
  static std::vector<int> commands() {
    std::lock_guard<std::mutex> l(g_seen.m);
    return g_seen.commands;
  }
};

TEST_F(Engine, ModalDialogEndsWithThePressedCommandsResult) {
  for (int command : {1, 2, 42}) {
    SetUp();
    std::thread user([&] {
      ui_window w = wait_opened(1);
      engine_input_command(w, 17);  // not an ending command: the dialog stays
      engine_input_command(w, command);
    });
    EXPECT_EQ(ui_run_modal(300, recording_proc), command);
    user.join();
    EXPECT_EQ(commands(), (std::vector<int>{17, command}));
    // The modal window is gone afterwards.
    EXPECT_FALSE(ui_window_rect(g_rec.opened[0], nullptr, nullptr, nullptr, nullptr));
  }
}

TEST_F(Engine, UnknownTemplateOpensNothing) {
  EXPECT_EQ(ui_open_modeless(999, recording_proc), UI_NO_WINDOW);
  EXPECT_EQ(ui_run_modal(999, recording_proc), -1);
}

TEST_F(Engine, PumpOneDeliversAtMostOneMessageAndOnlyOnTheOwnerThread) {
  ui_window w = ui_open_modeless(300, recording_proc);
  ASSERT_NE(w, UI_NO_WINDOW);
  for (int id : {11, 12, 13}) ASSERT_TRUE(engine_input_command(w, id));
  std::thread other([&] { EXPECT_FALSE(ui_pump_one(w)); });
  other.join();
  EXPECT_TRUE(commands().empty());
  EXPECT_TRUE(ui_pump_one(w));
  EXPECT_EQ(commands(), (std::vector<int>{11}));
  ui_pump_all(w);
  EXPECT_EQ(commands(), (std::vector<int>{11, 12, 13}));
  EXPECT_FALSE(ui_pump_one(w));
  ui_destroy(w);
}

TEST_F(Engine, InputTextAndSelectionArriveInOrderBeforeTheCommand) {
  ui_window w = ui_open_modeless(300, recording_proc);
  ui_list_add(w, 1017, "127.0.0.1");
  ui_list_add(w, 1017, "127.0.0.3");
  engine_input_set_text(w, 1000, "127.0.0.2");
  engine_input_select(w, 1017, 1);
  engine_input_command(w, 1);
  char text[32];
  ui_get_item_text(w, 1000, text, sizeof text);
  EXPECT_STREQ(text, "0.0.0.0");  // nothing applied before pumping
  EXPECT_EQ(ui_list_selected(w, 1017), -1);
  EXPECT_TRUE(ui_pump_one(w));
  ui_get_item_text(w, 1000, text, sizeof text);
  EXPECT_STREQ(text, "127.0.0.2");
  ui_pump_all(w);
  EXPECT_EQ(ui_list_selected(w, 1017), 1);
  ui_get_item_text(w, 1017, text, sizeof text);
  EXPECT_STREQ(text, "127.0.0.3");
  EXPECT_EQ(commands(), (std::vector<int>{1}));
  ui_destroy(w);
}

TEST_F(Engine, SendCommandFromWorkerReturnsOnlyAfterTheOwnerHandledIt) {
  ui_window w = ui_open_modeless(300, recording_proc);
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    ui_send_command(w, 5);
    returned = true;
  });
  // The worker cannot return before the owner pumps, however long it is given.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(returned.load());
  EXPECT_TRUE(commands().empty());
  for (int i = 0; i < 60000 && commands().empty(); i++) {
    ui_pump_one(w);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_TRUE(returned.load());
  ASSERT_EQ(commands(), (std::vector<int>{5}));
  EXPECT_EQ(g_seen.threads[0], std::this_thread::get_id());
  ui_destroy(w);
}

TEST_F(Engine, SendCommandReturnsForADestroyedWindow) {
  ui_window w = ui_open_modeless(300, recording_proc);
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    ui_send_command(w, 5);
    returned = true;
  });
  // Destroying the window releases the waiting sender without delivering its command.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ui_destroy(w);
  worker.join();
  EXPECT_TRUE(returned.load());
  EXPECT_TRUE(commands().empty());
  // Later sends to the dead handle return at once.
  std::thread late([&] { ui_send_command(w, 6); });
  late.join();
  ui_send_command(w, 7);
  EXPECT_TRUE(commands().empty());
}

TEST_F(Engine, SendCommandWaitsForRoomInAFullQueueInsteadOfDroppingTheCommand) {
  ui_window w = ui_open_modeless(300, recording_proc);
  int queued = 0;
  while (queued < 1000 && engine_input_command(w, 100 + queued)) queued++;
  ASSERT_GT(queued, 0);
  ASSERT_LT(queued, 1000);  // the queue is bounded and now full
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    ui_send_command(w, 5);
    returned = true;
  });
  // Give the worker time to meet the full queue before any room is made.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int i = 0; i < 60000 && !returned.load(); i++) {
    ui_pump_one(w);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  std::vector<int> seen = commands();
  ASSERT_EQ(seen.size(), (size_t)queued + 1);
  EXPECT_EQ(seen.back(), 5);  // after everything that was queued before it
  ui_destroy(w);
}

TEST_F(Engine, SenderWaitingForRoomIsReleasedWhenTheWindowGoes) {
  ui_window w = ui_open_modeless(300, recording_proc);
  while (engine_input_command(w, 100)) {
  }
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    ui_send_command(w, 5);
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ui_destroy(w);
  worker.join();
  EXPECT_TRUE(returned.load());
  EXPECT_TRUE(commands().empty());
}

TEST(ProgramClock, ASpeedChangeKeepsTheReadingAndChangesOnlyTheRate) {
  clock_set_speed(1);
  uint32_t before = clock_ms();
  clock_set_speed(20);
  uint32_t at_twenty = clock_ms();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  uint32_t later = clock_ms();
  clock_set_speed(1);
  uint32_t back = clock_ms();
  // Steps measured as signed differences, as every wait in the programs does. A minute
  // of real time between two readings is allowed; the uptime times the speed is not.
  int32_t jump_up = (int32_t)(at_twenty - before);
  int32_t ran = (int32_t)(later - at_twenty);
  int32_t jump_down = (int32_t)(back - later);
  EXPECT_GE(jump_up, 0);
  EXPECT_LT(jump_up, 20 * 60000);
  EXPECT_GE(ran, 20 * 100);  // 100 real ms slept, 20 times as fast
  EXPECT_GE(jump_down, 0);   // never backwards
  EXPECT_LT(jump_down, 60000);
}

void ignore_signal(int) {}

TEST(PlatformNet, WaitReadableEndsOnTimeInASteadyStreamOfSignals) {
  // A handler without SA_RESTART, as the terminal library installs for resizes: every
  // signal ends the wait early with EINTR.
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = ignore_signal;
  sigemptyset(&action.sa_mask);
  struct sigaction old;
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  net_socket s = net_udp_socket();  // unbound: nothing ever arrives, nothing is sent
  ASSERT_NE(s, NET_NO_SOCKET);
  clock_set_speed(1);
  pthread_t waiter = pthread_self();
  std::atomic<bool> done{false};
  std::atomic<bool> signals_stopped{false};
  // Signals every 5 ms for up to 30 s: far longer than the 300 ms wait, and often enough
  // that a wait started afresh after each one would never end while they come.
  std::thread signaller([&] {
    for (int i = 0; i < 6000 && !done.load(); i++) {
      pthread_kill(waiter, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    signals_stopped = true;
  });
  int result = net_wait_readable(s, 300);
  bool ended_before_signals_stopped = !signals_stopped.load();
  done = true;
  signaller.join();
  sigaction(SIGUSR1, &old, nullptr);
  net_close(s);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(ended_before_signals_stopped);
}

TEST_F(Engine, SendCommandOnTheOwnerThreadIsDeliveredDirectly) {
  ui_window w = ui_open_modeless(300, recording_proc);
  ui_send_command(w, 9);
  EXPECT_EQ(commands(), (std::vector<int>{9}));
  ui_destroy(w);
}

std::atomic<int> g_ticks{0};
std::thread::id g_tick_thread;
void count_tick(ui_window, int id) {
  if (id == 3) {
    g_tick_thread = std::this_thread::get_id();
    g_ticks++;
  }
}

TEST_F(Engine, TimerTicksOnTheOwnerThreadOnlyWhileItPumps) {
  clock_set_speed(20);
  g_ticks = 0;
  ui_window w = ui_open_modeless(300, recording_proc);
  ui_set_timer(w, 3, 100, count_tick);
  // 300 real ms = 6000 program ms: many periods, but nobody pumps.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(g_ticks.load(), 0);
  std::thread other([&] { ui_pump_all(w); });
  other.join();
  EXPECT_EQ(g_ticks.load(), 0);
  // Overdue periods are not made up: one pump pass gives one tick.
  ui_pump_all(w);
  EXPECT_EQ(g_ticks.load(), 1);
  EXPECT_EQ(g_tick_thread, std::this_thread::get_id());
  for (int i = 0; i < 60000 && g_ticks.load() < 3; i++) {
    ui_pump_one(w);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GE(g_ticks.load(), 3);
  ui_kill_timer(w, 3);
  int after = g_ticks.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ui_pump_all(w);
  EXPECT_EQ(g_ticks.load(), after);
  ui_destroy(w);
}

int g_modal_ticks = 0;
void end_after_three(ui_window w, int) {
  if (++g_modal_ticks == 3) ui_end_dialog(w, 33);
}
int timer_modal_proc(ui_window w, UiEvent event, int) {
  if (event == UI_OPEN) ui_set_timer(w, 1, 50, end_after_three);
  return 1;
}

TEST_F(Engine, ModalLoopWakesForTimers) {
  clock_set_speed(10);
  g_modal_ticks = 0;
  EXPECT_EQ(ui_run_modal(300, timer_modal_proc), 33);
  EXPECT_EQ(g_modal_ticks, 3);
}

TEST_F(Engine, CallsOnADeadHandleDoNothing) {
  ui_window w = ui_open_modeless(300, recording_proc);
  ui_destroy(w);
  g_rec.events.clear();
  ui_set_title(w, "x");
  ui_set_item_text(w, 1027, "x");
  ui_list_add(w, 1017, "x");
  ui_progress_position(w, 1010, 5);
  ui_set_timer(w, 1, 10, count_tick);
  ui_end_dialog(w, 1);
  ui_destroy(w);
  ui_move_window(w, 1, 1);
  EXPECT_FALSE(engine_input_command(w, 1));
  EXPECT_FALSE(ui_pump_one(w));
  char text[8] = "junk";
  EXPECT_EQ(ui_get_item_text(w, 1027, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(ui_list_selected(w, 1017), -1);
  EXPECT_TRUE(g_rec.events.empty());
  // Handles are not reused: the next window gets a new one.
  ui_window next = ui_open_modeless(300, recording_proc);
  EXPECT_NE(next, w);
  ui_destroy(next);
}

TEST_F(Engine, ModelessEndOnlyHidesTheWindow) {
  ui_window w = ui_open_modeless(300, recording_proc);
  ui_end_dialog(w, 1);
  EngineWindowInfo info;
  ASSERT_TRUE(engine_window_info(w, &info));
  EXPECT_FALSE(info.visible);
  EXPECT_TRUE(info.ended);
  EXPECT_EQ(engine_top_window(), UI_NO_WINDOW);
  ui_set_item_text(w, 1027, "still here");
  char text[32];
  ui_get_item_text(w, 1027, text, sizeof text);
  EXPECT_STREQ(text, "STILL HERE");
  ui_destroy(w);
  EXPECT_FALSE(engine_window_info(w, &info));
}

TEST_F(Engine, ControlsStoreTextsAsTheirKindWants) {
  struct Case {
    ControlKind kind;
    unsigned style;
    const char* in;
    const char* out;
  } cases[] = {
      {CTL_IPADDRESS, 0, "", "0.0.0.0"},
      {CTL_IPADDRESS, 0, "127.0.0.2", "127.0.0.2"},
      {CTL_IPADDRESS, 0, "127.1", "127.1.0.0"},
      {CTL_IPADDRESS, 0, "1..3.", "1.0.3.0"},
      {CTL_IPADDRESS, 0, "300.1.2.3", "255.1.2.3"},
      {CTL_IPADDRESS, 0, "1234.5.6.7", "123.5.6.7"},
      {CTL_IPADDRESS, 0, "a1b.2.3.4.5", "1.2.3.4"},
      {CTL_EDIT, ST_UPPERCASE, "ab12-cd", "AB12-CD"},
      {CTL_EDIT, 0, "ab12-cd", "ab12-cd"},
      {CTL_EDIT, ST_PASSWORD, "Secret", "Secret"},
      {CTL_LABEL, ST_UPPERCASE, "Keep", "Keep"},
  };
  for (const Case& c : cases) {
    char out[32];
    engine_normalise_text(c.kind, c.style, c.in, out, sizeof out);
    EXPECT_STREQ(out, c.out) << c.in;
  }
  char tiny[4];
  engine_normalise_text(CTL_EDIT, 0, "abcdef", tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "abc");
  // A template's initial text goes through the same rules.
  ui_window w = ui_open_modeless(300, recording_proc);
  char text[32];
  EXPECT_EQ(ui_get_item_text(w, 1027, text, 3), 2);
  EXPECT_STREQ(text, "IN");
  ui_destroy(w);
}

TEST_F(Engine, DefaultFocusGoesToTheFirstTabStop) {
  ui_window w = ui_open_modeless(300, recording_proc);
  EngineWindowInfo info;
  ASSERT_TRUE(engine_window_info(w, &info));
  EXPECT_EQ(info.focus, 1000);  // the label before it is no tab stop
  ui_destroy(w);
}

TEST_F(Engine, RectangleInPixelsAndMoveToTop) {
  ui_window a = ui_open_modeless(300, recording_proc);
  ui_window b = ui_open_modeless(301, recording_proc);
  int l, t, r, bo;
  ASSERT_TRUE(ui_window_rect(a, &l, &t, &r, &bo));
  EXPECT_EQ(r - l, 300);  // 200 * 6 / 4
  EXPECT_EQ(bo - t, 162);  // 100 * 13 / 8
  int sw, sh;
  ui_screen_size(&sw, &sh);
  EXPECT_EQ(sw, 1024);
  EXPECT_EQ(sh, 768);
  EXPECT_EQ(engine_top_window(), b);
  ui_move_window(a, -88, 5);
  EXPECT_EQ(engine_top_window(), a);
  ASSERT_TRUE(ui_window_rect(a, &l, &t, &r, &bo));
  EXPECT_EQ(l, -88);
  EXPECT_EQ(r, 212);
  EXPECT_EQ(bo, 167);
  ui_destroy(a);
  ui_destroy(b);
}

TEST_F(Engine, ProgressAndListsFollowTheSystemControls) {
  ui_window w = ui_open_modeless(300, recording_proc);
  ui_progress_range(w, 1010, 0, 50);
  ui_progress_position(w, 1010, 80);
  EngineWindowInfo info;
  engine_window_info(w, &info);
  EXPECT_EQ(info.progress, 50);
  for (int i = 0; i < 20; i++) ui_list_add(w, 1017, "127.0.0.3");
  EngineControl c;
  ASSERT_TRUE(engine_control(w, 2, &c));
  EXPECT_EQ(c.id, 1017);
  EXPECT_EQ(c.list_count, ENGINE_LIST_MAX);
  ui_list_select(w, 1017, 99);
  EXPECT_EQ(ui_list_selected(w, 1017), -1);
  ui_list_select(w, 1017, 3);
  EXPECT_EQ(ui_list_selected(w, 1017), 3);
  ui_destroy(w);
}

}  // namespace
