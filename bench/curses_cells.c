/* The ncurses column of the benchmark: draws the very cells the benchmark
 * read off the terminal while ostrivane ran, one screen a key, so that the
 * bytes ncurses sends for each screen change can be set beside ours.
 *
 *   curses_cells SCREENS-FILE
 *
 * The file holds screens one after another: a line "screen ROWS COLUMNS
 * CURSOR-ROW CURSOR-COLUMN CURSOR-SHOWN", then one line a cell, row by
 * row: "FOREGROUND BACKGROUND BOLD BLINK CODE-POINT", the colours as
 * palette indices (-1: the terminal's default). */
#define _XOPEN_SOURCE_EXTENDED 1
#include <curses.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

static short pairOf[257][257];
static short nextPair = 1;

static short Pair(int foreground, int background) {
  short *pair = &pairOf[foreground + 1][background + 1];
  if (*pair == 0) {
    if (nextPair >= COLOR_PAIRS) return 0;
    init_pair(nextPair, (short)foreground, (short)background);
    *pair = nextPair++;
  }
  return *pair;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: curses_cells SCREENS-FILE\n", stderr);
    return 2;
  }
  FILE *in = fopen(argv[1], "r");
  if (in == NULL) {
    perror(argv[1]);
    return 1;
  }
  setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  start_color();
  use_default_colors();
  int rows, columns, cursorRow, cursorColumn, cursorShown;
  while (fscanf(in, " screen %d %d %d %d %d", &rows, &columns, &cursorRow, &cursorColumn, &cursorShown) == 5) {
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        int foreground, background, bold, blink;
        unsigned long codePoint;
        if (fscanf(in, " %d %d %d %d %lu", &foreground, &background, &bold, &blink, &codePoint) != 5) {
          endwin();
          fputs("curses_cells: a screen ends early\n", stderr);
          return 1;
        }
        wchar_t text[2] = {(wchar_t)codePoint, 0};
        cchar_t cell;
        attr_t attributes = (bold ? A_BOLD : 0) | (blink ? A_BLINK : 0);
        setcchar(&cell, text, attributes, Pair(foreground, background), NULL);
        mvadd_wch(row, column, &cell);
      }
    }
    curs_set(cursorShown ? 1 : 0);
    move(cursorRow - 1, cursorColumn - 1);
    refresh();
    if (getch() == ERR) break;
  }
  endwin();
  fclose(in);
  return 0;
}
