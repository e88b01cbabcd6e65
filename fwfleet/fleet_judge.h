// The judgements fwfleet makes where the dialog programs leave them to the person at the
// screen: does a device's product name fit the image's model, and is the image newer
// than what a device runs. Pure functions of texts.
#pragma once

// True when `product` (as the status page or recovery reply names it, blanks around it
// ignored) is the image's model: the model name itself, or one of the names a row joins
// with '/' ("QOX-4100/4200" is "QOX-4100" or "QOX-4200": a later part without the first
// part's letters and dash takes them). Letters compare regardless of case.
bool product_fits_model(const char* product, const char* model_name);

// Compares two version texts such as "5.2.13(GW002)": the runs of digits, in order, as
// numbers. Returns 1 when `image` is newer, 0 when both carry the same numbers, -1 when
// the device's is newer, and -2 when either carries no number at all.
int compare_versions(const char* image, const char* device);
