// What fwfleet writes about devices: the status table, the status JSON (one object per
// device and line), the summary table of an upgrade or recovery, and the --report JSON
// lines. Each function formats into the caller's buffer (at most `size` bytes with the
// NUL; a line that does not fit is cut at a character, never overrun) and returns the
// length written. Texts from the device are escaped for JSON ('"', '\\', control
// characters and bytes above 0x7e as \u00XX), so any page yields valid JSON.
#pragma once
#include "fleet_device.h"

// Room for a report line with every text at full width and every byte escaped (6 each).
enum { FLEET_LINE_MAX = 8192 };

// Escapes `text` into out; returns the length written.
int json_escape(const char* text, char* out, int size);

// "yes" (the image is newer), "no" (same), "older" (the device runs a newer one), "?".
const char* image_newer_text(const char* image_version, const char* device_version);

int format_status_header(char* out, int size);
int format_status_row(const FleetDevice* device, const char* image_version, char* out, int size);
int format_status_json(const FleetDevice* device, const char* image_version, char* out, int size);

int format_summary_header(char* out, int size);
int format_summary_row(const FleetDevice* device, char* out, int size);
int format_report_json(const FleetDevice* device, char* out, int size);
