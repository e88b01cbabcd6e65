// Model fit and version order (see fleet_judge.h).
#include "fleet_judge.h"

#include <string.h>

static char lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// Compares exactly a_length characters of each text, ignoring ASCII case. Differing lengths never
// match, so this serves both for whole names and for the family prefix alone, e.g. the first 4
// characters of "qox-772" against "QOX-771".
static bool same_text(const char* a, int a_length, const char* b, int b_length) {
  if (a_length != b_length) return false;
  for (int i = 0; i < a_length; i++)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool product_fits_model(const char* product, const char* model_name) {
  while (*product == ' ' || *product == '\t') product++;
  int length = (int)strlen(product);
  while (length > 0 && (product[length - 1] == ' ' || product[length - 1] == '\t' ||
                        product[length - 1] == '\r' || product[length - 1] == '\n'))
    length--;
  if (length == 0) return false;
  if (same_text(product, length, model_name, (int)strlen(model_name))) return true;

  // The first part's family prefix: everything up to its last '-' ("QOX-" of "QOX-771").
  const char* first_end = strchr(model_name, '/');
  // Without a '/' the model has only one name, and that name has already been compared whole.
  if (first_end == nullptr) return false;
  // prefix ends up just past the last '-' of the first part: 4 for "QOX-771/772", or 0 when the
  // first part has no dash.
  int prefix = 0;
  for (const char* p = model_name; p < first_end; p++)
    if (*p == '-') prefix = (int)(p - model_name) + 1;
  const char* part = model_name;
  for (;;) {
    const char* end = strchr(part, '/');
    int part_length = end != nullptr ? (int)(end - part) : (int)strlen(part);
    // The first part, and any later part that carries its own dash, must match the product whole.
    // A dashless later part only matches with the first part's prefix in front of it.
    bool own_family = memchr(part, '-', (size_t)part_length) != nullptr;
    if ((part == model_name || own_family) && same_text(product, length, part, part_length))
      return true;
    // "772" of "QOX-771/772" is "QOX-772".
    if (part != model_name && !own_family && length == prefix + part_length &&
        same_text(product, prefix, model_name, prefix) &&
        same_text(product + prefix, part_length, part, part_length))
      return true;
    if (end == nullptr) return false;
    part = end + 1;
  }
}

// The next run of digits from *p as a number; false when none is left.
static bool next_number(const char** p, unsigned long* number) {
  while (**p != '\0' && (**p < '0' || **p > '9')) (*p)++;
  if (**p == '\0') return false;
  unsigned long value = 0;
  while (**p >= '0' && **p <= '9') {
    // Digits past the cap are consumed but no longer added, so long runs cannot overflow:
    // "1234567890" reads as 123456789.
    if (value < 100000000ul) value = value * 10 + (unsigned long)(**p - '0');
    (*p)++;
  }
  *number = value;
  return true;
}

int compare_versions(const char* image, const char* device) {
  const char* a = image;
  const char* b = device;
  unsigned long x = 0, y = 0;
  bool any_a = false, any_b = false;
  for (;;) {
    bool has_a = next_number(&a, &x);
    bool has_b = next_number(&b, &y);
    any_a = any_a || has_a;
    any_b = any_b || has_b;
    if (!has_a && !has_b) break;
    // A text that runs out of numbers counts as zeros, so "5.2" equals "5.2.0". In "5.2.13"
    // against "5.2.9", the third pair gives 13 > 9 and the result is 1.
    if (!has_a) x = 0;
    if (!has_b) y = 0;
    if (x != y) {
      // A side that has yielded no number at all gives -2 here, before any order is reported.
      if (!any_a || !any_b) return -2;
      return x > y ? 1 : -1;
    }
  }
  if (!any_a || !any_b) return -2;
  return 0;
}
