// The TFTP server's front half: bind, wait behind the waiting dialog for the one read
// request we serve, and hand it to the session on this same thread and socket.
#include <stdlib.h>

#include "app_state.h"
#include "dialog_ids.h"
#include "dialog_support.h"
#include "tftp_packet.h"
#include "tftp_server.h"
#include "variant.h"
#include "../platform/clock.h"
#include "../platform/thread.h"

const char tftp_waiting_text[] =
    "Firmware upload will begin when the QOX is idle, where the QOX will request to "
    "download the firmware from this PC using TFTP at the first available UDP port "
    "starting at port number 69.\r\n\r\nIf firmware download does not start, please check "
    "that you have done the following: a) Hangup properly all the phones attached to the "
    "QOX, b) Disable any firewall software (such as Internet Connection Firewall) on this "
    "PC, and c) Make sure that this PC and the QOX are on the same LAN subnet; it will not "
    "work for example if this PC is behind a router while the QOX is in front of it.";

enum { WAIT_ANIMATION_STEPS = 1000 };

int progress_dialog_proc(ui_window window, UiEvent event, int id) {
  if (event == UI_OPEN) {
    center_window(window);
    return 1;
  }
  if (event == UI_COMMAND && id == IDC_CANCEL) {
    ui_destroy(window);
    fail_and_exit("Upgrade Failed: User Abort");
  }
  return 0;
}

static ui_window open_waiting_dialog(void) {
  ui_window dialog = ui_open_modeless(DLG_WAITING, progress_dialog_proc);
  ui_progress_range(dialog, IDC_PROGRESS, 0, WAIT_ANIMATION_STEPS);
  ui_progress_position(dialog, IDC_PROGRESS, 0);
  ui_set_item_text(dialog, g_variant->waiting_text_control, tftp_waiting_text);
  return dialog;
}

uint16_t start_tftp_listener(uint32_t local_address, const char* multicast_group) {
  TftpListener* listener = (TftpListener*)calloc(1, sizeof(TftpListener));
  if (listener == nullptr) fail_and_exit("Upgrade Failed: Can't malloc for TFTP listener");

  listener->socket = net_udp_socket();
  if (listener->socket == NET_NO_SOCKET)
    fail_and_exit("Upgrade Failed: Can't create TFTP listener socket");

  // Port 69 first, then upwards: the port we get goes into the upgrade command, so any
  // free one will do. No address reuse: a port someone holds is skipped, never shared.
  uint16_t port = TFTP_FIRST_PORT;
  int failures = 0;
  for (;;) {
    SockAddr local;
    make_sockaddr(local_address, port, &local);
    if (net_bind(listener->socket, &local) == 0) break;
    if (++failures >= TFTP_BIND_TRIES)
      fail_and_exit("Upgrade Failed: Can't bind TFTP listener socket");
    ++port;
  }

  listener->multicast_group = 0;
  if (g_variant->rescue && multicast_group != nullptr) {
    uint32_t group = net_parse_dotted(multicast_group);
    if (net_join_group(listener->socket, group, local_address) != 0) {
      show_error_box("setsockopt", "Error");
      net_close(listener->socket);
      free(listener);
      return 0;
    }
    listener->multicast_group = group;
  }

  listener->local_address = local_address;
  listener->port = port;
  // Without its thread nobody would ever show the waiting dialog or end the run: the
  // main thread would send the upgrade command and then idle for ever with no Cancel.
  if (thread_start(tftp_listener_thread, listener) == nullptr) {
    net_close(listener->socket);
    free(listener);
    fail_and_exit("Upgrade Failed: Can't start TFTP listener thread");
  }
  return port;
}

int tftp_listener_thread(void* argument) {
  TftpListener* listener = (TftpListener*)argument;
  ui_window dialog = open_waiting_dialog();
  net_set_nonblocking(listener->socket);

  int animation = 0;
  for (;;) {
    SockAddr from;
    int length = net_recvfrom(listener->socket, listener->receive_buffer, TFTP_PACKET_SIZE,
                              &from);
    if (length <= 0) {
      // Wait for the socket rather than sleeping blind: a read request is taken the
      // moment it lands, and the dialog still gets its turn about every millisecond.
      net_wait_readable(listener->socket, 1);
      if (++animation >= WAIT_ANIMATION_STEPS) animation = 0;
      ui_progress_position(dialog, IDC_PROGRESS, animation);
      ui_pump_all(dialog);
      continue;
    }
    // Only a read request for this run's name starts a transfer; everything else is
    // dropped without an answer.
    if (!tftp_is_rrq_for(listener->receive_buffer, length, g_app.tftp_file_name)) continue;

    uint32_t client_address;
    uint16_t client_port;
    split_sockaddr(&from, &client_address, &client_port);
    ui_destroy(dialog);
    start_tftp_session(listener->socket, listener->multicast_group, listener->local_address,
                       client_address, client_port);

    // Only fwpush comes back here. After the Target image the run is over; after the
    // Transition image the device will ask again, under the Target name.
    if (g_app.image_stage.load() == IMAGE_STAGE_TARGET) {
      net_close(listener->socket);
      end_process(0);
    }
    g_app.image_stage.store(IMAGE_STAGE_TARGET);
    animation = 0;
    dialog = open_waiting_dialog();
  }
}
