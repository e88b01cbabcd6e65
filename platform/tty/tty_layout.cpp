// Terminal layout of a dialog template (see tty_layout.h for the rules it keeps).
#include "tty_layout.h"

#include <string.h>

namespace {

// Cells per dialog unit across, in thousandths. A terminal cell is about as wide as an
// average letter of MS Sans Serif 8, which is some 3.3 dialog units: 0.3 cells per unit
// lets the templates' texts keep their own line breaks.
enum { CELLS_X_PER_1000_DU = 300 };
// Rows per dialog unit down, in thousandths: a letter is 8 units high; closer when the
// dialog does not fit the terminal, down to this floor.
enum { ROWS_Y_PER_1000_DU = 125, ROWS_Y_FLOOR = 40, ROWS_Y_STEP = 5 };
// One-line controls whose vertical centres are this close share a row (a label and the
// field beside it).
enum { SAME_ROW_DU = 5 };
// A closed drop-down list is this high; its template height includes the open list.
enum { DROPDOWN_DU = 14 };

int min_int(int a, int b) { return a < b ? a : b; }
int max_int(int a, int b) { return a > b ? a : b; }

// Widest line of the text as its own line breaks give it.
int widest_paragraph(const char* text) {
  int widest = 0, width = 0;
  for (const char* p = text; *p; p++) {
    if (*p == '\n') {
      width = 0;
    } else if (*p != '\r' && ++width > widest) {
      widest = width;
    }
  }
  return widest;
}

struct Item {
  int top_du, bottom_du;  // vertical extent in the template (a drop-down closed)
  int anchor_du;          // a one-line control's centre, a text's first line's centre
  int col, cols;          // the box across
  int start, span;        // the cells actually drawn across
  int rows;               // a text's lines, else 1
  int row;
};

Item g_items[TTY_MAX_CONTROLS];  // only used by tty_layout, which runs under the caller's lock
int g_order[TTY_MAX_CONTROLS];
TtyLine g_lines[TTY_MAX_LINES];

}  // namespace

bool tty_is_text(const EngineControl& c) {
  return c.kind == CTL_LABEL || (c.kind == CTL_EDIT && (c.style & ST_READONLY));
}

int tty_wrap(const char* text, int cols, TtyLine* lines, int max) {
  if (cols < 1) cols = 1;
  int n = 0, i = 0;
  while (text[i] != '\0' && n < max) {
    int end = i;
    while (text[end] != '\0' && text[end] != '\n') end++;
    int stop = end;
    while (stop > i && text[stop - 1] == '\r') stop--;
    if (stop == i) lines[n++] = {i, 0};  // an empty line of its own
    for (int p = i; p < stop && n < max;) {
      if (stop - p <= cols) {
        lines[n++] = {p, stop - p};
        break;
      }
      // The last space that leaves at most cols letters on this line.
      int space = -1;
      for (int k = p + cols; k > p; k--)
        if (text[k] == ' ') {
          space = k;
          break;
        }
      int length = cols, next = p + cols;  // no space: the word is cut
      if (space >= 0) {
        length = space - p;
        while (length > 0 && text[p + length - 1] == ' ') length--;
        next = space;
      }
      lines[n++] = {p, length};
      while (next < stop && text[next] == ' ') next++;
      p = next;
    }
    i = text[end] != '\0' ? end + 1 : end;
  }
  return n;
}

void tty_button_label(const char* text, char* out, int capacity) {
  int n = 0;
  for (const char* p = text; *p && n < capacity - 1; p++)
    if (*p != '&') out[n++] = *p;
  while (n > 0 && out[n - 1] == ' ') n--;
  out[n] = '\0';
}

