// toolkit/toolkit.cpp - numbered windows and controls over Qt Widgets, events, choosers.
#include "toolkit/toolkit.h"

#include <QAbstractNativeEventFilter>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include <fontconfig/fontconfig.h>

#include "system/text.h"
#include "toolkit/toolkit_qt.h"

namespace {

enum Kind {
  Frame,
  Button,
  CheckBox,
  Option,
  Label,
  Field,
  Editor,
  ListView,
  PictureView,
  TrackBar
};

struct ControlRecord {
  QPointer<QWidget> widget;
  int window = 0;
  Kind kind = Frame;
  int backColour = -1;
  PictureRef picture;
  Box made{0, 0, 0, 0};  // the box it was made with
  // Text set that is not UTF-8 is shown as Latin-1; while it stands unedited, reading it
  // gives back the bytes that were set, so a file name keeps naming its file.
  std::string foreignBytes;
  QString foreignShown;
};

class ToolWindow;
void HandBackInput(ToolWindow* activated);

// A window posts a close request instead of closing; its controls live on `content`, so
// that disabling the window's input leaves a secondary window parented to it enabled.
class ToolWindow : public QWidget {
 public:
  ToolWindow(int number, QWidget* parent, Qt::WindowFlags flags)
      : QWidget(parent, flags), number(number) {
    content = new QWidget(this);
  }
  const int number;
  QWidget* content;
  QPointer<QWidget> focusBeforeDisable;

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    PostEvent({CloseRequest, -1});
  }
  void resizeEvent(QResizeEvent*) override { content->resize(size()); }
  // Escape that no control took asks to leave the window as it is.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() != Qt::Key_Escape || e->modifiers() != Qt::NoModifier)
      return QWidget::keyPressEvent(e);
    PostEvent({CancelRequest, number});
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::WindowActivate) HandBackInput(this);
    return QWidget::event(e);
  }
};

// Option buttons and check boxes take a click anywhere in their rectangle, not only on the
// indicator and caption.
template <class Button>
class WholeButton : public Button {
 public:
  using Button::Button;

 protected:
  bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

// A single-selection list the user cannot empty: a click, Space or a drag changes the
// selection only to an item, never off the selected one (Qt deselects on Ctrl) nor to none (a
// click or drag into the space below the items).
class SingleSelectionList : public QListWidget {
 public:
  using QListWidget::QListWidget;

 protected:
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

// The file chooser: the file need not exist, but its folder must; else it stays open.
class ChooserDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

 protected:
  void accept() override {
    QStringList files = selectedFiles();
    if (!files.isEmpty() && !QFileInfo(files.first()).dir().exists()) return;
    QFileDialog::accept();
  }
};

// The editor hands its text back as typed. Qt's plain-text view of a document turns a no-break
// space into a blank and the Unicode line and paragraph separators into line ends, and its
// cursor turns a paragraph separator into a new paragraph; so the text is read from the raw
// paragraphs, and a paragraph separator is kept as a line separator marked as standing for one.
class TextEditor : public QPlainTextEdit {
 public:
  static constexpr int ParagraphSeparatorMark = QTextFormat::UserProperty + 1;

  QString Text() const {
    QStringList paragraphs;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
      QString paragraph;
      for (QTextBlock::iterator f = b.begin(); !f.atEnd(); ++f) {
        QString piece = f.fragment().text();
        if (f.fragment().charFormat().hasProperty(ParagraphSeparatorMark))
          piece.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
        paragraph += piece;
      }
      paragraphs << paragraph;
    }
    return paragraphs.join(QLatin1String("\r\n"));
  }

  void SetText(const QString& text) {
    clear();
    InsertAsTyped(text);
    moveCursor(QTextCursor::Start);
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (!e->text().contains(QChar::ParagraphSeparator)) return QPlainTextEdit::keyPressEvent(e);
    InsertAsTyped(e->text());
  }
  void insertFromMimeData(const QMimeData* source) override {
    if (!source->hasText()) return QPlainTextEdit::insertFromMimeData(source);
    InsertAsTyped(source->text());
    ensureCursorVisible();
  }

 private:
  // Line ends ("\n") start new paragraphs; a paragraph separator goes in as a marked line
  // separator, which shows as a line break and reads back as itself.
  void InsertAsTyped(const QString& text) {
    QTextCursor cursor = textCursor();
    QTextCharFormat plain, marked;
    marked.setProperty(ParagraphSeparatorMark, true);
    cursor.beginEditBlock();
    const QStringList pieces = text.split(QChar::ParagraphSeparator);
    for (qsizetype i = 0; i < pieces.size(); i++) {
      if (i > 0) cursor.insertText(QString(QChar::LineSeparator), marked);
      if (!pieces[i].isEmpty()) cursor.insertText(pieces[i], plain);
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
  }
};

// The windows' layout is fixed in pixels, so fonts are sized in pixels too: a screen's dpi
// cannot push a caption out of its control. Both sizes are the largest at which every caption
// of the windows shows whole in the Liberation fonts (Arial's metrics, and Liberation Mono's
// cells of 0.6 em standing in for a missing fixed-pitch face); the window tests measure them.
constexpr int InterfacePixels = 10;
constexpr int FixedSubstitutePixels = 11;

bool takingFocus;  // the toolkit itself is taking a control's focus: no event for that

// Fields report gaining and losing the focus. A read-only field stands for a command instead:
// it reports a mouse press on it, Space, and the focus that Tab or Shift+Tab brings to it, but
// not the focus it keeps, or gets back as its window is activated, nor losing it; so it runs its
// command once per request and never when the user merely comes back to the window.
class FocusWatcher : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* field = qobject_cast<QLineEdit*>(o);
    if (!field) return false;
    int control = o->property("control").toInt();
    bool focusEvent = e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut;
    if (!field->isReadOnly()) {
      if (focusEvent && !takingFocus) PostEvent({ControlEvent, control});
      return false;
    }
    if (e->type() == QEvent::FocusIn && !takingFocus) {
      Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
      if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
          reason == Qt::ShortcutFocusReason) {
        o->setProperty("reachedBackwards", reason == Qt::BacktabFocusReason);
        PostEvent({ControlEvent, control});
      }
    } else if (e->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      o->setProperty("reachedBackwards", false);
      PostEvent({ControlEvent, control});
    } else if (e->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(e);
      if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier &&
          !key->isAutoRepeat()) {
        PostEvent({ControlEvent, control});
        return true;
      }
    }
    return false;
  }
};

