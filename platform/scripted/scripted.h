// The scripted front end (tests): `PROGRAM SCRIPT_FILE [ARGS...]` plays the user from the
// script and writes the transcript to stderr, one event per line, flushed per line.
//
// Script: `clock N`, `random N`, `timeout S`, and rules
//   on ID: actions                  when dialog ID opens (each rule used once, file order)
//   on ID title "PREFIX": actions   when dialog ID's title first begins with PREFIX
//   on msgbox "PREFIX": actions     a message box whose text begins with PREFIX
// Actions, separated by ';': set CONTROL TEXT, select CONTROL INDEX, press ID, wait MS,
// ok (message boxes). Without a `timeout` line the run is cut off after 240 s.
// A test probe program reads its own arguments (those after the script) here.
#pragma once

int scripted_arg_count(void);
const char* scripted_arg(int index);  // null when out of range