void tty_layout(const EngineControl* controls, int count, int width_du, int height_du,
                int room_rows, int room_cols, TtyLayout* out) {
  if (count > TTY_MAX_CONTROLS) count = TTY_MAX_CONTROLS;
  if (room_rows < 1) room_rows = 1;
  if (room_cols < 1) room_cols = 1;
  if (width_du < 1) width_du = 1;
  int kx = min_int(CELLS_X_PER_1000_DU, room_cols * 1000 / width_du);
  int dialog_cols = min_int(room_cols, max_int(1, width_du * kx / 1000));
  out->count = count;

  // Across: each control's box, scaled and kept inside the dialog.
  for (int i = 0; i < count; i++) {
    const EngineControl& c = controls[i];
    Item& it = g_items[i];
    it.top_du = c.y;
    it.bottom_du = c.y + (c.kind == CTL_DROPDOWN ? min_int(c.height, DROPDOWN_DU) : c.height);
    if (tty_is_text(c))
      it.anchor_du = c.y + min_int(c.height, 8) / 2;
    else
      it.anchor_du = c.y + (c.kind == CTL_DROPDOWN ? DROPDOWN_DU : c.height) / 2;
    it.col = min_int(c.x * kx / 1000, dialog_cols - 1);
    it.cols = max_int(1, (c.x + c.width) * kx / 1000 - it.col);
    it.cols = min_int(it.cols, dialog_cols - it.col);
  }

  // Texts whose own lines are wider than their box take free room beside it (toward the
  // side they are aligned to), up to one cell short of the next control on their rows,
  // when that room holds their longest line.
  for (int i = 0; i < count; i++) {
    const EngineControl& c = controls[i];
    Item& it = g_items[i];
    if (!tty_is_text(c)) continue;
    int need = widest_paragraph(c.text);
    if (need <= it.cols) continue;
    // The dialog itself grows to the right for it, keeping a blank cell before its border.
    int left_limit = 0, right_limit = room_cols - 1;
    for (int j = 0; j < count; j++) {
      const Item& other = g_items[j];
      if (j == i || other.top_du >= it.bottom_du || it.top_du >= other.bottom_du) continue;
      if (controls[j].x >= c.x + c.width) right_limit = min_int(right_limit, other.col - 1);
      if (controls[j].x + controls[j].width <= c.x)
        left_limit = max_int(left_limit, other.col + other.cols + 1);
    }
    int left = it.col, right = it.col + it.cols;
    if (c.style & ST_RIGHT) {
      left = max_int(left_limit, min_int(left, right - need));
    } else if (c.style & ST_CENTER) {
      left = max_int(left_limit, min_int(left, left - (need - it.cols + 1) / 2));
      right = min_int(right_limit, max_int(right, left + need));
      left = max_int(left_limit, min_int(left, right - need));
    } else {
      right = min_int(right_limit, max_int(right, left + need));
    }
    // Only when every line then fits: a paragraph written to be wrapped wraps in its box.
    if (right - left >= need) {
      it.col = left;
      it.cols = right - left;
    }
  }

  // What each control draws: a text's lines at its width, a button's label at least.
  for (int i = 0; i < count; i++) {
    const EngineControl& c = controls[i];
    Item& it = g_items[i];
    it.rows = 1;
    it.start = it.col;
    it.span = it.cols;
    if (tty_is_text(c)) {
      int n = tty_wrap(c.text, it.cols, g_lines, TTY_MAX_LINES);
      int widest = 0;
      for (int k = 0; k < n; k++) widest = max_int(widest, g_lines[k].length);
      it.rows = max_int(1, n);
      it.span = max_int(1, widest);
      if (c.style & ST_RIGHT)
        it.start = it.col + it.cols - it.span;
      else if (c.style & ST_CENTER)
        it.start = it.col + (it.cols - it.span) / 2;
    } else if (c.kind == CTL_BUTTON || c.kind == CTL_DEFAULT_BUTTON) {
      char label[64];
      tty_button_label(c.text, label, sizeof label);
      it.span = max_int(it.cols, (int)strlen(label) + 4);
    } else if (c.kind == CTL_ICON) {
      it.span = 3;
    }
  }

  // Down: controls in order of their anchors; close anchors form one row.
  for (int i = 0; i < count; i++) {
    int k = i;
    while (k > 0 && g_items[g_order[k - 1]].anchor_du > g_items[i].anchor_du) {
      g_order[k] = g_order[k - 1];
      k--;
    }
    g_order[k] = i;
  }
  int best_bottom = -1;
  for (int ky = ROWS_Y_PER_1000_DU; ky >= ROWS_Y_FLOOR; ky -= ROWS_Y_STEP) {
    int shift = 0, previous_row = -1, bottom = 0;
    for (int first = 0; first < count;) {
      int group_anchor = g_items[g_order[first]].anchor_du;
      int last = first;
      while (last + 1 < count && g_items[g_order[last + 1]].anchor_du - group_anchor <= SAME_ROW_DU)
        last++;
      int nominal = group_anchor * ky / 1000;
      int row = max_int(nominal + shift, previous_row + 1);
      // Below every text (or anything) drawn earlier in the same columns.
      for (int m = first; m <= last; m++) {
        const Item& it = g_items[g_order[m]];
        for (int p = 0; p < first; p++) {
          const Item& above = g_items[g_order[p]];
          if (above.start < it.start + it.span && it.start < above.start + above.span)
            row = max_int(row, above.row + above.rows);
        }
      }
      for (int m = first; m <= last; m++) {
        Item& it = g_items[g_order[m]];
        it.row = row;
        bottom = max_int(bottom, row + it.rows);
      }
      shift = row - nominal;
      previous_row = row;
      first = last + 1;
    }
    if (best_bottom < 0 || bottom < best_bottom) {
      best_bottom = bottom;
      // A blank row under the last control, as the template leaves, when there is room.
      int rows = max_int(height_du * ky / 1000, bottom + 1);
      if (rows > room_rows) rows = max_int(room_rows, bottom);
      out->rows = rows;
      for (int i = 0; i < count; i++)
        out->at[i] = {g_items[i].row, g_items[i].col, g_items[i].rows, g_items[i].cols};
    }
    if (bottom <= room_rows) break;
  }

  int cols = dialog_cols;
  for (int i = 0; i < count; i++) {
    const Item& it = g_items[i];
    // A text reaching the template's right edge keeps a blank cell before the border.
    cols = max_int(cols, it.start + it.span + (tty_is_text(controls[i]) && it.start + it.span >= dialog_cols ? 1 : 0));
  }
  out->cols = min_int(cols, room_cols);
}