// A mouse click on a list item reports once, on release, not also when the press moves the
// selection; moves by keys report as they happen.
class ListClickWatcher : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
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
};

// While a long command runs, key, mouse and wheel input does nothing: a click then neither
// waits to run a command once the run ends nor reaches a control in the middle of it.
class InputSwallower : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::ContextMenu:
        return true;
      default:
        return false;
    }
  }
};

ToolWindow* windows[2];
InputSwallower* inputSwallower;  // set while busy
std::map<int, ControlRecord> controls;
QButtonGroup* optionGroup[2];
std::deque<Event> queue;
QFont interfaceFont;  // of every control not given one of the loaded fonts
QFont fonts[3];
bool fontLoaded[3];
DialogAnswers* answers;
FocusWatcher* focusWatcher;
ListClickWatcher* listClickWatcher;

ControlRecord* Find(int control) {
  auto it = controls.find(control);
  if (it == controls.end() || !it->second.widget) return nullptr;
  return &it->second;
}

template <class W>
W* As(int control) {
  ControlRecord* r = Find(control);
  return r ? qobject_cast<W*>(r->widget.data()) : nullptr;
}

QColor ColourOf(int value) { return QColor(value & 255, (value >> 8) & 255, (value >> 16) & 255); }

// Modal choosers belong to the main window, so they show above it although it stays on top.
QWidget* DialogParent() { return windows[0]; }

// A font with every property set, so that nothing of a desktop theme's fonts (a family, a
// size, italics) fills in what it leaves open.
QFont Complete(QFont font) {
  font.setResolveMask(QFont::AllPropertiesResolved);
  return font;
}

// The window that holds the input while the main window takes none: a modal box or chooser,
// else the secondary window while the main window is disabled.
QWidget* InputHolder() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (windows[0] && !windows[0]->content->isEnabled() && windows[1] && windows[1]->isVisible())
    return windows[1];
  return nullptr;
}

// Under X11 the window system's focus, which Qt's active window does not always follow: Qt
// passes the focus that a window blocked by a modal box gets on to the box by asking the window
// manager, without activating either; a window manager of XWayland takes that for a mere call
// for attention and leaves the blocked window in front with the focus.
WId x11Focus = 0;

// Under X11 the window handle's id counts: the widget keeps an old one once new flags had the
// window made anew.
bool HasTheInput(QWidget* window) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return window->isActiveWindow();
  return window->windowHandle() && window->windowHandle()->winId() == x11Focus;
}

// The holder that has had the input since it was last shown: only from it can the main window
// have taken the input. A holder still coming up, or just shown anew, is left to the window
// system, which gives it the input as it maps it; else the focus the main window gets while
// the holder is unmapped would have it shown anew once more, and again.
QPointer<QWidget> holderWithInput;

void NoteHolderActivated(QWidget* window) {
  if (window && window == InputHolder()) holderWithInput = window;
}

class ActivationWatcher : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::WindowActivate && o->isWidgetType())
      NoteHolderActivated(static_cast<QWidget*>(o));
    return false;
  }
};

// Whether a window system lets a program raise and activate its windows. Neither a Wayland
// compositor nor, for the most part, a window manager of XWayland does: there a window comes
// to the front with the input only as it is shown.
bool WindowsCanBeRaised() {
  return QGuiApplication::platformName() == QLatin1String("xcb") &&
         !qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// A window manager or compositor brings a clicked window to the front and gives it the input,
// also the main window while another window holds the input. The holder takes the front and
// the input back.
void HandBackInput(ToolWindow* activated) {
  if (activated != windows[0]) return;
  QPointer<QWidget> holder = InputHolder();
  if (!holder || holder == activated || holderWithInput != holder) return;
  // Later: the window system has not finished activating the main window yet.
  QTimer::singleShot(0, holder, [holder] {
    if (!holder || !holder->isVisible() || HasTheInput(holder)) return;
    if (!WindowsCanBeRaised()) {
      holderWithInput = nullptr;
      holder->hide();
      holder->show();
    }
    holder->raise();
    holder->activateWindow();
  });
}

// Follows the X11 focus among the X events (their layout is the X protocol's: code 9 for
// FocusIn, detail, sequence number, window, mode), and hands the input back when the main
// window gets the focus while a modal box is open, which Qt does not report.
class X11FocusWatcher : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    struct FocusIn {
      quint8 code, detail;
      quint16 sequence;
      quint32 window;
      quint8 mode;
    };
    const quint8 FocusInCode = 9, NotifyNormal = 0, NotifyPointer = 5;
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const FocusIn*>(message);
    if ((e->code & 0x7f) != FocusInCode || e->mode != NotifyNormal || e->detail == NotifyPointer)
      return false;
    x11Focus = e->window;
    if (QWidget* holder = InputHolder(); holder && HasTheInput(holder)) NoteHolderActivated(holder);
    if (windows[0] && HasTheInput(windows[0]) && QApplication::activeModalWidget())
      HandBackInput(windows[0]);
    return false;
  }
};

