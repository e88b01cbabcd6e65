// winprobe: a small Windows program built on the Win32 backend alone, so the backend can
// be checked under wine before (and apart from) the real programs. It checks what it can
// by itself (sockets in the private namespace, threads, clock seams, its own resource)
// and prints "check <name> ok|FAIL ...", then opens a dialog with one control of every
// kind for windriver to inspect and operate. It prints what it reads back and ends with
// exit code 0 when every check passed and the dialog ended with OK, else 3.
#include <stdio.h>
#include <string.h>

#include "platform/clock.h"
#include "platform/entry.h"
#include "platform/net.h"
#include "platform/resource.h"
#include "platform/thread.h"
#include "platform/ui.h"

namespace {

int g_failures;

void check(bool ok, const char* name, const char* detail) {
  printf("check %s %s %s\n", name, ok ? "ok" : "FAIL", detail ? detail : "");
  if (!ok) g_failures++;
}

const uint32_t kLoopback = 0x7F000001u;
const uint32_t kGroup = 0xEA04080Au;  // 234.4.8.10, inside the namespace only

void check_sockets(void) {
  char detail[160];
  SockAddr a;
  uint32_t address = 0;
  uint16_t port = 0;
  make_sockaddr(0x7F01007Bu, 4810, &a);
  split_sockaddr(&a, &address, &port);
  // Network order in the raw bytes: family, then port high byte first, then 127.1.0.123.
  bool raw = a.raw[2] == 0x12 && a.raw[3] == 0xCA && a.raw[4] == 127 && a.raw[7] == 123;
  snprintf(detail, sizeof detail, "%08x:%u", address, port);
  check(address == 0x7F01007Bu && port == 4810 && raw, "sockaddr", detail);

  check(net_parse_dotted("127.1.0.123") == 0x7F01007Bu && net_parse_dotted("qox") == 0xFFFFFFFFu,
        "parse_dotted", nullptr);

  net_socket receiver = net_udp_socket();
  net_socket sender = net_udp_socket();
  SockAddr local, to, from;
  make_sockaddr(kLoopback, 45011, &local);
  bool bound = receiver != NET_NO_SOCKET && net_bind(receiver, &local) == 0 &&
               net_set_nonblocking(receiver) == 0;
  check(bound, "udp_bind", nullptr);
  char buffer[64];
  int got = net_recvfrom(receiver, buffer, sizeof buffer, &from);
  snprintf(detail, sizeof detail, "got %d error %d", got, net_last_error());
  check(got == -1 && net_last_error() == 10035, "nonblocking_empty", detail);  // WSAEWOULDBLOCK
  check(net_wait_readable(receiver, 50) == 0, "wait_timeout", nullptr);

  char datagram[100];
  memset(datagram, 'q', sizeof datagram);
  make_sockaddr(kLoopback, 45011, &to);
  check(net_sendto(sender, datagram, sizeof datagram, &to) == 100, "sendto", nullptr);
  check(net_wait_readable(receiver, 5000) == 1, "wait_readable", nullptr);
  got = net_recvfrom(receiver, buffer, 10, &from);
  split_sockaddr(&from, &address, &port);
  snprintf(detail, sizeof detail, "got %d from %08x:%u", got, address, port);
  check(got == 10 && address == kLoopback && port != 0, "recvfrom_cut", detail);
  net_close(sender);
  net_close(receiver);

  // Group traffic reaches a wildcard-bound member on the loopback interface.
  net_socket member = net_udp_socket();
  sender = net_udp_socket();
  make_sockaddr(0, 45012, &local);
  bool joined = net_bind(member, &local) == 0 && net_join_group(member, kGroup, kLoopback) == 0;
  snprintf(detail, sizeof detail, "error %d", net_last_error());
  check(joined, "join_group", detail);
  SockAddr sender_local;
  make_sockaddr(kLoopback, 0, &sender_local);
  net_bind(sender, &sender_local);
  make_sockaddr(kGroup, 45012, &to);
  net_sendto(sender, "locate", 6, &to);
  got = net_wait_readable(member, 5000) == 1 ? net_recvfrom(member, buffer, sizeof buffer, &from) : -1;
  check(got == 6 && memcmp(buffer, "locate", 6) == 0, "group_receive", nullptr);
  net_close(sender);
  net_close(member);

  net_socket tcp = net_tcp_socket();
  SockAddr nobody;
  make_sockaddr(0x7F000009u, 80, &nobody);
  int connected = net_connect(tcp, &nobody);
  snprintf(detail, sizeof detail, "result %d error %d", connected, net_last_error());
  check(connected == -1 && net_last_error() == 10061, "connect_refused", detail);  // WSAECONNREFUSED
  net_close(tcp);

  uint32_t addresses[8];
  char host[128];
  int count = net_local_addresses(addresses, 8, host, sizeof host);
  snprintf(detail, sizeof detail, "%d first %08x host %s", count, count > 0 ? addresses[0] : 0, host);
  check(count >= 1 && addresses[0] == kLoopback && strcmp(host, "qoxpc") == 0, "local_addresses", detail);
  uint32_t source = net_route_source(0x7F000002u);
  snprintf(detail, sizeof detail, "%08x", source);
  check(source == kLoopback, "route_source", detail);
}

int answer_thread(void* argument) {
  sleep_ms(20);
  return *static_cast<int*>(argument) + 1;
}

void check_threads_and_clock(void) {
  static int input = 41;
  thread_handle thread = thread_start(answer_thread, &input);
  int value = -1;
  bool ended = false;
  for (int i = 0; i < 5000 && thread && !(ended = thread_has_ended(thread, &value)); i++) sleep_ms(1);
  char detail[64];
  snprintf(detail, sizeof detail, "value %d", value);
  check(ended && value == 42, "thread_exit_value", detail);

  uint32_t before = clock_ms();
  sleep_ms(30);
  uint32_t passed = clock_ms() - before;
  check(passed >= 25 && passed < 60000, "sleep_and_clock", nullptr);
  // Readings wrap at 2^32 like the system count.
  clock_set_offset(0xFFFFFFFFu - clock_ms() + 1);
  uint32_t near_wrap = clock_ms();
  clock_set_offset(0);
  check(near_wrap < 60000 || near_wrap > 0xFFFF0000u, "clock_offset", nullptr);
  // A speed change only changes the rate: back at speed 1 the clock goes on from where
  // the fast clock left it, never backwards.
  uint32_t slow = clock_ms();
  clock_set_speed(20);
  sleep_ms(2000);  // 100 real ms
  uint32_t fast = clock_ms();
  clock_set_speed(1);
  uint32_t again = clock_ms();
  snprintf(detail, sizeof detail, "ran %d then stepped %d", static_cast<int>(fast - slow),
           static_cast<int>(again - fast));
  check(static_cast<int32_t>(fast - slow) >= 1000 && static_cast<int32_t>(again - fast) >= 0 &&
            static_cast<int32_t>(again - fast) < 60000,
        "clock_speed_change", detail);
  random_fix(7);
  int fixed = random_next();
  random_fix(-1);
  random_seed(1);
  int free_value = random_next();
  check(fixed == 7 && free_value >= 0 && free_value <= 32767, "random_seams", nullptr);
}

void check_resource(void) {
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  bool found = resource_find("QOX_FIRMWARE", 726, &data, &size);
  // The payload is windriver.c: the test compares the size with the file's.
  printf("resource QOX_FIRMWARE 726 size %u starts %.2s\n", size, found ? reinterpret_cast<const char*>(data) : "");
  check(found && size > 100 && data[0] == '/' && data[1] == '*', "resource_found", nullptr);
  check(!resource_find("QOX_FIRMWARE", 727, &data, &size), "resource_missing", nullptr);
}

// --- dialogs ---
enum { DLG_PROBE = 200, DLG_MODELESS = 201 };
enum { ID_TYPED = 1001, ID_NOTE = 1002, ID_SECRET = 1003, ID_SERIAL = 1004, ID_BAR = 1005,
       ID_LIST = 1006, ID_ADDRESS = 1007, ID_WORKED = 1008 };

const ControlTemplate kProbeControls[] = {
    {UI_STATIC_ID, CTL_LABEL, 8, 8, 40, 8, ST_RIGHT, "Typed"},
    {ID_TYPED, CTL_EDIT, 52, 6, 80, 14, ST_BORDER | ST_AUTOHSCROLL, ""},
    {ID_NOTE, CTL_EDIT, 8, 24, 130, 20, ST_READONLY | ST_MULTILINE | ST_NOTABSTOP, "line one\r\nline two"},
    {ID_SECRET, CTL_EDIT, 8, 48, 60, 14, ST_PASSWORD | ST_BORDER, "hidden"},
    {ID_SERIAL, CTL_EDIT, 72, 48, 60, 14, ST_UPPERCASE | ST_BORDER, ""},
    {ID_BAR, CTL_PROGRESS, 8, 66, 130, 10, ST_BORDER, ""},
    {ID_LIST, CTL_DROPDOWN, 8, 80, 70, 60, ST_VSCROLL, ""},
    {ID_ADDRESS, CTL_IPADDRESS, 8, 98, 100, 14, 0, ""},
    {UI_STATIC_ID, CTL_LABEL, 8, 116, 130, 8, ST_CENTER, "Centred label"},
    {ID_WORKED, CTL_BUTTON, 8, 128, 40, 14, 0, "Work"},
    {1, CTL_DEFAULT_BUTTON, 52, 128, 40, 14, 0, "OK"},
    {2, CTL_BUTTON, 96, 128, 40, 14, 0, "Cancel"},
};
const ControlTemplate kModelessControls[] = {
    {UI_STATIC_ID, CTL_LABEL, 8, 8, 100, 8, 0, "Close me"},
    {2, CTL_BUTTON, 30, 24, 50, 14, 0, "Cancel"},
};
const DialogTemplate kTemplates[] = {
    {DLG_PROBE, "Probe Dialog", 146, 150, "MS Sans Serif", 8, kProbeControls,
     sizeof kProbeControls / sizeof kProbeControls[0]},
    {DLG_MODELESS, "Probe Modeless", 120, 46, "MS Sans Serif", 8, kModelessControls,
     sizeof kModelessControls / sizeof kModelessControls[0]},
};

volatile int g_ticks;
volatile int g_modeless_closed;

void tick(ui_window window, int timer_id) {
  if (timer_id != 1000) return;
  g_ticks = g_ticks + 1;
  ui_progress_position(window, ID_BAR, g_ticks * 10000);
}

// A worker that sets and stops a timer on a window of another thread, then reports with
// a synchronous command, as the recovery search does.
int timer_worker(void* argument) {
  ui_window window = *static_cast<ui_window*>(argument);
  ui_set_timer(window, 1000, 30, tick);
  for (int i = 0; i < 1000 && g_ticks < 3; i++) sleep_ms(10);
  ui_kill_timer(window, 1000);
  ui_send_command(window, ID_WORKED);
  return 0;
}

ui_window g_probe_window;

// A timer procedure slower than its period: the timer is due again as soon as it returns.
volatile int g_slow_ticks;
void slow_tick(ui_window, int) {
  g_slow_ticks = g_slow_ticks + 1;
  sleep_ms(30);
}

// ui_pump_all must come back even while such a timer keeps itself due.
void check_pump_all_returns(void) {
  ui_window window = ui_open_modeless(DLG_MODELESS, nullptr);
  ui_set_timer(window, 7, 10, slow_tick);
  sleep_ms(50);
  ui_pump_all(window);
  char detail[32];
  snprintf(detail, sizeof detail, "%d ticks", g_slow_ticks);
  check(window != UI_NO_WINDOW && g_slow_ticks >= 1, "pump_all_returns", detail);
  ui_kill_timer(window, 7);
  ui_destroy(window);
}

int probe_proc(ui_window window, UiEvent event, int id) {
  char text[128];
  if (event == UI_OPEN) {
    g_probe_window = window;
    ui_move_window(window, 10, 20);
    int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
    ui_screen_size(&width, &height);
    bool placed = ui_window_rect(window, &left, &top, &right, &bottom);
    snprintf(text, sizeof text, "%d,%d %dx%d screen %dx%d", left, top, right - left, bottom - top, width, height);
    check(placed && left == 10 && top == 20 && right > left && width == 1024 && height == 768, "placement", text);
    ui_list_add(window, ID_LIST, "first");
    ui_list_add(window, ID_LIST, "second");
    ui_list_add(window, ID_LIST, "third");
    ui_list_select(window, ID_LIST, 1);
    check(ui_list_selected(window, ID_LIST) == 1, "list_select", nullptr);
    ui_progress_range(window, ID_BAR, 0, 100000);
    ui_set_item_text(window, ID_ADDRESS, "127.1.0.123");
    ui_get_item_text(window, ID_ADDRESS, text, sizeof text);
    check(strcmp(text, "127.1.0.123") == 0, "ip_roundtrip", text);
    ui_set_item_text(window, ID_SERIAL, "qox42");
    ui_get_item_text(window, ID_SERIAL, text, sizeof text);
    check(strcmp(text, "QOX42") == 0, "uppercase", text);
    int cut = ui_get_item_text(window, ID_NOTE, text, 5);
    check(cut == 4 && strcmp(text, "line") == 0, "text_bounded", text);
    ui_set_title(window, "Probe Dialog ticking");
    static ui_window worker_window;
    worker_window = window;
    check(thread_start(timer_worker, &worker_window) != nullptr, "worker_start", nullptr);
    ui_set_focus(window, ID_TYPED);
    return 0;
  }
  if (id == ID_WORKED) {
    snprintf(text, sizeof text, "%d", g_ticks);
    check(g_ticks >= 3, "cross_thread_timer", text);
    ui_set_title(window, "Probe Dialog worked");
    return 1;
  }
  if (id == 1 || id == 2) {
    ui_get_item_text(window, ID_TYPED, text, sizeof text);
    printf("read %d=%s\n", ID_TYPED, text);
    ui_get_item_text(window, ID_ADDRESS, text, sizeof text);
    printf("read %d=%s\n", ID_ADDRESS, text);
    printf("read %d=%d\n", ID_LIST, ui_list_selected(window, ID_LIST));
    ui_end_dialog(window, id == 1 ? 1 : 0);
    return 1;
  }
  return 0;
}

int modeless_proc(ui_window window, UiEvent event, int id) {
  if (event == UI_OPEN) return 1;
  if (id == 2) {
    g_modeless_closed = 1;
    ui_end_dialog(window, 0);
    return 1;
  }
  return 0;
}

}  // namespace

