// The address-list step of startup, and the dialog templates each program needs.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "wizard/dialog_ids.h"
#include "fwpush/program.h"
#include "fwrescue/program.h"
#include "wizard/init_program.h"

namespace {

// Found addresses fill the slots in lookup order and the remaining slots become zero. local takes
// the first found address, or 0 when none is found. With ten found, only 10..3 are kept.
TEST(LocalAddresses, FirstEightInLookupOrder) {
  struct Case {
    std::vector<uint32_t> found;
    std::vector<uint32_t> slots;
    uint32_t local;
  } cases[] = {
      {{}, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {{0x0A000001}, {0x0A000001, 0, 0, 0, 0, 0, 0, 0}, 0x0A000001},
      {{0xC0A80002, 0x0A000001, 0x7F000001},
       {0xC0A80002, 0x0A000001, 0x7F000001, 0, 0, 0, 0, 0},
       0xC0A80002},
      {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {10, 9, 8, 7, 6, 5, 4, 3}, 10},
  };
  for (const Case& c : cases) {
    uint32_t slots[LOCAL_ADDRESS_SLOTS];
    // A 0xDEADBEEF slot that the function skipped would survive and fail the comparison.
    for (uint32_t& s : slots) s = 0xDEADBEEF;  // left-overs must not survive
    uint32_t local = 0xDEADBEEF;
    store_local_addresses(c.found.data(), (int)c.found.size(), slots, &local);
    EXPECT_EQ(std::vector<uint32_t>(slots, slots + LOCAL_ADDRESS_SLOTS), c.slots);
    EXPECT_EQ(local, c.local);
  }
}

// Every entry is scanned, so duplicates raise copies instead of being hidden by an early return.
// The last match is returned. With no match the result is nullptr and copies is 0.
const DialogTemplate* find(const DialogTemplate* dialogs, int count, int id, int* copies) {
  const DialogTemplate* found = nullptr;
  *copies = 0;
  for (int i = 0; i < count; i++)
    if (dialogs[i].id == id) {
      found = &dialogs[i];
      ++*copies;
    }
  return found;
}

TEST(DialogTemplates, EachProgramHasItsDialogsOnce) {
  struct Program {
    const ProgramVariant* variant;
    std::vector<int> ids;
  } programs[] = {
      {&fwpush_variant, {101, 103, 104, 105, 110, 111, 113, 114, 139, 304, 305}},
      {&fwrescue_variant, {101, 103, 104, 105, 110, 111, 113, 114, 139, 141, 142, 168}},
  };
  for (const Program& p : programs) {
    SCOPED_TRACE(p.variant->program);
    // The count must equal the list length, so a template with an unlisted id fails here.
    EXPECT_EQ(p.variant->dialog_count, (int)p.ids.size());
    for (int id : p.ids) {
      int copies = 0;
      const DialogTemplate* d = find(p.variant->dialogs, p.variant->dialog_count, id, &copies);
      EXPECT_EQ(copies, 1) << "dialog " << id;
      // A missing dialog has already failed the copies check, and skipping it avoids a null
      // dereference.
      if (!d) continue;
      std::set<int> control_ids;
      for (int i = 0; i < d->control_count; i++) {
        const ControlTemplate& c = d->controls[i];
        // Controls other than UI_STATIC_ID must have distinct ids within a dialog, while statics
        // may repeat.
        if (c.id != UI_STATIC_ID)
          EXPECT_TRUE(control_ids.insert(c.id).second) << "dialog " << id << " control " << c.id;
        if (c.kind == CTL_DROPDOWN) continue;  // its height includes the open list
        // Each control must end inside the dialog. For example, x 10 with width 50 needs a dialog
        // width of at least 60.
        EXPECT_LE(c.x + c.width, d->width) << "dialog " << id << " control " << c.id;
        EXPECT_LE(c.y + c.height, d->height) << "dialog " << id << " control " << c.id;
      }
    }
  }
}

TEST(DialogTemplates, DefaultsAndTheWaitingTextControl) {
  int copies = 0;
  // Enter in the warning dialog must cancel; in the confirmation it must upgrade.
  const DialogTemplate* warning = find(fwpush_dialogs, FWPUSH_DIALOG_COUNT, DLG_WARNING, &copies);
  ASSERT_NE(warning, nullptr);
  // Every default button here must be IDC_CANCEL. A dialog with no default button also passes this
  // loop.
  for (int i = 0; i < warning->control_count; i++)
    if (warning->controls[i].kind == CTL_DEFAULT_BUTTON)
      EXPECT_EQ(warning->controls[i].id, IDC_CANCEL);
  const DialogTemplate* confirm = find(fwrescue_dialogs, FWRESCUE_DIALOG_COUNT, DLG_CONFIRM, &copies);
  ASSERT_NE(confirm, nullptr);
  // The first control of the confirmation must be the OK button, marked as the default.
  EXPECT_EQ(confirm->controls[0].id, IDC_OK);
  EXPECT_EQ(confirm->controls[0].kind, CTL_DEFAULT_BUTTON);
  // The listener writes its text into the variant's control: the template must have it.
  for (const ProgramVariant* v : {&fwpush_variant, &fwrescue_variant}) {
    // Each variant's waiting dialog must contain the control named by its waiting_text_control.
    const DialogTemplate* waiting = find(v->dialogs, v->dialog_count, DLG_WAITING, &copies);
    ASSERT_NE(waiting, nullptr);
    bool has = false;
    for (int i = 0; i < waiting->control_count; i++)
      has = has || waiting->controls[i].id == v->waiting_text_control;
    EXPECT_TRUE(has) << v->program;
  }
}

}  // namespace
