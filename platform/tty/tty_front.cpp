// The tty front end: the top-most dialog drawn with ncurses, keys fed back to the engine.
//
// Curses is not thread-safe, and the engine reports changes from whatever thread made
// them, so every curses call happens under g_curses. Lock order is curses, then engine
// (the engine never calls a hook with its own lock held). One input thread polls the
// terminal and queues what the keys mean to the focused window; the focused edit's text
// is kept here as typed, because the owner applies queued input only when it pumps.
#include "tty_front.h"

// The wide curses calls (cchar_t, WACS_*): box lines in Unicode in a UTF-8 locale.
#define NCURSES_WIDECHAR 1
#include <ctype.h>
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "../posix/frontend.h"
#include "../posix/net_rights.h"
#include "rights_hint.h"
#include "tty_layout.h"

namespace {

// Recursive: a key handled under the lock moves the focus, and the engine reports that
// change straight back to this front end's hooks on the same thread.
pthread_mutex_t g_curses = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
bool g_active = false;  // curses is up (false again once the process ends)
// The locale's character set is UTF-8: boxes are drawn with the terminal's Unicode line
// characters; otherwise with + - | (the alternate character set is not shown alike by
// every terminal and multiplexer).
bool g_unicode_lines = false;

// Changes from the program come per acknowledged TFTP block, hundreds a second; drawing
// the whole screen for each would cost the transfer more than the network does. A change
// draws at once only when the last drawing is older than this; otherwise it leaves the
// screen dirty and the input thread draws it within this much time.
enum { REDRAW_INTERVAL_MS = 30 };
bool g_dirty = false;
long long g_last_redraw_ms = 0;
// Wakes the input thread out of its wait for keys when the screen turns dirty (one byte
// per dirty period, so at most one write every REDRAW_INTERVAL_MS).
int g_wake[2] = {-1, -1};

long long now_ms(void) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// The message box on show, one at a time; its caller waits on g_box_done.
pthread_mutex_t g_box_turn = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_box_done = PTHREAD_COND_INITIALIZER;
bool g_box_shown = false;
char g_box_text[1024];
char g_box_caption[256];

// The edit being typed into.
ui_window g_edit_window = UI_NO_WINDOW;
int g_edit_control = 0;
char g_edit_text[ENGINE_LIST_TEXT * 4];

bool is_typing_target(const EngineControl& c) {
  return c.kind == CTL_IPADDRESS || (c.kind == CTL_EDIT && !(c.style & ST_READONLY));
}

// Scrolling of a dialog taller than the terminal (rows hidden above the view), kept per
// top window; it follows the focus when the focus moves.
ui_window g_scroll_window = UI_NO_WINDOW;
int g_scroll_focus = 0;
int g_scroll = 0;
int g_scroll_page = 1;  // rows of the dialog in view, for PgUp/PgDn
int g_box_scroll = 0;   // lines of the message box hidden above its view
int g_box_page = 1;

// The part of the screen the dialog's inside is drawn into, and its first row shown.
struct View {
  int y, x, rows, cols;
  int scroll;
};

// Writes length cells of text at (row, col) of the dialog's inside, cut at the view.
void put_text(const View& v, int row, int col, const char* text, int length) {
  row -= v.scroll;
  if (row < 0 || row >= v.rows) return;
  if (col < 0) {
    text -= col;
    length += col;
    col = 0;
  }
  if (col + length > v.cols) length = v.cols - col;
  if (length > 0) mvaddnstr(v.y + row, v.x + col, text, length);
}

void put_str(const View& v, int row, int col, const char* text) {
  put_text(v, row, col, text, (int)strlen(text));
}

TtyLine g_lines[TTY_MAX_LINES];  // only used under g_curses

// A text in its box, wrapped between words, each line aligned as the style says.
void put_wrapped(const View& v, const TtyPlace& at, unsigned style, const char* text) {
  int n = tty_wrap(text, at.cols, g_lines, TTY_MAX_LINES);
  for (int k = 0; k < n; k++) {
    int col = at.col;
    if (style & ST_RIGHT) col += at.cols - g_lines[k].length;
    else if (style & ST_CENTER) col += (at.cols - g_lines[k].length) / 2;
    put_text(v, at.row + k, col, text + g_lines[k].start, g_lines[k].length);
  }
}

void draw_control(const View& v, ui_window window, const EngineControl& c, const TtyPlace& at,
                  int focus) {
  int cols = at.cols;
  // A read-only text may hold the focus (Windows selects its text then); shown in
  // reverse it would read like a button, so only what takes input is marked.
  bool focused = c.id == focus && c.id != UI_STATIC_ID && !tty_is_text(c);
  char shown[ENGINE_TEXT_MAX];
  char field[ENGINE_TEXT_MAX + 8];
  engine_copy_text(shown, sizeof shown, c.text);
  if (focused && is_typing_target(c) && window == g_edit_window && c.id == g_edit_control)
    engine_copy_text(shown, sizeof shown, g_edit_text);
  if (focused) attron(A_REVERSE);
  switch (c.kind) {
    case CTL_LABEL:
    case CTL_EDIT:
      if (tty_is_text(c)) {
        put_wrapped(v, at, c.style, shown);
      } else {
        if (c.style & ST_PASSWORD)
          for (char* p = shown; *p; p++) *p = '*';
        if (c.style & ST_UPPERCASE)
          for (char* p = shown; *p; p++) *p = (char)toupper((unsigned char)*p);
        int len = (int)strlen(shown);
        const char* tail = len > cols - 2 ? shown + len - (cols - 2) : shown;  // scrolls
        snprintf(field, sizeof field, "[%-*s]", cols - 2 > 0 ? cols - 2 : 0, tail);
        put_str(v, at.row, at.col, field);
      }
      break;
    case CTL_ICON:
      put_str(v, at.row, at.col, "(i)");
      break;
    case CTL_IPADDRESS:
      // A blank control reads 0.0.0.0; Windows shows it as four empty fields.
      if (strcmp(shown, "0.0.0.0") == 0 || shown[0] == '\0') engine_copy_text(shown, sizeof shown, "   .   .   .   ");
      snprintf(field, sizeof field, "[%-*s]", cols - 2 > 0 ? cols - 2 : 0, shown);
      put_str(v, at.row, at.col, field);
      break;
    case CTL_BUTTON:
    case CTL_DEFAULT_BUTTON: {
      char label[64];
      tty_button_label(c.text, label, sizeof label);
      snprintf(field, sizeof field, c.kind == CTL_DEFAULT_BUTTON ? "[>%s<]" : "[ %s ]", label);
      int width = (int)strlen(field);
      put_str(v, at.row, at.col + (width < cols ? (cols - width) / 2 : 0), field);
      break;
    }
    case CTL_PROGRESS: {
      int inner = cols - 2 > 1 ? cols - 2 : 1;
      int span = c.high - c.low;
      int filled = span > 0 ? (int)((long long)(c.position - c.low) * inner / span) : 0;
      int n = 0;
      field[n++] = '[';
      for (int i = 0; i < inner && n < (int)sizeof field - 2; i++) field[n++] = i < filled ? '#' : ' ';
      field[n++] = ']';
      field[n] = '\0';
      put_str(v, at.row, at.col, field);
      break;
    }
    case CTL_DROPDOWN:
      snprintf(field, sizeof field, "[%-*s v]", cols - 4 > 0 ? cols - 4 : 0, shown);
      put_str(v, at.row, at.col, field);
      break;
  }
  if (focused) attroff(A_REVERSE);
}

// Curses lock held.
void draw_box(int y, int x, int h, int w, const char* title) {
  for (int r = 0; r < h; r++) mvhline(y + r, x, ' ', w);
  if (g_unicode_lines) {
    mvadd_wch(y, x, WACS_ULCORNER);
    mvhline_set(y, x + 1, WACS_HLINE, w - 2);
    mvadd_wch(y, x + w - 1, WACS_URCORNER);
    mvvline_set(y + 1, x, WACS_VLINE, h - 2);
    mvvline_set(y + 1, x + w - 1, WACS_VLINE, h - 2);
    mvadd_wch(y + h - 1, x, WACS_LLCORNER);
    mvhline_set(y + h - 1, x + 1, WACS_HLINE, w - 2);
    mvadd_wch(y + h - 1, x + w - 1, WACS_LRCORNER);
  } else {
    mvaddch(y, x, '+');
    mvhline(y, x + 1, '-', w - 2);
    mvaddch(y, x + w - 1, '+');
    mvvline(y + 1, x, '|', h - 2);
    mvvline(y + 1, x + w - 1, '|', h - 2);
    mvaddch(y + h - 1, x, '+');
    mvhline(y + h - 1, x + 1, '-', w - 2);
    mvaddch(y + h - 1, x + w - 1, '+');
  }
  if (title && *title) mvprintw(y, x + 2, " %.*s ", w - 6 > 0 ? w - 6 : 0, title);
}

// Marks on the bottom border of a box whose inside scrolls.
void draw_scroll_marks(int y, int x, int h, int w, bool above, bool below) {
  const char* mark = above && below ? " PgUp/PgDn: more " : above ? " PgUp: more above "
                   : below          ? " PgDn: more below " : nullptr;
  if (mark && w > (int)strlen(mark) + 4)
    mvaddstr(y + h - 1, x + w - 2 - (int)strlen(mark), mark);
}

EngineControl g_controls[TTY_MAX_CONTROLS];  // big; only ever used under g_curses
TtyLayout g_layout;

// Curses lock held.
void draw_dialog(ui_window top, const EngineWindowInfo& info) {
  int count = info.control_count < TTY_MAX_CONTROLS ? info.control_count : TTY_MAX_CONTROLS;
  for (int i = 0; i < count; i++)
    if (!engine_control(top, i, &g_controls[i])) count = i;
  // The template size: the engine keeps pixels, 6 x 13 per 4 x 8 dialog units.
  int w_du = ((info.right - info.left) * 4 + 5) / 6, h_du = ((info.bottom - info.top) * 8 + 12) / 13;
  tty_layout(g_controls, count, w_du, h_du, LINES - 2, COLS - 2, &g_layout);
  int w = g_layout.cols + 2, h = g_layout.rows + 2;
  int title_w = (int)strlen(info.title) + 6;
  if (w < title_w) w = title_w;
  if (w > COLS) w = COLS;
  if (h > LINES) h = LINES;
  int y = (LINES - h) / 2, x = (COLS - w) / 2;
  draw_box(y, x, h, w, info.title);
  View v = {y + 1, x + 1 + (w - 2 - g_layout.cols) / 2, h - 2, g_layout.cols, 0};
  // Scrolling: a new window starts at its top; a moved focus is brought into view.
  if (top != g_scroll_window) {
    g_scroll_window = top;
    g_scroll = 0;
    g_scroll_focus = 0;
  }
  if (info.focus != g_scroll_focus) {
    g_scroll_focus = info.focus;
    for (int i = 0; i < count; i++) {
      if (g_controls[i].id != info.focus || info.focus == UI_STATIC_ID) continue;
      const TtyPlace& at = g_layout.at[i];
      if (at.row < g_scroll) g_scroll = at.row;
      if (at.row + at.rows > g_scroll + v.rows) g_scroll = at.row + at.rows - v.rows;
    }
  }
  int most = g_layout.rows - v.rows;
  if (g_scroll > most) g_scroll = most;
  if (g_scroll < 0) g_scroll = 0;
  v.scroll = g_scroll;
  g_scroll_page = v.rows;
  for (int i = 0; i < count; i++) draw_control(v, top, g_controls[i], g_layout.at[i], info.focus);
  draw_scroll_marks(y, x, h, w, g_scroll > 0, g_scroll < most);
}

// Curses lock held: the message box over the dialog, its text wrapped between words.
void draw_message_box(void) {
  int room = COLS - 4 > 1 ? COLS - 4 : 1;
  int widest = 1, line_w = 0;
  for (const char* p = g_box_text; *p; p++) {
    if (*p == '\n') line_w = 0;
    else if (*p != '\r' && ++line_w > widest) widest = line_w;
  }
  int n = tty_wrap(g_box_text, widest < room ? widest : room, g_lines, TTY_MAX_LINES);
  int text_w = 1;
  for (int k = 0; k < n; k++)
    if (g_lines[k].length > text_w) text_w = g_lines[k].length;
  int w = text_w + 4;
  if (w < (int)strlen(g_box_caption) + 8) w = (int)strlen(g_box_caption) + 8;
  if (w < 12) w = 12;
  if (w > COLS) w = COLS;
  int h = (n > 0 ? n : 1) + 4;
  if (h > LINES) h = LINES;
  int y = (LINES - h) / 2, x = (COLS - w) / 2;
  draw_box(y, x, h, w, g_box_caption);
  View v = {y + 1, x + 2, h - 4, w - 4, 0};
  int most = n - v.rows;
  if (g_box_scroll > most) g_box_scroll = most;
  if (g_box_scroll < 0) g_box_scroll = 0;
  v.scroll = g_box_scroll;
  g_box_page = v.rows > 0 ? v.rows : 1;
  for (int k = 0; k < n; k++) put_text(v, k, 0, g_box_text + g_lines[k].start, g_lines[k].length);
  attron(A_REVERSE);
  mvprintw(y + h - 2, x + (w - 6) / 2, "[ OK ]");
  attroff(A_REVERSE);
  draw_scroll_marks(y, x, h, w, g_box_scroll > 0, g_box_scroll < most);
}

// Curses lock held.
void redraw_locked(void) {
  if (!g_active) return;
  g_dirty = false;
  g_last_redraw_ms = now_ms();
  erase();
  ui_window top = engine_top_window();
  EngineWindowInfo info;
  if (top != UI_NO_WINDOW && engine_window_info(top, &info)) draw_dialog(top, info);
  if (g_box_shown) draw_message_box();
  refresh();
}

void redraw(void) {
  pthread_mutex_lock(&g_curses);
  redraw_locked();
  pthread_mutex_unlock(&g_curses);
}

// Curses lock held: draws now if the last drawing is old enough, else leaves it to the
// input thread.
void redraw_soon_locked(void) {
  if (now_ms() - g_last_redraw_ms >= REDRAW_INTERVAL_MS) {
    redraw_locked();
  } else if (!g_dirty) {
    g_dirty = true;
    char byte = 1;
    if (g_wake[1] >= 0 && write(g_wake[1], &byte, 1) < 0) {
      // A full pipe already holds a wake-up.
    }
  }
}

void on_opened(ui_window, const DialogTemplate*) { redraw(); }
void on_changed(ui_window) {
  pthread_mutex_lock(&g_curses);
  redraw_soon_locked();
  pthread_mutex_unlock(&g_curses);
}
void on_closed(ui_window) { redraw(); }

void on_item(ui_window window, const UiChange* change) {
  // The program changed the text being typed (or moved the focus): start from its text.
  if ((change->kind == UI_CHANGE_TEXT && !change->from_input) || change->kind == UI_CHANGE_FOCUS) {
    pthread_mutex_lock(&g_curses);
    if (window == g_edit_window && (change->kind == UI_CHANGE_FOCUS || change->control == g_edit_control))
      g_edit_window = UI_NO_WINDOW;
    pthread_mutex_unlock(&g_curses);
  }
}

void on_message_box(ui_window, const char* text, const char* caption) {
  pthread_mutex_lock(&g_box_turn);  // one box at a time
  pthread_mutex_lock(&g_curses);
  engine_copy_text(g_box_text, sizeof g_box_text, text);
  engine_copy_text(g_box_caption, sizeof g_box_caption, caption);
  g_box_shown = true;
  g_box_scroll = 0;
  redraw_locked();
  while (g_box_shown && g_active) pthread_cond_wait(&g_box_done, &g_curses);
  g_box_shown = false;
  redraw_locked();
  pthread_mutex_unlock(&g_curses);
  pthread_mutex_unlock(&g_box_turn);
}

void on_ending(int) {
  pthread_mutex_lock(&g_curses);
  if (g_active) {
    g_active = false;
    endwin();
  }
  // After the message box and with the terminal given back: how to get the right to
  // the TFTP ports, which an ordinary user lacks.
  if (net_bind_was_refused()) tty_print_rights_hint();
  pthread_cond_broadcast(&g_box_done);
  pthread_mutex_unlock(&g_curses);
}

const FrontEnd g_front_end = {on_opened, on_changed, on_closed, on_message_box, on_ending, on_item};

// --- keys (input thread, curses lock held) ---

static EngineControl g_key_control;  // only used under g_curses

// Index of the focused control in the top window, -1 when none.
int focused_index(ui_window top, const EngineWindowInfo& info) {
  for (int i = 0; i < info.control_count; i++)
    if (engine_control(top, i, &g_key_control) && g_key_control.id == info.focus) return i;
  return -1;
}

void move_focus(ui_window top, const EngineWindowInfo& info, int step) {
  int n = info.control_count;
  if (n == 0) return;
  int start = focused_index(top, info);
  for (int k = 1; k <= n; k++) {
    int i = ((start < 0 ? (step > 0 ? -1 : 0) : start) + step * k + n * 2) % n;
    if (engine_control(top, i, &g_key_control) && ui_is_tab_stop(g_key_control.kind, g_key_control.style)) {
      engine_input_focus(top, g_key_control.id);
      return;
    }
  }
}

// Enter presses the focused button, else the default button, else OK; in a dialog with
// none of them it does nothing, as in the Windows build (command 1 would stand for no
// control there, and a dialog might read it as something else).
void press_enter(ui_window top, const EngineWindowInfo& info) {
  int index = focused_index(top, info);
  if (index >= 0 && engine_control(top, index, &g_key_control) &&
      (g_key_control.kind == CTL_BUTTON || g_key_control.kind == CTL_DEFAULT_BUTTON)) {
    engine_input_command(top, g_key_control.id);
    return;
  }
  bool has_ok = false;
  for (int i = 0; i < info.control_count; i++) {
    if (!engine_control(top, i, &g_key_control)) continue;
    if (g_key_control.kind == CTL_DEFAULT_BUTTON) {
      engine_input_command(top, g_key_control.id);
      return;
    }
    if (g_key_control.id == 1) has_ok = true;
  }
  if (has_ok) engine_input_command(top, 1);
}

void type_key(ui_window top, const EngineWindowInfo& info, int key) {
  int index = focused_index(top, info);
  if (index < 0 || !engine_control(top, index, &g_key_control)) return;
  const EngineControl& c = g_key_control;
  if (c.kind == CTL_DROPDOWN) {
    int next = c.selected + (key == KEY_UP ? -1 : key == KEY_DOWN ? 1 : 0);
    if (next != c.selected && next >= 0 && next < c.list_count) engine_input_select(top, c.id, next);
    return;
  }
  if (!is_typing_target(c)) return;
  if (g_edit_window != top || g_edit_control != c.id) {
    g_edit_window = top;
    g_edit_control = c.id;
    // A blank address control reads 0.0.0.0; the user starts from nothing.
    engine_copy_text(g_edit_text, sizeof g_edit_text,
              c.kind == CTL_IPADDRESS && strcmp(c.text, "0.0.0.0") == 0 ? "" : c.text);
  }
  int len = (int)strlen(g_edit_text);
  if (key == KEY_BACKSPACE || key == 127 || key == 8) {
    if (len == 0) return;
    g_edit_text[len - 1] = 0;
  } else if (key >= 32 && key < 127 && len < (int)sizeof g_edit_text - 1) {
    if (c.kind == CTL_IPADDRESS && !isdigit(key) && key != '.') return;
    g_edit_text[len] = (char)((c.style & ST_UPPERCASE) ? toupper(key) : key);
    g_edit_text[len + 1] = 0;
  } else {
    return;
  }
  engine_input_set_text(top, c.id, g_edit_text);
}

void handle_key(int key) {
  if (g_box_shown) {
    if (key == '\n' || key == '\r' || key == KEY_ENTER || key == 27 || key == ' ') {
      g_box_shown = false;
      pthread_cond_broadcast(&g_box_done);
    } else if (key == KEY_UP || key == KEY_PPAGE) {
      g_box_scroll -= key == KEY_UP ? 1 : g_box_page;  // the drawing keeps it in range
    } else if (key == KEY_DOWN || key == KEY_NPAGE) {
      g_box_scroll += key == KEY_DOWN ? 1 : g_box_page;
    }
    return;
  }
  // A dialog taller than the terminal: PgUp/PgDn show the rest (the drawing keeps the
  // offset in range).
  if (key == KEY_PPAGE || key == KEY_NPAGE) {
    int step = g_scroll_page > 1 ? g_scroll_page - 1 : 1;
    g_scroll += key == KEY_PPAGE ? -step : step;
    return;
  }
  ui_window top = engine_top_window();
  EngineWindowInfo info;
  if (top == UI_NO_WINDOW || !engine_window_info(top, &info)) return;
  if (key == '\t') move_focus(top, info, 1);
  else if (key == KEY_BTAB) move_focus(top, info, -1);
  else if (key == '\n' || key == '\r' || key == KEY_ENTER) press_enter(top, info);
  else if (key == 27) engine_input_command(top, 2);  // Esc: Cancel, like the close box
  else type_key(top, info, key);
}

void* input_thread(void*) {
  for (;;) {
    pthread_mutex_lock(&g_curses);
    // A dirty screen is due at most REDRAW_INTERVAL_MS after the last drawing.
    int wait = 100;
    if (g_dirty) {
      long long left = g_last_redraw_ms + REDRAW_INTERVAL_MS - now_ms();
      wait = left < 0 ? 0 : (int)left;
    }
    pthread_mutex_unlock(&g_curses);
    pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    poll(p, g_wake[0] >= 0 ? 2 : 1, wait);
    if (g_wake[0] >= 0 && (p[1].revents & POLLIN)) {
      char drain[64];
      if (read(g_wake[0], drain, sizeof drain) < 0) {
        // Nothing to drain: another wake-up was already taken.
      }
    }
    pthread_mutex_lock(&g_curses);
    if (!g_active) {
      pthread_mutex_unlock(&g_curses);
      return nullptr;
    }
    bool any = false;
    for (int key = getch(); key != ERR; key = getch()) {
      if (key != KEY_RESIZE) handle_key(key);
      any = true;
    }
    if (any)
      redraw_locked();
    else if (g_dirty)
      redraw_soon_locked();
    pthread_mutex_unlock(&g_curses);
  }
}

}  // namespace

bool tty_start(void) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    fprintf(stderr, "this program needs a terminal\n");
    return false;
  }
  setlocale(LC_CTYPE, "");
  g_unicode_lines = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  set_escdelay(25);
  if (!newterm(nullptr, stdout, stdin)) {
    fprintf(stderr, "cannot start the terminal (is TERM set?)\n");
    return false;
  }
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  curs_set(0);
  if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  g_active = true;
  frontend_install(&g_front_end);
  pthread_t id;
  if (pthread_create(&id, nullptr, input_thread, nullptr) != 0) {
    endwin();
    fprintf(stderr, "cannot start the input thread\n");
    return false;
  }
  pthread_detach(id);
  redraw();
  return true;
}
