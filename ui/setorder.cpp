// ui/setorder.cpp - the set-order window: pictures cut from the list and pasted elsewhere.
#include "ui/setorder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "system/files.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "ui/foldercaptions.h"
#include "ui/lists.h"
#include "ui/pictureview.h"
#include "workspace/workspace.h"

namespace {

// What the open window holds; it works on a copy, so the album changes only at OK.
struct OrderState {
  std::vector<PictureEntry> entries;  // the order list shows them
  int clickedIndex = -1;
  PictureEntry clickedEntry;
  PictureEntry cutEntry;
};
OrderState Order;

bool ShowEntryPicture(int view, const std::string& name) {
  return IsBareFileName(name) && ShowPictureFile(view, Workspace.albumFolder + name);
}

void SetButtons(bool ok, bool cut, bool paste) {
  EnableControl(OkButton, ok);
  EnableControl(CutButton, cut);
  EnableControl(PasteButton, paste);
}

}  // namespace

void OpenSetOrderWindow() {
  // The order list holds copies of the entries: every caption still being read goes in first.
  FinishFolderCaptions();
  EnableWindow(MainWindow, false);
  OpenWindow(SecondaryWindow, {0, 0, 250, 250}, "Set order", DialogStyle, KeptOnTop);
  MakeListView(SecondaryWindow, OrderList, {10, 10, 120, 200});
  MakeLabel(SecondaryWindow, SecondaryLabel1, {160, 5, 30, 20}, "Cut:", false);
  MakeLabel(SecondaryWindow, SecondaryLabel2, {160, 120, 70, 20}, "Selected:", false);
  MakePictureView(SecondaryWindow, CutPreview, {160, 25, 80, 60});
  MakePictureView(SecondaryWindow, SelectedPreview, {160, 140, 80, 60});
  MakeButton(SecondaryWindow, OkButton, {200, 220, 40, 20}, "OK");
  SetDefaultButton(OkButton);
  MakeButton(SecondaryWindow, PasteButton, {100, 220, 50, 20}, "PASTE");
  MakeButton(SecondaryWindow, CutButton, {10, 220, 60, 20}, "CUT");
  for (int c : {OrderList, SecondaryLabel1, SecondaryLabel2, OkButton, PasteButton, CutButton})
    SetControlFont(c, FixedFont);
  NameControl(OrderList, "Pictures in order");
  NameControl(CutPreview, "Cut picture");
  NameControl(SelectedPreview, "Selected picture");
  TieLabel(SecondaryLabel1, CutPreview);
  TieLabel(SecondaryLabel2, SelectedPreview);
  Order = OrderState{};
  Order.entries = Workspace.entries;
  ShowEntriesIn(OrderList, Order.entries);
  SetButtons(true, false, false);
  Workspace.pendingAction = "O";
}

void ShowClickedEntry() {
  int index = ControlState(OrderList);
  if (index < 0 || size_t(index) >= Order.entries.size()) return;
  Order.clickedIndex = index;
  Order.clickedEntry = Order.entries[size_t(index)];
  const std::string& name = Order.clickedEntry.fileName;
  if (!ShowEntryPicture(SelectedPreview, name)) {
    ShowMessage("Image " + Workspace.albumFolder + name + " was not found!");
    return;
  }
  if (Workspace.pendingAction == "O") EnableControl(CutButton, true);
}

void CutEntry() {
  if (Order.clickedIndex < 0 || size_t(Order.clickedIndex) >= Order.entries.size()) return;
  if (!ShowEntryPicture(CutPreview, Order.clickedEntry.fileName)) ShowPicture(CutPreview, nullptr);
  ShowPicture(SelectedPreview, nullptr);
  Order.cutEntry = Order.clickedEntry;
  Order.entries.erase(Order.entries.begin() + Order.clickedIndex);
  RemoveItem(OrderList, Order.clickedIndex);
  SetButtons(false, false, true);
  Workspace.pendingAction = "U";
  // CUT is off now: the focus goes to the list, on the entry that took the cut one's place,
  // where PASTE puts it back unless another is clicked.
  FocusItem(OrderList, Order.clickedIndex);
}

void PasteEntry() {
  if (Workspace.pendingAction != "U") return;
  // The entry goes in front of the one clicked last; at the end when that was the last one.
  size_t at = std::min(size_t(std::max(Order.clickedIndex, 0)), Order.entries.size());
  Order.entries.insert(Order.entries.begin() + long(at), Order.cutEntry);
  InsertEntryIn(OrderList, Order.entries, int(at));
  ShowPicture(CutPreview, nullptr);
  ShowPicture(SelectedPreview, nullptr);
  SetButtons(true, false, false);
  Workspace.pendingAction = "O";
  // PASTE is off now: the focus goes to the list, on the entry pasted.
  FocusItem(OrderList, int(at));
}

void ApplyOrder() { SetAlbumEntries(Order.entries); }