int program_main(void) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  check(net_startup(2, 2) == 0, "startup", nullptr);
  check_sockets();
  check_threads_and_clock();
  check_resource();

  ui_set_templates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
  ui_init_common_controls(0x820);
  check(ui_register_class("QoxUpgrade"), "register_class", nullptr);
  check(ui_run_modal(999, probe_proc) == -1, "unknown_template", nullptr);
  check_pump_all_returns();
  int result = ui_run_modal(DLG_PROBE, probe_proc);
  printf("modal result %d\n", result);
  // Calls on a window that is gone do nothing.
  char text[16] = "x";
  ui_set_item_text(g_probe_window, ID_TYPED, "late");
  check(ui_get_item_text(g_probe_window, ID_TYPED, text, sizeof text) == 0 && text[0] == '\0', "gone_window", nullptr);

  // The modeless dialog lives on this thread's own pumping, like the connecting dialog.
  ui_window modeless = ui_open_modeless(DLG_MODELESS, modeless_proc);
  check(modeless != UI_NO_WINDOW, "modeless_open", nullptr);
  for (int i = 0; i < 60000 && !g_modeless_closed; i++) {
    if (!ui_pump_one(modeless)) sleep_ms(1);
  }
  check(g_modeless_closed == 1, "modeless_close_box", nullptr);
  ui_destroy(modeless);

  printf("failures %d\n", g_failures);
  ui_message_box(UI_NO_WINDOW, g_failures ? "Probe failed" : "Probe finished", "Probe Box");
  return g_failures == 0 && result == 1 ? 0 : 3;
}