// To assistive technology the main window is a frame and the secondary windows are dialogs;
// picture views are pictures, also while they show none. Qt would take a plain widget for a
// filler and an empty label for text.
QAccessibleInterface* AccessibleOf(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  if (auto* window = dynamic_cast<ToolWindow*>(widget))
    return new QAccessibleWidget(window,
                                 window->number == 0 ? QAccessible::Window : QAccessible::Dialog);
  if (widget->property("pictureView").toBool())
    return new QAccessibleWidget(widget, QAccessible::Graphic);
  return nullptr;
}

void DestroyControl(int control) {
  auto it = controls.find(control);
  if (it == controls.end()) return;
  delete it->second.widget.data();
  controls.erase(it);
}

bool IsWindowNumber(int window) { return window == 0 || window == 1; }

// The open window of that number; null for another number or a window that is not open.
ToolWindow* WindowOf(int window) { return IsWindowNumber(window) ? windows[window] : nullptr; }

// A new control of kind W on the window, replacing any control of that number; null when
// the window is not open.
template <class W>
W* Place(int window, int control, Box box, Kind kind) {
  ToolWindow* w = WindowOf(window);
  if (!w) return nullptr;
  DestroyControl(control);
  W* widget = new W;
  widget->setProperty("control", control);
  widget->setProperty("pictureView", kind == PictureView);
  widget->setParent(w->content);
  widget->setGeometry(box.x, box.y, box.w, box.h);
  widget->setFont(interfaceFont);
  widget->show();
  ControlRecord r;
  r.widget = widget;
  r.window = window;
  r.kind = kind;
  r.made = box;
  controls[control] = r;
  return widget;
}

void Post(int control) { PostEvent({ControlEvent, control}); }

QImage ImageOf(const Picture& p) {
  QImage::Format f = p.channels == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
  return QImage(p.pixels.data(), p.width, p.height, p.width * p.channels, f).copy();
}

}  // namespace

QString ToQt(const std::string& text) {
  // Text that is not UTF-8 (pages from elsewhere) is taken as Latin-1 rather than mangled.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (utf8.hasError()) return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  return s;
}

std::string FromQt(const QString& text) { return text.toUtf8().toStdString(); }

QWidget* WindowWidget(int window) { return WindowOf(window); }

QFont ToolkitFont(int font) {
  return font >= 1 && font <= 2 && fontLoaded[font] ? fonts[font] : interfaceFont;
}

QWidget* ControlWidget(int control) {
  ControlRecord* r = Find(control);
  return r ? r->widget.data() : nullptr;
}

// ---- start without a display
//
// Without a display Qt's platform start-up aborts the process after a page of plugin advice.
// A missing display is caught before Qt starts; one that is named but cannot be reached is
// caught by the fatal message of Qt's start-up. Either way the user reads one line on stderr
// and the tool ends with status 1.

namespace {

bool DisplayIsNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

void SayNoWindowCanOpen(const QString& reason) {
  QByteArray line = "quorel: cannot open a window: " + reason.trimmed().toLocal8Bit() + "\n";
  std::fputs(line.constData(), stderr);
}

QtMessageHandler handlerBeforeStart = nullptr;
std::vector<std::pair<QtMsgType, QString>> startMessages;

// Messages of the start are held back: when it fails, the first of them is the reason.
void HoldStartMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtFatalMsg) {
    startMessages.emplace_back(type, text);
    return;
  }
  SayNoWindowCanOpen(startMessages.empty() ? text : startMessages.front().second);
  std::_Exit(1);
}

// The font configuration takes milliseconds to read, and the connection to the display leaves
// the second core idle meanwhile: read there, it is ready when the first text asks for a font.
// Without a thread to spare, the first text reads it.
std::thread ReadFontConfiguration() {
  try {
    return std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    return {};
  }
}

bool StartQt(int& argc, char** argv) {
  if (!DisplayIsNamed()) {
    SayNoWindowCanOpen(QStringLiteral("no display (DISPLAY and WAYLAND_DISPLAY are not set)"));
    return false;
  }
  handlerBeforeStart = qInstallMessageHandler(HoldStartMessages);
  std::thread fonts = ReadFontConfiguration();
  new QApplication(argc, argv);
  if (fonts.joinable()) fonts.join();
  qInstallMessageHandler(handlerBeforeStart);
  for (const auto& [type, text] : std::exchange(startMessages, {}))
    if (handlerBeforeStart) handlerBeforeStart(type, QMessageLogContext(), text);
  return true;
}

}  // namespace

