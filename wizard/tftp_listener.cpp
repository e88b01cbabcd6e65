// The listener thread: one stage after the other (fwpush's two-image mode has two), each
// waiting for the device's read request, serving the image and handing over to the
// finish hook; after the Target image the run is over.
#include "tftp_listener.h"

#include <stdlib.h>

#include "app_state.h"
#include "dialog_support.h"
#include "progress_dialogs.h"
#include "variant.h"
#include "../core/tftp_socket.h"
#include "../platform/clock.h"
#include "../platform/thread.h"

// How often the waiting dialog's bar moves while nothing arrives.
enum { WAIT_ANIMATION_REFRESH_MS = 40 };

// One per run, handed to the listener thread and never freed.
struct TftpListener {
  uint32_t local_address;
  uint16_t port;
  net_socket socket;
  uint32_t multicast_group;  // fwrescue recovery: the joined group, else 0
};

static tftp_finish_hook g_finish_hook;

void tftp_set_finish_hook(tftp_finish_hook hook) { g_finish_hook = hook; }

struct StageDialogs {
  ui_window dialog;
  uint32_t waiting_since;
};

static bool waiting_breathe(void* context, uint32_t now) {
  StageDialogs* d = (StageDialogs*)context;
  show_waiting_animation(d->dialog, now - d->waiting_since);
  ui_pump_all(d->dialog);  // Cancel ends the run in there
  return true;
}

static bool upload_breathe(void* context, uint32_t) {
  ui_pump_all(((StageDialogs*)context)->dialog);
  return true;
}

static void upload_acknowledged(void* context, const TftpServer* server) {
  show_upload_progress(((StageDialogs*)context)->dialog, server->block_counter,
                       server->bytes_acknowledged, server->config.image_size);
}

static void finish(TftpTransfer* transfer, int failed) {
  if (g_finish_hook != nullptr) {
    g_finish_hook(transfer, failed);
    return;
  }
  // Without a hook (a bare server) the run's end is just the dialog going away.
  ui_destroy(transfer->upload_dialog);
}

// Waits for the request of this stage's name, serves this stage's image and calls the
// finish hook. Returns only when the hook returned (fwpush).
static void serve_stage(TftpListener* listener) {
  const FirmwareImage* image = g_app.image_stage.load() == IMAGE_STAGE_TRANSITION
                                   ? &g_app.transition_image
                                   : &g_app.image;
  TftpServer* server = (TftpServer*)calloc(1, sizeof(TftpServer));
  if (server == nullptr) fail_and_exit("Upgrade Failed: Can't malloc for TFTP session");
  TftpServerConfig config = {g_app.tftp_file_name, image->data, image->size,
                             listener->multicast_group, g_variant->tftp_tick_limit};
  if (!tftp_server_init(server, &config))
    fail_and_exit("Upgrade Failed: Firmware image is too large for TFTP (65,535 blocks)");

  StageDialogs dialogs = {open_waiting_dialog(), clock_ms()};
  TftpObserver waiting = {&dialogs, dialogs.dialog, WAIT_ANIMATION_REFRESH_MS,
                          waiting_breathe, nullptr};
  tftp_run(server, listener->socket, &waiting);  // returns once a request was accepted
  ui_destroy(dialogs.dialog);

  dialogs.dialog = open_upload_dialog(server->block_count);
  TftpObserver upload = {&dialogs, dialogs.dialog, 0, upload_breathe, upload_acknowledged};
  TftpRunResult result = tftp_run(server, listener->socket, &upload);

  TftpTransfer transfer = {listener->local_address, server->client_address,
                           server->client_port,     server->bytes_acknowledged,
                           image->size,             dialogs.dialog};
  free(server);
  if (result == TFTP_RUN_TIMED_OUT && g_variant->tftp_timeout_fatal) {
    net_close(listener->socket);
    fail_and_exit("Upgrade Failed: TFTP time out");
  }
  // A run that ends with this stage has no use for the socket any more; fwpush keeps it
  // for a second stage and closes it at the very end.
  if (g_variant->finish_ends_run) net_close(listener->socket);
  finish(&transfer, result == TFTP_RUN_DONE ? 0 : 1);
}

static int tftp_listener_thread(void* argument) {
  TftpListener* listener = (TftpListener*)argument;
  for (;;) {
    serve_stage(listener);
    // Only fwpush comes back here. After the Target image the run is over.
    if (g_app.image_stage.load() == IMAGE_STAGE_TARGET || g_variant->finish_ends_run) {
      net_close(listener->socket);
      end_process(0);
    }
    // After the Transition image the device will ask again, for a file the second
    // upgrade command names. The name is made here, before the stage turns: the main
    // thread reads it only once it sees Target, and this thread only reads it after
    // that, so the name is never written while the other thread reads it.
    make_tftp_file_name(g_app.tftp_file_name, (int)sizeof g_app.tftp_file_name, ".bi1");
    g_app.image_stage.store(IMAGE_STAGE_TARGET);
  }
}

uint16_t start_tftp_listener(uint32_t local_address, const char* multicast_group) {
  TftpListener* listener = (TftpListener*)calloc(1, sizeof(TftpListener));
  if (listener == nullptr) fail_and_exit("Upgrade Failed: Can't malloc for TFTP listener");

  uint32_t group = multicast_group != nullptr ? net_parse_dotted(multicast_group) : 0;
  switch (tftp_open_socket(local_address, group, &listener->socket, &listener->port)) {
    case TFTP_OPENED:
      break;
    case TFTP_NO_SOCKET:
      fail_and_exit("Upgrade Failed: Can't create TFTP listener socket");
    case TFTP_NO_PORT:
      fail_and_exit("Upgrade Failed: Can't bind TFTP listener socket");
    case TFTP_NO_GROUP:
      show_error_box("setsockopt", "Error");
      free(listener);
      return 0;
  }
  listener->local_address = local_address;
  listener->multicast_group = group;
  // Without its thread nobody would ever show the waiting dialog or end the run: the
  // main thread would send the upgrade command and then idle for ever with no Cancel.
  if (thread_start(tftp_listener_thread, listener) == nullptr) {
    net_close(listener->socket);
    free(listener);
    fail_and_exit("Upgrade Failed: Can't start TFTP listener thread");
  }
  return listener->port;
}
