// The TFTP server on a real socket: binding port 69 upwards, and the event loop that feeds
// the state machine (tftp_server.h) with datagrams and the program clock.
//
// tftp_run waits in one platform call until the socket is readable, a message for the
// observer's window arrives, or the next re-send (or breathe) is due; it never passes
// time in fixed slices. Right after a send it may read again for some microseconds
// before it sleeps, while the peer answers that quickly (quick_read.h). It returns when
// the phase it was called in is over:
//   WAITING_FOR_RRQ   -> TFTP_RUN_REQUEST once a request was accepted (the OACK is out);
//   a transfer        -> TFTP_RUN_DONE or TFTP_RUN_TIMED_OUT;
//   either            -> TFTP_RUN_STOPPED as soon as the observer's breathe says stop.
// Nothing here shows a message or ends the process: results go back to the caller.
#pragma once
#include <stdint.h>

#include "tftp_server.h"
#include "../platform/net.h"

enum { TFTP_FIRST_PORT = 69, TFTP_BIND_TRIES = 100 };

enum TftpOpenResult {
  TFTP_OPENED,
  TFTP_NO_SOCKET,   // the socket could not be created
  TFTP_NO_PORT,     // ports 69..168 all refused the bind
  TFTP_NO_GROUP     // the multicast join failed (the socket is closed again)
};

// A UDP socket bound to local_address on the first free port from 69 (100 tries, no
// address reuse: a port someone holds is skipped, never shared), joined to `group` on
// that interface when group is not 0. On TFTP_OPENED *socket and *port are set.
TftpOpenResult tftp_open_socket(uint32_t local_address, uint32_t group, net_socket* socket,
                                uint16_t* port);

struct TftpObserver {
  void* context;
  // A window whose messages end a wait at once (its Cancel must work); 0 for none.
  uintptr_t window;
  // Longest wait between two breathe calls; 0: breathe only when a message arrived.
  int breathe_ms;
  // Deliver the window's messages, move a bar. False stops the run (TFTP_RUN_STOPPED).
  bool (*breathe)(void* context, uint32_t now);
  // After every accepted ACK, with the server's counters updated.
  void (*acknowledged)(void* context, const TftpServer* server);
};

enum TftpRunResult { TFTP_RUN_REQUEST, TFTP_RUN_DONE, TFTP_RUN_TIMED_OUT, TFTP_RUN_STOPPED };

// The socket is put into non-blocking mode. observer may be null.
TftpRunResult tftp_run(TftpServer* server, net_socket socket, const TftpObserver* observer);