bool StartToolkit(int& argc, char** argv) {
  // The desktop entry's name: a Wayland compositor ties the windows to the menu entry and its
  // icon by it (the app id), and so do X11 desktops that read it.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quorel.Quorel"));
  if (!qApp && !StartQt(argc, argv)) return false;
  QApplication::setQuitOnLastWindowClosed(false);
  QFont interface(QStringLiteral("Arial"));
  interface.setPixelSize(InterfacePixels);
  interface.setWeight(QFont::Normal);
  interfaceFont = Complete(interface);
  QApplication::setFont(interfaceFont);
  // Installed once for the life of the process, like the application they watch.
  static X11FocusWatcher* x11FocusWatcher = nullptr;
  if (!x11FocusWatcher) {
    QAccessible::installFactory(AccessibleOf);
    x11FocusWatcher = new X11FocusWatcher;
    qApp->installNativeEventFilter(x11FocusWatcher);
    auto* activationWatcher = new ActivationWatcher;
    activationWatcher->setParent(qApp);
    qApp->installEventFilter(activationWatcher);
  }
  if (!focusWatcher) focusWatcher = new FocusWatcher;
  if (!listClickWatcher) listClickWatcher = new ListClickWatcher;
  return true;
}

void StopToolkit() {
  CloseWindow(1);
  CloseWindow(0);
  queue.clear();
}

// ---- windows

bool OpenWindow(int window, Box box, const std::string& title, WindowStyle style,
                WindowStacking stacking) {
  if (!IsWindowNumber(window)) return false;
  CloseWindow(window);
  Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  // Set before the window is first shown: changed afterwards, the flag costs a new native
  // window, mapped a second time.
  if (stacking == KeptOnTop) flags |= Qt::WindowStaysOnTopHint;
  QWidget* parent = nullptr;
  if (style == MainStyle) {
    flags |= Qt::Window | Qt::WindowCloseButtonHint;
  } else {
    flags |= Qt::Dialog;
    parent = windows[0];
  }
  ToolWindow* w = new ToolWindow(window, parent, flags);
  w->setWindowTitle(ToQt(title));
  w->resize(box.w, box.h);
  if (style == DialogStyle) {
    w->setFixedSize(box.w, box.h);
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    w->move(screen.center() - QPoint(box.w / 2, box.h / 2));
  } else {
    w->move(box.x, box.y);
  }
  w->content->resize(box.w, box.h);
  windows[window] = w;
  optionGroup[window] = nullptr;
  w->show();
  w->raise();
  w->activateWindow();
  return true;
}

void CloseWindow(int window) {
  if (!WindowOf(window)) return;
  for (auto it = controls.begin(); it != controls.end();) {
    if (it->second.window == window)
      it = controls.erase(it);
    else
      ++it;
  }
  if (window == 0 && windows[1]) CloseWindow(1);
  delete windows[window];
  windows[window] = nullptr;
  optionGroup[window] = nullptr;
  if (window == 1 && windows[0] && windows[0]->content->isEnabled()) {
    windows[0]->raise();
    windows[0]->activateWindow();
  }
}

void EnableWindow(int window, bool enable) {
  ToolWindow* w = WindowOf(window);
  if (!w || w->content->isEnabled() == enable) return;
  if (!enable) {
    // Qt forgets the focus of a disabled window; remember it to give it back on enabling.
    w->focusBeforeDisable = w->focusWidget();
    w->content->setEnabled(false);
    return;
  }
  w->content->setEnabled(true);
  QWidget* back = w->focusBeforeDisable;
  w->focusBeforeDisable = nullptr;
  if (back && back->isEnabled() && back->window() == w) {
    back->setFocus(Qt::ActiveWindowFocusReason);
  } else {
    // With no control to give the focus back to, Qt would hand it to the first control of
    // the chain once the window is active again, and a key press would run that control. The
    // window keeps it itself instead, until the user clicks or tabs.
    w->setFocus(Qt::OtherFocusReason);
  }
}

bool WindowIsOpen(int window) { return WindowWidget(window) != nullptr; }

bool WindowIsEnabled(int window) {
  ToolWindow* w = WindowOf(window);
  return w && w->content->isEnabled();
}

void SetWindowTitle(int window, const std::string& title) {
  if (ToolWindow* w = WindowOf(window)) w->setWindowTitle(ToQt(title));
}

std::string WindowTitle(int window) {
  ToolWindow* w = WindowOf(window);
  return w ? FromQt(w->windowTitle()) : std::string();
}

void ShowBusy(bool busy) {
  if (busy == (inputSwallower != nullptr)) return;
  if (busy) {
    auto swallower = std::make_unique<InputSwallower>();
    qApp->installEventFilter(swallower.get());
    inputSwallower = swallower.release();
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    // Input given during the run goes, unhandled. Running out of memory on the way must not
    // keep the window deaf: the swallower goes whatever happens.
    try {
      QApplication::processEvents();
    } catch (...) {
    }
    delete inputSwallower;
    inputSwallower = nullptr;
    QApplication::restoreOverrideCursor();
  }
  RepaintWindows();
}

bool ShowsBusy() { return inputSwallower != nullptr; }

BusyScope::BusyScope() : title_(WindowTitle(0)) {
  try {
    ShowBusy(true);
  } catch (...) {
    ShowBusy(false);
    throw;
  }
}

// Runs while a command unwinds, perhaps for want of memory: nothing here may throw.
BusyScope::~BusyScope() {
  try {
    SetWindowTitle(0, title_);
  } catch (...) {
  }
  try {
    ShowBusy(false);
  } catch (...) {
  }
}

// Only what changed is painted: the repaints that changes asked for wait among the posted
// events, with the window system's news of the title and cursor. Input waits, or while busy
// is swallowed.
void RepaintWindows() {
  QApplication::processEvents(inputSwallower ? QEventLoop::AllEvents
                                             : QEventLoop::ExcludeUserInputEvents);
}

bool WindowIsExposed(int window) {
  ToolWindow* w = WindowOf(window);
  return w && w->windowHandle() && w->windowHandle()->isExposed();
}

