// toolkit/lists.h - list views: one selected item at most, items that show their text and keep
// the bytes they were given.
//
// Operations:
//   SelectRow(list, row)         selects that row alone and makes it current; a row out of
//                                range selects none. Posts nothing
//   ListClickWatcher             the filter on a list's viewport: a mouse click on an item
//                                reports once, on release
//
// MakeListView and the item operations of toolkit/toolkit.h (AddItem, SetItem, RemoveItem,
// ClearItems, CountItems, ItemText, FocusItem) live in lists.cpp.
#pragma once
#include <QObject>

class QListWidget;

namespace toolkit {

void SelectRow(QListWidget* list, int row);

class ListClickWatcher : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
};

}  // namespace toolkit
