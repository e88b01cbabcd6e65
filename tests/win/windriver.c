/* windriver: plays the user of a real Win32 dialog program from a test script.
 *
 * Run under wine in the same session (same wineserver and desktop) as the program:
 *   windriver windows                          top-level windows: handle, class, title
 *   windriver wait-window TITLE SECONDS        wait until a visible window's title
 *                                              begins with TITLE; print its full title
 *   windriver wait-gone TITLE SECONDS          wait until no visible window matches
 *   windriver controls TITLE                   id, class, style, extended style,
 *                                              visibility, text of each control
 *   windriver text TITLE ID                    text of one control (a message box's
 *                                              text is the static with id 65535)
 *   windriver title TITLE                      the full title of the matching window
 *   windriver click TITLE ID                   press a button (BM_CLICK, posted)
 *   windriver command TITLE ID                 post WM_COMMAND(ID, BN_CLICKED)
 *   windriver close TITLE                      post WM_CLOSE (the close box)
 *   windriver set-text TITLE ID TEXT           WM_SETTEXT on a control
 *   windriver set-ip TITLE ID A.B.C.D          IPM_SETADDRESS on an IP address control
 *   windriver items TITLE ID                   entries of a drop-down list, one a line
 *   windriver pick TITLE ID INDEX              CB_SETCURSEL plus CBN_SELCHANGE to the dialog
 *   windriver selected TITLE ID                the selected index of a drop-down list
 *   windriver icons TITLE                      per icon static: "loaded" or "missing"
 *   windriver resource-size EXE TYPE ID        size of a resource of another module
 *   windriver resource-dump EXE TYPE ID FILE   write the bytes of that resource to FILE
 *   windriver range TITLE ID                   a progress bar's "low high position"
 *   windriver watch TITLE SECONDS              follow the titles of visible top-level
 *                                              windows: print "ms<TAB>title" for each title
 *                                              not shown in the pass before, until a title
 *                                              beginning with TITLE shows (exit 0) or time
 *                                              runs out (exit 1)
 * A window is matched by the beginning of its title, among visible top-level windows.
 * Exit status: 0 done, 1 not found / timed out / failed, 2 bad usage. Texts are printed
 * with \r, \n and \t escaped so every value fits on one line.
 */
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Cross-process sends never wait for ever: a program may sit in a nested modal loop. */
#define SEND_LIMIT_MS 5000

struct Match {
  const char* prefix;
  HWND found;
};

static BOOL CALLBACK match_window(HWND hwnd, LPARAM lparam) {
  struct Match* match = (struct Match*)lparam;
  char title[512];
  if (!IsWindowVisible(hwnd)) return TRUE;
  title[0] = '\0';
  GetWindowTextA(hwnd, title, sizeof title);
  if (strncmp(title, match->prefix, strlen(match->prefix)) == 0) {
    match->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

static HWND find_window(const char* prefix) {
  struct Match match = {prefix, NULL};
  EnumWindows(match_window, (LPARAM)&match);
  return match.found;
}

static HWND need_window(const char* prefix) {
  HWND hwnd = find_window(prefix);
  if (!hwnd) fprintf(stderr, "windriver: no visible window titled \"%s...\"\n", prefix);
  return hwnd;
}

static HWND need_control(HWND dialog, const char* id_text) {
  int id = atoi(id_text);
  HWND control = GetDlgItem(dialog, id);
  if (!control) fprintf(stderr, "windriver: the window has no control %d\n", id);
  return control;
}

static void print_escaped(const char* text) {
  for (; *text; text++) {
    if (*text == '\r') fputs("\\r", stdout);
    else if (*text == '\n') fputs("\\n", stdout);
    else if (*text == '\t') fputs("\\t", stdout);
    else if (*text == '\\') fputs("\\\\", stdout);
    else putchar(*text);
  }
}

/* WM_GETTEXT through the window's own thread: controls of another process keep their
 * text to themselves. */
static void window_text(HWND hwnd, char* buffer, int capacity) {
  DWORD_PTR result = 0;
  buffer[0] = '\0';
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, (WPARAM)capacity, (LPARAM)buffer, SMTO_ABORTIFHUNG,
                           SEND_LIMIT_MS, &result))
    buffer[0] = '\0';
  buffer[capacity - 1] = '\0';
}