namespace {

// Ends a local event loop once the display shows the window watched. The window counts as
// exposed before the expose event is sent, and paints itself as the event is handled, right
// after this filter: the loop ends with the pass that handled it. What comes after (the
// window's activation, which paints parts of it again) is left to the event loop.
class ExposureWatcher : public QObject {
 public:
  ExposureWatcher(QWindow* window, QEventLoop* loop) : window(window), loop(loop) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Expose && window->isExposed()) loop->quit();
    return false;
  }

 private:
  QWindow* window;
  QEventLoop* loop;
};

}  // namespace

// The display maps a window some round trips after it is shown; waiting for that here lets
// the user see the window before a long piece of work begins, rather than after it. The wait
// ends as the display answers, or after a quarter of a second when it never does. A window
// already shown paints what changed.
void ShowWindowNow(int window) {
  ToolWindow* w = WindowOf(window);
  if (!w) return;
  QWindow* handle = w->windowHandle();
  if (!handle || handle->isExposed()) {
    RepaintWindows();
    return;
  }
  QEventLoop loop;
  ExposureWatcher watcher(handle, &loop);
  handle->installEventFilter(&watcher);
  QTimer::singleShot(250, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  handle->removeEventFilter(&watcher);
}

// ---- making controls

void MakeFrame(int window, int control, Box box, const std::string& caption) {
  auto* f = Place<QGroupBox>(window, control, box, Frame);
  if (!f) return;
  f->setTitle(ToQt(caption));
  f->lower();
}

void MakeButton(int window, int control, Box box, const std::string& caption) {
  auto* b = Place<QPushButton>(window, control, box, Button);
  if (!b) return;
  b->setText(ToQt(caption));
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, [control] { Post(control); });
}

void MakeCheckBox(int window, int control, Box box, const std::string& caption) {
  auto* c = Place<WholeButton<QCheckBox>>(window, control, box, CheckBox);
  if (!c) return;
  c->setText(ToQt(caption));
  QObject::connect(c, &QCheckBox::clicked, [control] { Post(control); });
}

void MakeOption(int window, int control, Box box, const std::string& caption, bool startsGroup) {
  auto* o = Place<WholeButton<QRadioButton>>(window, control, box, Option);
  if (!o) return;
  o->setText(ToQt(caption));
  if (startsGroup || !optionGroup[window]) optionGroup[window] = new QButtonGroup(o->parent());
  optionGroup[window]->addButton(o);
  QObject::connect(o, &QRadioButton::clicked, [control] { Post(control); });
}

