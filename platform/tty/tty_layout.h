// Where a dialog's controls land on a character terminal, and how texts break into lines.
//
// The templates are laid out in dialog units for a proportional Windows font, whose
// average letter is narrower than a terminal cell, and their texts carry the line breaks
// chosen for it. The layout keeps every text whole: texts wrap between words inside
// their own width (widened to the right where nothing else stands), a text that needs
// more lines than its box pushes what lies below it further down, and a label shares the
// row of the field beside it (rows follow the vertical centre of one-line controls).
// The dialog is narrowed to the terminal's width and its rows are drawn closer together
// until it fits the terminal's height; what still does not fit is scrolled by the caller.
// No curses here: pure arithmetic over the engine's view of the controls.
#pragma once
#include "../limits.h"
#include "../posix/frontend.h"

enum { TTY_MAX_CONTROLS = MAX_DIALOG_CONTROLS, TTY_MAX_LINES = 96 };

struct TtyLine {
  int start;   // offset into the text
  int length;  // bytes (= cells: the texts are plain ASCII)
};

// Breaks text into lines of at most cols cells: at every "\n" ("\r" is dropped), else at
// the last space that fits (the spaces at a break are not shown); a word longer than a
// line is cut. Returns the number of lines written (at most max; 0 for an empty text).
int tty_wrap(const char* text, int cols, TtyLine* lines, int max);

struct TtyPlace {
  int row, col;    // top-left cell inside the dialog's border
  int rows, cols;  // the box the control is drawn in (a text: one row per line)
};

struct TtyLayout {
  int rows, cols;  // inside the border; rows may exceed the room when nothing fits
  int count;
  TtyPlace at[TTY_MAX_CONTROLS];
};

// The visible text of a button ('&' mnemonics and trailing blanks left out).
void tty_button_label(const char* text, char* out, int capacity);

// Lays out count controls of a dialog width_du x height_du dialog units into a room of
// room_rows x room_cols cells (the terminal less the box border).
void tty_layout(const EngineControl* controls, int count, int width_du, int height_du,
                int room_rows, int room_cols, TtyLayout* out);

// True for the controls drawn as wrapped text (labels and read-only edits).
bool tty_is_text(const EngineControl& c);
