// toolkit/lists.cpp - the single-selection list, the item delegate that measures a list of a
// thousand entries quickly, the items that keep their bytes, and the item operations.
#include "toolkit/lists.h"

#include <QEvent>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <map>

#include "toolkit/events.h"
#include "toolkit/frames.h"
#include "toolkit/making.h"
#include "toolkit/toolkit_qt.h"

namespace toolkit {

namespace {

// A single-selection list the user cannot empty: a click, Space or a drag changes the
// selection only to an item, never off the selected one (Qt deselects on Ctrl) nor to none (a
// click or drag into the space below the items). With the focus it draws a focus frame.
class SingleSelectionList : public QListWidget {
 public:
  using QListWidget::QListWidget;

 protected:
  bool event(QEvent* e) override {
    bool handled = QListWidget::event(e);
    if (e->type() == QEvent::Paint) PaintFocusFrame(this);
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) update();
    return handled;
  }

  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override {
    QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    if (command == QItemSelectionModel::NoUpdate || !index.isValid())
      return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect;
  }
};

// Laying out a list of a thousand entries measures a thousand texts, and shaping them takes
// most of that time. The tool's items show their text alone, and in a fixed-pitch font every
// text of printable ASCII characters of one length has one size: each length is measured once.
class EntryDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QString text = index.data(Qt::DisplayRole).toString();
    if (!KeepsSizesFor(option) || !IsPrintableAscii(text))
      return QStyledItemDelegate::sizeHint(option, index);
    auto [kept, added] = sizes.try_emplace(text.size());
    if (added) kept->second = QStyledItemDelegate::sizeHint(option, index);
    return kept->second;
  }

 private:
  static bool IsPrintableAscii(const QString& text) {
    for (QChar c : text)
      if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
    return true;
  }

  // Whether sizes are kept for items laid out so: only in a fixed-pitch font. Sizes are kept
  // for one font and one way of laying items out; another forgets them.
  bool KeepsSizesFor(const QStyleOptionViewItem& option) const {
    if (option.font != sizesFont || option.features != sizesFeatures ||
        option.decorationSize != sizesDecoration) {
      sizesFont = option.font;
      sizesFeatures = option.features;
      sizesDecoration = option.decorationSize;
      sizes.clear();
      fixedPitch = QFontInfo(option.font).fixedPitch();
    }
    return fixedPitch;
  }

  mutable QFont sizesFont;
  mutable QStyleOptionViewItem::ViewItemFeatures sizesFeatures;
  mutable QSize sizesDecoration;
  mutable bool fixedPitch = false;
  mutable std::map<qsizetype, QSize> sizes;
};

// An item holds its text as given, bytes whatever their encoding, beside the text shown. Kept
// as a member rather than as item data, a list of a thousand items is filled with a few
// allocations an item. Its tip, when it has one, is its tooltip and what a screen reader reads
// for it, in place of the text cut at the list's edge.
class HeldItem : public QListWidgetItem {
 public:
  void Fill(const std::string& text) {
    text_ = text;
    tip_.clear();
    setText(ToQt(text));
  }
  void SetTip(const QString& tip) { tip_ = tip; }
  const std::string& Text() const { return text_; }

  QVariant data(int role) const override {
    if ((role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) && !tip_.isEmpty()) return tip_;
    return QListWidgetItem::data(role);
  }

 private:
  std::string text_;
  QString tip_;
};

HeldItem* HeldItemAt(int control, int index) {
  auto* l = As<QListWidget>(control);
  if (!l || index < 0 || index >= l->count()) return nullptr;
  return dynamic_cast<HeldItem*>(l->item(index));
}

}  // namespace

void SelectRow(QListWidget* l, int row) {
  if (row < 0 || row >= l->count()) {
    l->clearSelection();
    l->setCurrentRow(-1);
  } else {
    l->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  }
}

// A mouse click on a list item reports once, on release, not also when the press moves the
// selection; moves by keys report as they happen.
bool ListClickWatcher::eventFilter(QObject* o, QEvent* e) {
  auto* list = qobject_cast<QListWidget*>(o->parent());
  if (!list || (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease))
    return false;
  if (e->type() == QEvent::MouseButtonPress) {
    list->setProperty("pressing", true);
    list->setProperty("rowAtPress", list->currentRow());
  } else {
    list->setProperty("pressing", false);
    if (list->currentRow() != list->property("rowAtPress").toInt())
      PostEvent({ControlEvent, list->property("control").toInt()});
  }
  return false;
}

}  // namespace toolkit

using namespace toolkit;

void MakeListView(int window, int control, Box box) {
  auto* l = Place<SingleSelectionList>(window, control, box, ListView);
  if (!l) return;
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  l->setItemDelegate(new EntryDelegate(l));
  l->viewport()->installEventFilter(Kit().listClickWatcher);
  KeepFrameWhole(l);
  // Keys can move the current row, or select it where it stands (Space on the row that Tab
  // made current): either way the list reports.
  auto report = [l, control] {
    if (!l->property("pressing").toBool()) Post(control);
  };
  QObject::connect(l, &QListWidget::currentRowChanged, report);
  QObject::connect(l, &QListWidget::itemSelectionChanged, report);
  QObject::connect(l, &QListWidget::clicked, [control] { Post(control); });
  QObject::connect(l, &QListWidget::doubleClicked, [control] { Post(control); });
}

void FocusItem(int control, int row) {
  auto* l = As<QListWidget>(control);
  if (!l) return;
  QSignalBlocker quiet(l);
  // Qt tells assistive technology of the row that becomes current, and what it tells after the
  // list has the focus is heard as the focus within the list. A row made current while the
  // list had the focus (as a removal moves it on) has been told.
  bool told = l->hasFocus() && l->currentRow() == row;
  Kit().takingFocus = true;
  // Given the focus by any other means than a click, a list without a current row makes its
  // first row current, and tells so.
  l->setFocus(Qt::MouseFocusReason);
  Kit().takingFocus = false;
  if (!told) l->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  SelectRow(l, row);
  if (row >= 0 && row < l->count()) l->scrollTo(l->model()->index(row, 0));
}

void AddItem(int control, int index, const std::string& text) {
  auto* l = As<QListWidget>(control);
  if (!l) return;
  QSignalBlocker quiet(l);
  if (index < 0 || index > l->count()) index = l->count();
  auto* item = new HeldItem;
  item->Fill(text);
  l->insertItem(index, item);
}

void SetItem(int control, int index, const std::string& text) {
  HeldItem* item = HeldItemAt(control, index);
  if (!item) return;
  QSignalBlocker quiet(item->listWidget());
  item->Fill(text);
}

void SetItemTip(int control, int index, const std::string& tip) {
  HeldItem* item = HeldItemAt(control, index);
  if (item) item->SetTip(ToQt(tip));
}

void RemoveItem(int control, int index) {
  auto* l = As<QListWidget>(control);
  if (!l || index < 0 || index >= l->count()) return;
  QSignalBlocker quiet(l);
  // Qt would make the next row current and selected, and tell assistive technology so: the
  // selection goes with the item instead.
  if (index == l->currentRow())
    l->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  delete l->takeItem(index);
}

void ClearItems(int control) {
  auto* l = As<QListWidget>(control);
  if (!l) return;
  QSignalBlocker quiet(l);
  l->clear();
}

int CountItems(int control) {
  auto* l = As<QListWidget>(control);
  return l ? l->count() : 0;
}

std::string ItemText(int control, int index) {
  HeldItem* item = HeldItemAt(control, index);
  return item ? item->Text() : "";
}
