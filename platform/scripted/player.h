// Start of the scripted front end: reads and parses the script, sets the program clock
// and the fixed random value it asks for, installs the front end and starts the script
// and watchdog threads. False (after saying why on stderr) when the script is unusable.
#pragma once

bool scripted_start(const char* script_path, int argc, char** argv);
