// Binding the server's port and running its state machine on the socket.
#include "tftp_socket.h"

#include "../platform/clock.h"
#include "quick_read.h"

enum { FAILED_WAIT_PAUSE_MS = 10 };

TftpOpenResult tftp_open_socket(uint32_t local_address, uint32_t group, net_socket* socket,
                                uint16_t* port) {
  net_socket s = net_udp_socket();
  if (s == NET_NO_SOCKET) return TFTP_NO_SOCKET;
  // Port 69 first, then upwards: the port we get goes into the upgrade command, so any
  // free one will do.
  uint16_t candidate = TFTP_FIRST_PORT;
  for (int failures = 0;; candidate++) {
    SockAddr local;
    make_sockaddr(local_address, candidate, &local);
    if (net_bind(s, &local) == 0) break;
    if (++failures >= TFTP_BIND_TRIES) {
      net_close(s);
      return TFTP_NO_PORT;
    }
  }
  if (group != 0 && net_join_group(s, group, local_address) != 0) {
    net_close(s);
    return TFTP_NO_GROUP;
  }
  *socket = s;
  *port = candidate;
  return TFTP_OPENED;
}

static void send_pending(TftpServer* server, net_socket socket) {
  if (server->out_length <= 0) return;
  // The send result is not looked at: a lost packet shows as silence and is re-sent.
  SockAddr to;
  make_sockaddr(server->out_address, server->out_port, &to);
  net_sendto(socket, server->out, server->out_length, &to);
  server->out_length = 0;
}

static int shorter_wait(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return a < b ? a : b;
}

// What the run returns once the machine has moved past the phase it started in.
static bool phase_over(const TftpServer* server, TftpState started, TftpRunResult* result) {
  if (server->state == TFTP_DONE) {
    *result = TFTP_RUN_DONE;
    return true;
  }
  if (server->state == TFTP_TIMED_OUT) {
    *result = TFTP_RUN_TIMED_OUT;
    return true;
  }
  if (started == TFTP_WAITING_FOR_RRQ && server->state != TFTP_WAITING_FOR_RRQ) {
    *result = TFTP_RUN_REQUEST;
    return true;
  }
  return false;
}

// Reads the socket over and over until a datagram comes or QUICK_READ_US of real time
// have passed. Returns the datagram's length, or -1.
static int spin_read(net_socket socket, unsigned char* datagram, int capacity, SockAddr* from) {
  const uint64_t started = clock_real_us();
  for (;;) {
    int length = net_recvfrom(socket, datagram, capacity, from);
    if (length >= 0) return length;
    if (clock_real_us() - started >= (uint64_t)QUICK_READ_US) return -1;
  }
}

TftpRunResult tftp_run(TftpServer* server, net_socket socket, const TftpObserver* observer) {
  static const TftpObserver kNone = {nullptr, 0, 0, nullptr, nullptr};
  if (observer == nullptr) observer = &kNone;
  const TftpState started = server->state;
  TftpRunResult result = TFTP_RUN_STOPPED;
  net_set_nonblocking(socket);
  unsigned char datagram[TFTP_PACKET_SIZE];
  uint32_t last_breathe = clock_ms();

  // Reading right after a send: on loopback and on a quick LAN the device's ACK is often
  // queued by the time our send returns, or comes within microseconds (quick_read.h), and
  // reading it then saves a sleep and a wake-up. After a few such reads in a row the
  // window's messages (Cancel among them) get a glance that does not sleep, however fast
  // the peer.
  enum { READS_WITHOUT_GLANCE = 8 };
  int reads_without_glance = 0;
  bool read_at_once = false;
  QuickRead quick;
  quick_read_init(&quick);

  for (;;) {
    uint32_t now = clock_ms();
    tftp_server_time(server, now);
    send_pending(server, socket);
    if (phase_over(server, started, &result)) return result;

    // A wait: until the socket is readable, a message arrives or the next re-send or
    // breathe is due. A glance: the same question answered now, without sleeping.
    bool glance = read_at_once && ++reads_without_glance > READS_WITHOUT_GLANCE;
    if (!read_at_once || glance) {
      reads_without_glance = 0;
      int wait = 0;
      if (!glance) {
        wait = tftp_server_wait_ms(server, now);
        if (observer->breathe_ms > 0) {
          uint32_t since = now - last_breathe;
          int until = since >= (uint32_t)observer->breathe_ms
                          ? 0 : observer->breathe_ms - (int)since;
          wait = shorter_wait(wait, until);
        }
      }
      NetWaitResult woke = net_wait_event(socket, observer->window, wait);
      now = clock_ms();
      bool breathe_due =
          observer->breathe_ms > 0 && now - last_breathe >= (uint32_t)observer->breathe_ms;
      if ((woke == NET_WAIT_MESSAGE || breathe_due) && observer->breathe != nullptr) {
        last_breathe = now;
        if (!observer->breathe(observer->context, now)) return TFTP_RUN_STOPPED;
      }
      if (woke == NET_WAIT_TIMED_OUT && !glance) continue;
      // A wait that cannot be made (no wake-up pipe, a socket the system refuses to
      // watch) must not spin: pause briefly, then read and keep the re-sends going.
      if (woke == NET_WAIT_FAILED) sleep_ms(FAILED_WAIT_PAUSE_MS);
    }

    // One datagram per pass: the next wait returns at once while more are queued, so
    // messages and due re-sends get their turn between datagrams too.
    SockAddr from;
    int length = net_recvfrom(socket, datagram, (int)sizeof datagram, &from);
    if (length < 0 && read_at_once && quick_read_due(&quick)) {
      length = spin_read(socket, datagram, (int)sizeof datagram, &from);
      quick_read_result(&quick, length >= 0);
    }
    read_at_once = false;
    if (length < 0) continue;
    uint32_t address;
    uint16_t port;
    split_sockaddr(&from, &address, &port);
    uint32_t counter = server->block_counter;
    tftp_server_datagram(server, datagram, length, address, port, now);
    read_at_once = server->out_length > 0;
    send_pending(server, socket);
    if (server->block_counter != counter && observer->acknowledged != nullptr)
      observer->acknowledged(observer->context, server);
  }
}