static BOOL CALLBACK list_window(HWND hwnd, LPARAM lparam) {
  char title[512], class_name[128];
  (void)lparam;
  GetWindowTextA(hwnd, title, sizeof title);
  GetClassNameA(hwnd, class_name, sizeof class_name);
  printf("%p\t%s\t%s\t", (void*)hwnd, IsWindowVisible(hwnd) ? "visible" : "hidden", class_name);
  print_escaped(title);
  putchar('\n');
  return TRUE;
}

static BOOL CALLBACK list_control(HWND hwnd, LPARAM lparam) {
  char text[4096], class_name[128];
  (void)lparam;
  GetClassNameA(hwnd, class_name, sizeof class_name);
  window_text(hwnd, text, sizeof text);
  printf("%d\t%s\t%08lx\t%08lx\t%s\t", GetDlgCtrlID(hwnd), class_name,
         (unsigned long)GetWindowLongA(hwnd, GWL_STYLE), (unsigned long)GetWindowLongA(hwnd, GWL_EXSTYLE),
         IsWindowVisible(hwnd) ? "visible" : "hidden");
  print_escaped(text);
  putchar('\n');
  return TRUE;
}

static BOOL CALLBACK list_icon(HWND hwnd, LPARAM lparam) {
  char class_name[32];
  DWORD_PTR icon = 0;
  (void)lparam;
  GetClassNameA(hwnd, class_name, sizeof class_name);
  if (lstrcmpiA(class_name, "Static") != 0 || (GetWindowLongA(hwnd, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
    return TRUE;
  SendMessageTimeoutA(hwnd, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, SEND_LIMIT_MS, &icon);
  printf("%d\t%s\n", GetDlgCtrlID(hwnd), icon ? "loaded" : "missing");
  return TRUE;
}

static int wait_window(const char* prefix, const char* seconds_text, int want_present) {
  int seconds = atoi(seconds_text);
  DWORD start = GetTickCount();
  for (;;) {
    HWND hwnd = find_window(prefix);
    if (want_present && hwnd) {
      char title[512];
      GetWindowTextA(hwnd, title, sizeof title);
      print_escaped(title);
      putchar('\n');
      return 0;
    }
    if (!want_present && !hwnd) return 0;
    if (GetTickCount() - start >= (DWORD)seconds * 1000u) break;
    Sleep(100);
  }
  fprintf(stderr, "windriver: after %d s a window titled \"%s...\" is %s\n", seconds, prefix,
          want_present ? "still missing" : "still there");
  return 1;
}

static int resource_size(const char* path, const char* type, const char* id_text) {
  HMODULE module = LoadLibraryExA(path, NULL, LOAD_LIBRARY_AS_DATAFILE);
  HRSRC found;
  if (!module) {
    fprintf(stderr, "windriver: cannot open %s (error %lu)\n", path, GetLastError());
    return 1;
  }
  found = FindResourceA(module, MAKEINTRESOURCEA(atoi(id_text)), type);
  if (!found) {
    fprintf(stderr, "windriver: %s has no resource %s/%s\n", path, type, id_text);
    FreeLibrary(module);
    return 1;
  }
  printf("%lu\n", (unsigned long)SizeofResource(module, found));
  FreeLibrary(module);
  return 0;
}

static int resource_dump(const char* path, const char* type, const char* id_text, const char* out_path) {
  HMODULE module = LoadLibraryExA(path, NULL, LOAD_LIBRARY_AS_DATAFILE);
  HRSRC found;
  HGLOBAL loaded;
  const void* bytes;
  DWORD size;
  FILE* out;
  int rc = 1;
  if (!module) {
    fprintf(stderr, "windriver: cannot open %s (error %lu)\n", path, GetLastError());
    return 1;
  }
  found = FindResourceA(module, MAKEINTRESOURCEA(atoi(id_text)), type);
  loaded = found ? LoadResource(module, found) : NULL;
  bytes = loaded ? LockResource(loaded) : NULL;
  size = found ? SizeofResource(module, found) : 0;
  if (!bytes) {
    fprintf(stderr, "windriver: %s has no resource %s/%s\n", path, type, id_text);
  } else if (!(out = fopen(out_path, "wb"))) {
    fprintf(stderr, "windriver: cannot write %s\n", out_path);
  } else {
    if (fwrite(bytes, 1, size, out) == size) rc = 0;
    if (fclose(out) != 0) rc = 1;
    if (rc) fprintf(stderr, "windriver: short write to %s\n", out_path);
  }
  FreeLibrary(module);
  return rc;
}

/* The titles seen in one pass of watch: a transient dialog (the waiting dialog lives only
 * until the device's read request) is caught by polling often and printing only news. */
#define WATCH_TITLES 32
struct Titles {
  int count;
  char text[WATCH_TITLES][256];
};

static BOOL CALLBACK collect_title(HWND hwnd, LPARAM lparam) {
  struct Titles* titles = (struct Titles*)lparam;
  if (!IsWindowVisible(hwnd) || titles->count >= WATCH_TITLES) return TRUE;
  titles->text[titles->count][0] = '\0';
  GetWindowTextA(hwnd, titles->text[titles->count], sizeof titles->text[0]);
  if (titles->text[titles->count][0]) titles->count++;
  return TRUE;
}

static int has_title(const struct Titles* titles, const char* text) {
  int i;
  for (i = 0; i < titles->count; i++)
    if (strcmp(titles->text[i], text) == 0) return 1;
  return 0;
}

static int watch_titles(const char* prefix, const char* seconds_text) {
  static struct Titles before, now;
  DWORD start = GetTickCount();
  DWORD limit = (DWORD)atoi(seconds_text) * 1000u;
  int i;
  before.count = 0;
  for (;;) {
    int done = 0;
    now.count = 0;
    EnumWindows(collect_title, (LPARAM)&now);
    for (i = 0; i < now.count; i++) {
      if (!has_title(&before, now.text[i])) {
        printf("%lu\t", (unsigned long)(GetTickCount() - start));
        print_escaped(now.text[i]);
        putchar('\n');
      }
      if (strncmp(now.text[i], prefix, strlen(prefix)) == 0) done = 1;
    }
    if (done) return 0;
    before = now;
    if (GetTickCount() - start >= limit) break;
    Sleep(2);
  }
  fprintf(stderr, "windriver: after %s s no window titled \"%s...\"\n", seconds_text, prefix);
  return 1;
}

static int list_items(HWND combo) {
  DWORD_PTR count = 0;
  DWORD_PTR i;
  if (!SendMessageTimeoutW(combo, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, SEND_LIMIT_MS, &count))
    return 1;
  for (i = 0; i < count && i < 256; i++) {
    WCHAR wide[256];
    char text[512];
    DWORD_PTR length = 0;
    wide[0] = 0;
    /* The W form is the one that crosses processes intact. */
    if (!SendMessageTimeoutW(combo, CB_GETLBTEXTLEN, i, 0, SMTO_ABORTIFHUNG, SEND_LIMIT_MS, &length) ||
        length >= 256)
      return 1;
    if (!SendMessageTimeoutW(combo, CB_GETLBTEXT, i, (LPARAM)wide, SMTO_ABORTIFHUNG, SEND_LIMIT_MS,
                             &length))
      return 1;
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, NULL, NULL);
    print_escaped(text);
    putchar('\n');
  }
  return 0;
}

static int usage(void) {
  fputs("usage: windriver windows | wait-window TITLE SECONDS | wait-gone TITLE SECONDS |\n"
        "  controls TITLE | text TITLE ID | title TITLE | click TITLE ID | command TITLE ID |\n"
        "  close TITLE | set-text TITLE ID TEXT | set-ip TITLE ID A.B.C.D | items TITLE ID |\n"
        "  pick TITLE ID INDEX | selected TITLE ID | icons TITLE | resource-size EXE TYPE ID |\n"
        "  resource-dump EXE TYPE ID FILE | range TITLE ID | watch TITLE SECONDS\n",
        stderr);
  return 2;
}

int main(int argc, char** argv) {
  const char* verb;
  HWND dialog, control;
  DWORD_PTR result = 0;
  if (argc < 2) return usage();
  verb = argv[1];
  setvbuf(stdout, NULL, _IONBF, 0);

  if (strcmp(verb, "windows") == 0) {
    EnumWindows(list_window, 0);
    return 0;
  }
  if (strcmp(verb, "wait-window") == 0 && argc == 4) return wait_window(argv[2], argv[3], 1);
  if (strcmp(verb, "wait-gone") == 0 && argc == 4) return wait_window(argv[2], argv[3], 0);
  if (strcmp(verb, "resource-size") == 0 && argc == 5) return resource_size(argv[2], argv[3], argv[4]);
  if (strcmp(verb, "resource-dump") == 0 && argc == 6)
    return resource_dump(argv[2], argv[3], argv[4], argv[5]);
  if (strcmp(verb, "watch") == 0 && argc == 4) return watch_titles(argv[2], argv[3]);
  if (argc < 3) return usage();

  if (!(dialog = need_window(argv[2]))) return 1;
  if (strcmp(verb, "controls") == 0 && argc == 3) {
    EnumChildWindows(dialog, list_control, 0);
    return 0;
  }
  if (strcmp(verb, "icons") == 0 && argc == 3) {
    EnumChildWindows(dialog, list_icon, 0);
    return 0;
  }
  if (strcmp(verb, "title") == 0 && argc == 3) {
    char title[512];
    window_text(dialog, title, sizeof title);
    print_escaped(title);
    putchar('\n');
    return 0;
  }
  if (strcmp(verb, "close") == 0 && argc == 3) return PostMessageA(dialog, WM_CLOSE, 0, 0) ? 0 : 1;
  if (argc < 4) return usage();
  if (strcmp(verb, "command") == 0 && argc == 4) {
    int id = atoi(argv[3]);
    return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id))
               ? 0
               : 1;
  }
  if (!(control = need_control(dialog, argv[3]))) return 1;

  if (strcmp(verb, "text") == 0 && argc == 4) {
    char text[8192];
    window_text(control, text, sizeof text);
    print_escaped(text);
    putchar('\n');
    return 0;
  }
  /* Posted, not sent: the click may open a message box whose loop would hold us. */
  if (strcmp(verb, "click") == 0 && argc == 4) return PostMessageA(control, BM_CLICK, 0, 0) ? 0 : 1;
  if (strcmp(verb, "set-text") == 0 && argc == 5)
    return SendMessageTimeoutA(control, WM_SETTEXT, 0, (LPARAM)argv[4], SMTO_ABORTIFHUNG, SEND_LIMIT_MS,
                               &result)
               ? 0
               : 1;
  if (strcmp(verb, "set-ip") == 0 && argc == 5) {
    unsigned a, b, c, d;
    char extra;
    if (sscanf(argv[4], "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) != 4 || a > 255 || b > 255 ||
        c > 255 || d > 255) {
      fprintf(stderr, "windriver: \"%s\" is not a dotted address\n", argv[4]);
      return 2;
    }
    return SendMessageTimeoutA(control, IPM_SETADDRESS, 0, (LPARAM)MAKEIPADDRESS(a, b, c, d),
                               SMTO_ABORTIFHUNG, SEND_LIMIT_MS, &result)
               ? 0
               : 1;
  }
  if (strcmp(verb, "items") == 0 && argc == 4) return list_items(control);
  if (strcmp(verb, "range") == 0 && argc == 4) {
    /* With no PBRANGE pointer the bar returns each limit itself: nothing crosses processes. */
    DWORD_PTR low = 0, high = 0, position = 0;
    if (!SendMessageTimeoutA(control, PBM_GETRANGE, TRUE, 0, SMTO_ABORTIFHUNG, SEND_LIMIT_MS, &low) ||
        !SendMessageTimeoutA(control, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, SEND_LIMIT_MS, &high) ||
        !SendMessageTimeoutA(control, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, SEND_LIMIT_MS, &position))
      return 1;
    printf("%d %d %d\n", (int)(LRESULT)low, (int)(LRESULT)high, (int)(LRESULT)position);
    return 0;
  }
  if (strcmp(verb, "selected") == 0 && argc == 4) {
    if (!SendMessageTimeoutA(control, CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, SEND_LIMIT_MS, &result)) return 1;
    printf("%d\n", (int)(LRESULT)result);
    return 0;
  }
  if (strcmp(verb, "pick") == 0 && argc == 5) {
    int index = atoi(argv[4]);
    if (!SendMessageTimeoutA(control, CB_SETCURSEL, (WPARAM)index, 0, SMTO_ABORTIFHUNG, SEND_LIMIT_MS,
                             &result) ||
        (LRESULT)result == CB_ERR) {
      fprintf(stderr, "windriver: list %s has no entry %d\n", argv[3], index);
      return 1;
    }
    return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), CBN_SELCHANGE),
                        (LPARAM)control)
               ? 0
               : 1;
  }
  return usage();
}