void MakeLabel(int window, int control, Box box, const std::string& text, bool sunken) {
  auto* l = Place<QLabel>(window, control, box, Label);
  if (!l) return;
  l->setText(ToQt(text));
  if (sunken) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void MakeField(int window, int control, Box box, const std::string& text, bool readOnly) {
  auto* f = Place<QLineEdit>(window, control, box, Field);
  if (!f) return;
  f->setText(ToQt(text));
  f->setReadOnly(readOnly);
  f->setCursorPosition(0);
  f->installEventFilter(focusWatcher);
  QObject::connect(f, &QLineEdit::textEdited, [control] { Post(control); });
  // A field holds one line, as a browser's does: a pasted line break becomes a blank.
  QObject::connect(f, &QLineEdit::textChanged, [f](const QString& text) {
    std::string typed = FromQt(text);
    std::string line = OneLine(typed);
    if (line == typed) return;
    int cursor = f->cursorPosition() - int(text.size() - ToQt(line).size());
    f->setText(ToQt(line));
    f->setCursorPosition(cursor);
  });
}

void MakeEditor(int window, int control, Box box, const std::string& text) {
  auto* e = Place<TextEditor>(window, control, box, Editor);
  if (!e) return;
  e->setLineWrapMode(QPlainTextEdit::NoWrap);
  e->setTabChangesFocus(true);
  SetControlText(control, text);
}

void MakeListView(int window, int control, Box box) {
  auto* l = Place<SingleSelectionList>(window, control, box, ListView);
  if (!l) return;
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  l->setItemDelegate(new EntryDelegate(l));
  l->viewport()->installEventFilter(listClickWatcher);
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

Box ControlBox(int control) {
  ControlRecord* r = Find(control);
  if (!r) return {0, 0, 0, 0};
  // A picture view grows by its frame around the picture it shows; its box stays the one
  // pictures are made for.
  if (r->kind == PictureView) return r->made;
  QRect g = r->widget->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

void MakePictureView(int window, int control, Box box) {
  auto* v = Place<QLabel>(window, control, box, PictureView);
  if (!v) return;
  v->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  v->setLineWidth(2);
  v->setAlignment(Qt::AlignCenter);
}

void MakeTrackBar(int window, int control, Box box, int minimum, int maximum) {
  auto* t = Place<QSlider>(window, control, box, TrackBar);
  if (!t) return;
  t->setOrientation(Qt::Horizontal);
  t->setRange(minimum, maximum);
  t->setTracking(true);
  QObject::connect(t, &QSlider::valueChanged, [control] { Post(control); });
}

// ---- fonts and enabling

void LoadFont(int font, const std::string& face, int points) {
  if (font < 1 || font > 2) return;
  QFont f(ToQt(face));
  f.setPixelSize((points * 96 + 36) / 72);  // points as on the 96-dpi screen of the layout
  const QStringList families = QFontDatabase::families();
  if (!families.contains(ToQt(face), Qt::CaseInsensitive) && font == 1) {
    // No such face here: a fixed-pitch face keeps captions in columns. Liberation Mono, which
    // the package brings along, rather than a theme's fixed font, whose cells may be wider.
    f = QFont(QStringLiteral("Liberation Mono"));
    if (!families.contains(f.family(), Qt::CaseInsensitive)) f = QFont(QStringLiteral("monospace"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(FixedSubstitutePixels);
  }
  f.setWeight(QFont::Normal);
  f.setItalic(false);
  fonts[font] = Complete(f);
  fontLoaded[font] = true;
}

void SetControlFont(int control, int font) {
  ControlRecord* r = Find(control);
  if (!r || font < 1 || font > 2 || !fontLoaded[font]) return;
  r->widget->setFont(fonts[font]);
}

void EnableControl(int control, bool enable) {
  ControlRecord* r = Find(control);
  if (!r) return;
  // Qt would pass the focus on to the next control, which may post an event of its own.
  if (!enable && r->widget->hasFocus()) {
    takingFocus = true;
    r->widget->clearFocus();
    takingFocus = false;
  }
  r->widget->setEnabled(enable);
}

bool ControlIsEnabled(int control) {
  ControlRecord* r = Find(control);
  return r && r->widget->isEnabled();
}

bool ControlExists(int control) { return Find(control) != nullptr; }

// ---- state and text; nothing set here posts an event

int ControlState(int control) {
  ControlRecord* r = Find(control);
  if (!r) return 0;
  switch (r->kind) {
    case CheckBox:
    case Option:
      return static_cast<QAbstractButton*>(r->widget.data())->isChecked() ? 1 : 0;
    case ListView: {
      auto* l = static_cast<QListWidget*>(r->widget.data());
      QList<QListWidgetItem*> sel = l->selectedItems();
      return sel.isEmpty() ? -1 : l->row(sel.first());
    }
    case TrackBar:
      return static_cast<QSlider*>(r->widget.data())->value();
    default:
      return 0;
  }
}

namespace {

void SelectRow(QListWidget* l, int row) {
  if (row < 0 || row >= l->count()) {
    l->clearSelection();
    l->setCurrentRow(-1);
  } else {
    l->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  }
}
}  // namespace

void SetControlState(int control, int state) {
  ControlRecord* r = Find(control);
  if (!r) return;
  QSignalBlocker quiet(r->widget.data());
  switch (r->kind) {
    case CheckBox:
      static_cast<QCheckBox*>(r->widget.data())->setChecked(state != 0);
      break;
    case Option: {
      auto* o = static_cast<QRadioButton*>(r->widget.data());
      QButtonGroup* g = o->group();
      // An exclusive group refuses to clear its checked button.
      if (g && state == 0) g->setExclusive(false);
      o->setChecked(state != 0);
      if (g) g->setExclusive(true);
      break;
    }
    case ListView:
      SelectRow(static_cast<QListWidget*>(r->widget.data()), state);
      break;
    case TrackBar:
      static_cast<QSlider*>(r->widget.data())->setValue(state);
      break;
    default:
      break;
  }
}

namespace {

QString ShownText(const ControlRecord* r) {
  QWidget* w = r->widget.data();
  switch (r->kind) {
    case Frame:
      return static_cast<QGroupBox*>(w)->title();
    case Button:
    case CheckBox:
    case Option:
      return static_cast<QAbstractButton*>(w)->text();
    case Label:
      return static_cast<QLabel*>(w)->text();
    case Field:
      return static_cast<QLineEdit*>(w)->text();
    case Editor:
      return static_cast<TextEditor*>(w)->Text();
    default:
      return QString();
  }
}

// A button or label named apart from its caption shows a value in it (a font, a folder): the
// caption becomes its description, which a screen reader speaks after the name.
void DescribeShownValue(ControlRecord* r) {
  if (r->widget->accessibleName().isEmpty() || (r->kind != Button && r->kind != Label) ||
      r->backColour >= 0)
    return;
  r->widget->setAccessibleDescription(ShownText(r));
}
}  // namespace

std::string ControlText(int control) {
  ControlRecord* r = Find(control);
  if (!r) return "";
  if (r->kind == ListView) return ItemText(control, ControlState(control));
  QString shown = ShownText(r);
  if (!r->foreignBytes.empty() && shown == r->foreignShown) return r->foreignBytes;
  return FromQt(shown);
}

void SetControlText(int control, const std::string& text) {
  ControlRecord* r = Find(control);
  if (!r) return;
  if (r->kind == Field) {
    std::string line = OneLine(text);
    if (line != text) return SetControlText(control, line);
  }
  QWidget* w = r->widget.data();
  QSignalBlocker quiet(w);
  switch (r->kind) {
    case Frame:
      static_cast<QGroupBox*>(w)->setTitle(ToQt(text));
      break;
    case Button:
    case CheckBox:
    case Option:
      static_cast<QAbstractButton*>(w)->setText(ToQt(text));
      break;
    case Label:
      static_cast<QLabel*>(w)->setText(ToQt(text));
      break;
    case Field:
      static_cast<QLineEdit*>(w)->setText(ToQt(text));
      static_cast<QLineEdit*>(w)->setCursorPosition(0);
      break;
    case Editor: {
      QString t = ToQt(text);
      t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
      t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
      static_cast<TextEditor*>(w)->SetText(t);
      break;
    }
    case ListView: {
      int row = -1;
      for (int i = 0, n = CountItems(control); i < n && row < 0; i++)
        if (SameIgnoringCase(ItemText(control, i), text)) row = i;
      SelectRow(static_cast<QListWidget*>(w), row);
      break;
    }
    default:
      break;
  }
  r->foreignBytes = IsUtf8(text) ? std::string() : text;
  r->foreignShown = r->foreignBytes.empty() ? QString() : ShownText(r);
  DescribeShownValue(r);
}

int BackColour(int control) {
  ControlRecord* r = Find(control);
  return r ? r->backColour : -1;
}

namespace {
// Black or white, whichever contrasts more with the colour: the contrast ratios of relative
// luminance L are (L + 0.05) / 0.05 for black and 1.05 / (L + 0.05) for white.
QColor ContrastingText(const QColor& back) {
  auto linear = [](int channel) {
    double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  double l =
      0.2126 * linear(back.red()) + 0.7152 * linear(back.green()) + 0.0722 * linear(back.blue());
  return (l + 0.05) * (l + 0.05) >= 0.05 * 1.05 ? QColor(Qt::black) : QColor(Qt::white);
}
}  // namespace

void SetBackColour(int control, int colourValue) {
  ControlRecord* r = Find(control);
  if (!r) return;
  r->backColour = colourValue;
  QColor back = ColourOf(colourValue);
  // Every colour group, the disabled one too: the main window is disabled while the colour
  // window is open. The text takes no colour of the theme, which may match the back colour.
  QPalette p = r->widget->palette();
  p.setColor(QPalette::Base, back);
  p.setColor(QPalette::Window, back);
  QColor text = ContrastingText(back);
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    p.setColor(role, text);
  r->widget->setPalette(p);
  r->widget->setAutoFillBackground(true);
  r->widget->setAccessibleDescription(QStringLiteral("red %1, green %2, blue %3")
                                          .arg(back.red())
                                          .arg(back.green())
                                          .arg(back.blue()));
}

// ---- names for assistive technology, and the focus passed on

void NameControl(int control, const std::string& name) {
  ControlRecord* r = Find(control);
  if (!r) return;
  r->widget->setAccessibleName(ToQt(name));
  DescribeShownValue(r);
}

void TieLabel(int label, int control) {
  auto* l = As<QLabel>(label);
  if (l) l->setBuddy(ControlWidget(control));
}

void PassFocusOn(int control) {
  ControlRecord* r = Find(control);
  if (!r) return;
  QWidget* w = r->widget;
  bool backwards = w->property("reachedBackwards").toBool();
  // From the control, Tab or Shift+Tab picks the neighbour by the rules of the focus chain
  // (one stop per option group, only enabled and visible controls). Where the window is not
  // active yet, the neighbour gets the focus as the window is activated.
  takingFocus = true;
  w->setFocus(Qt::OtherFocusReason);
  QKeyEvent key(QEvent::KeyPress, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                backwards ? Qt::ShiftModifier : Qt::NoModifier);
  QApplication::sendEvent(w, &key);
  takingFocus = false;
  // Walking on from there keeps the direction.
  if (QWidget* next = w->window()->focusWidget()) next->setProperty("reachedBackwards", backwards);
}

// ---- list views

namespace {

// An item holds its text and fields as given, bytes whatever their encoding, beside the text
// shown. Kept as members rather than as item data, a list of a thousand items is filled with a
// few allocations an item.
class HeldItem : public QListWidgetItem {
 public:
  void Fill(const std::string& text, const std::vector<std::string>& fields) {
    text_ = text;
    fields_ = fields;
    setText(ToQt(text));
  }
  const std::string& Text() const { return text_; }
  const std::vector<std::string>& Fields() const { return fields_; }

 private:
  std::string text_;
  std::vector<std::string> fields_;
};

HeldItem* HeldItemAt(int control, int index) {
  auto* l = As<QListWidget>(control);
  if (!l || index < 0 || index >= l->count()) return nullptr;
  return dynamic_cast<HeldItem*>(l->item(index));
}

}  // namespace

void AddItem(int control, int index, const std::string& text,
             const std::vector<std::string>& fields) {
  auto* l = As<QListWidget>(control);
  if (!l) return;
  QSignalBlocker quiet(l);
  if (index < 0 || index > l->count()) index = l->count();
  auto* item = new HeldItem;
  item->Fill(text, fields);
  l->insertItem(index, item);
}

void SetItem(int control, int index, const std::string& text,
             const std::vector<std::string>& fields) {
  HeldItem* item = HeldItemAt(control, index);
  if (!item) return;
  QSignalBlocker quiet(item->listWidget());
  item->Fill(text, fields);
}

std::vector<std::string> ItemFields(int control, int index) {
  HeldItem* item = HeldItemAt(control, index);
  return item ? item->Fields() : std::vector<std::string>{};
}

void RemoveItem(int control, int index) {
  auto* l = As<QListWidget>(control);
  if (!l || index < 0 || index >= l->count()) return;
  QSignalBlocker quiet(l);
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

// ---- picture views

void ShowPicture(int control, const PictureRef& picture, double pixelRatio) {
  ControlRecord* r = Find(control);
  if (!r || r->kind != PictureView) return;
  auto* v = static_cast<QLabel*>(r->widget.data());
  r->picture = picture;
  if (!picture || picture->width <= 0 || picture->height <= 0) {
    v->clear();
  } else {
    if (!(pixelRatio >= 1)) pixelRatio = 1;
    QPixmap pixmap = QPixmap::fromImage(ImageOf(*picture));
    // Made for a high-density screen, the pixels are drawn one to one, not stretched.
    pixmap.setDevicePixelRatio(pixelRatio);
    v->setPixmap(pixmap);
    v->resize(int(std::ceil(picture->width / pixelRatio)) + 4,
              int(std::ceil(picture->height / pixelRatio)) + 4);
  }
  v->repaint();  // a long Process run shows every picture as it is written
}

double ControlPixelRatio(int control) {
  ControlRecord* r = Find(control);
  return r && r->widget ? r->widget->devicePixelRatioF() : 1;
}

PictureRef ShownPicture(int control) {
  ControlRecord* r = Find(control);
  return r ? r->picture : nullptr;
}

// ---- events

void PostEvent(Event event) {
  if (!queue.empty() && queue.back() == event) return;
  queue.push_back(event);
}

bool PollEvent(Event& event) {
  QApplication::processEvents();
  if (queue.empty()) return false;
  event = queue.front();
  queue.pop_front();
  return true;
}

Event WaitEvent() {
  while (queue.empty()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  Event e = queue.front();
  queue.pop_front();
  return e;
}

// ---- modal choosers

void AnswerDialogsWith(DialogAnswers* a) { answers = a; }

namespace {
// A modal box in the middle of a long command takes the user's input with the usual cursor,
// and the command goes on busy once it closes.
class BusyPause {
 public:
  BusyPause() : busy_(ShowsBusy()) { ShowBusy(false); }
  ~BusyPause() { ShowBusy(busy_); }
  BusyPause(const BusyPause&) = delete;
  BusyPause& operator=(const BusyPause&) = delete;

 private:
  bool busy_;
};

// Runs a modal box or chooser until it is done, as exec() would, in an event loop that
// hiding the dialog does not end: it is shown anew when the main window is clicked meanwhile.
int RunModal(QDialog& dialog) {
  dialog.setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::exit);
  dialog.show();
  return loop.exec(QEventLoop::DialogExec);
}
}  // namespace

void ShowMessage(const std::string& text) {
  BusyPause pause;
  if (answers) {
    answers->messages.push_back(text);
    return;
  }
  // Qt on X11 titles a window without a title after the program; one blank shows as none.
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral(" "), ToQt(text), QMessageBox::Ok,
                  DialogParent());
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  RunModal(box);
}

std::string ChooseFile(const std::string& title, const std::string& startFolder,
                       const std::vector<FileFilter>& filters) {
  BusyPause pause;
  if (answers) return answers->file ? answers->file(title) : "";
  QStringList nameFilters;
  for (const FileFilter& f : filters) {
    QStringList globs = ToQt(f.patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    nameFilters << ToQt(f.label) + QLatin1String(" (") + globs.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
  }
  ChooserDialog dialog(DialogParent(), ToQt(title), ToQt(startFolder));
  dialog.setNameFilters(nameFilters);
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);  // the label alone, as given
  if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "";
  return FromQt(dialog.selectedFiles().first());
}

namespace {

FontChoice ChoiceOf(const FontAnswer& a) {
  FontChoice choice;
  if (!a.chosen) return choice;
  choice.chosen = true;
  choice.face = a.face;
  // Whole points, the tenths dropped: 10.5 points is 10.
  choice.points = static_cast<int>(a.points * 10 + 1e-6) / 10;
  if (a.weight == 700) choice.styleBits |= 256;
  if (a.italic) choice.styleBits |= 512;
  return choice;
}

// Qt's chooser always shows the size of the font it starts at; asked for none, its size line
// and list of sizes start empty instead.
void ShowNoFontSize(QFontDialog& dialog) {
  for (QLineEdit* line : dialog.findChildren<QLineEdit*>()) {
    if (!line->validator()) continue;  // the size line is the one that takes typing
    for (QListView* list : dialog.findChildren<QListView*>())
      if (list->currentIndex().data().toString() == line->text()) list->selectionModel()->clear();
    QSignalBlocker quiet(line);
    line->clear();
  }
}

}  // namespace

FontChoice ChooseFont(const std::string& face, int points) {
  BusyPause pause;
  if (answers) return ChoiceOf(answers->font ? answers->font(face, points) : FontAnswer{});
  // A face the system only knows by a substitute ("Arial" as Liberation Sans) starts the
  // chooser at that substitute, and comes back under its own name if it is kept.
  QString asked = ToQt(face);
  QString shown = asked;
  if (!QFontDatabase::families().contains(asked, Qt::CaseInsensitive))
    shown = QFontInfo(QFont(asked)).family();
  QFont start;
  start.setFamily(shown);
  if (points > 0) start.setPointSize(points);
  start.setWeight(QFont::Normal);
  start.setItalic(false);
  QFontDialog dialog(start, DialogParent());
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  dialog.setOption(QFontDialog::DontUseNativeDialog, true);
  if (points <= 0) ShowNoFontSize(dialog);
  // No effects: the tool has no use for strikeout or underline. Their place stays, as the
  // sample shares their rows and would shrink to nothing.
  for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
    if (box->findChildren<QCheckBox*>().isEmpty()) continue;
    QSizePolicy keepPlace = box->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    box->setSizePolicy(keepPlace);
    box->hide();
  }
  FontAnswer answer;
  if (RunModal(dialog) == QDialog::Accepted) {
    QFont f = dialog.selectedFont();
    QString family = f.family() == shown ? asked : f.family();
    answer = {true, FromQt(family), f.pointSizeF(), f.weight(), f.italic()};
  }
  return ChoiceOf(answer);
}

std::string PicturesFolder() {
  QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  QString folder = !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return FromQt(folder);
}
