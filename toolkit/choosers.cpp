// toolkit/choosers.cpp - the modal choosers: the message box, the file chooser and the font
// chooser, each run in an event loop of its own, and the answers tests give instead.
#include <QCheckBox>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdlib>

#include "toolkit/internal.h"
#include "toolkit/toolkit_qt.h"
#include "toolkit/windows.h"

namespace toolkit {

namespace {

// Modal choosers belong to the main window, so they show above it although it stays on top.
QWidget* DialogParent() { return Kit().windows[0]; }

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

// Qt's chooser names its lines and lists for the eye only. Its labels name the font and style
// lists, which stand behind read-only lines (the lines' focus proxies), and the size line,
// which has a list of its own; the sample line stands in a titled frame. Each is named so.
void NameFontChooserParts(QFontDialog& dialog) {
  auto plain = [](QString text) { return text.remove(QLatin1Char('&')); };
  QString sizeName;
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    QWidget* buddy = label->buddy();
    if (!buddy) continue;
    buddy->setAccessibleName(plain(label->text()));
    if (qobject_cast<QLineEdit*>(buddy)) sizeName = buddy->accessibleName();
  }
  for (QLineEdit* line : dialog.findChildren<QLineEdit*>()) {
    if (QWidget* list = line->focusProxy())
      line->setAccessibleName(list->accessibleName());
    else if (auto* frame = qobject_cast<QGroupBox*>(line->parentWidget()))
      line->setAccessibleName(plain(frame->title()));
  }
  for (QListView* list : dialog.findChildren<QListView*>())
    if (list->accessibleName().isEmpty()) list->setAccessibleName(sizeName);
}

// Qt's chooser keeps the style of the same name when another family is chosen, else takes the
// family's first style, which may be italic or bold: a family without a "Regular" style (it
// has "Book") would turn a regular font italic. The style nearest to the one the user chose
// last is taken instead: upright stays upright, the weight as near as the family has it.
class NearestStyleKeeper : public QObject {
 public:
  NearestStyleKeeper(QListView* families, QListView* styles, const QFont& start)
      : QObject(families),
        families_(families),
        styles_(styles),
        weight_(start.weight()),
        italic_(start.italic()),
        family_(Current(families)) {
    // After Qt's own handlers, which were connected as the chooser was made.
    connect(families->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &NearestStyleKeeper::FamilyChanged);
    connect(styles->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &NearestStyleKeeper::StyleChanged);
  }

 private:
  static QString Current(QListView* list) { return list->currentIndex().data().toString(); }

  // Chosen by the user: the style to keep near to.
  void StyleChanged() {
    if (adjusting_ || Current(families_) != family_) return;
    weight_ = QFontDatabase::weight(family_, Current(styles_));
    italic_ = QFontDatabase::italic(family_, Current(styles_));
  }

  void FamilyChanged() {
    family_ = Current(families_);
    QAbstractItemModel* model = styles_->model();
    int best = -1, bestDistance = 0;
    for (int row = 0; row < model->rowCount(); row++) {
      QString style = model->index(row, 0).data().toString();
      int distance = std::abs(QFontDatabase::weight(family_, style) - weight_) +
                     (QFontDatabase::italic(family_, style) != italic_ ? 10000 : 0);
      if (best < 0 || distance < bestDistance) best = row, bestDistance = distance;
    }
    if (best < 0 || best == styles_->currentIndex().row()) return;
    adjusting_ = true;
    styles_->setCurrentIndex(model->index(best, 0));
    adjusting_ = false;
  }

  QListView* families_;
  QListView* styles_;
  int weight_;
  bool italic_;
  QString family_;
  bool adjusting_ = false;
};

void KeepNearestStyle(QFontDialog& dialog, const QFont& start) {
  QList<QListView*> lists;  // the family list, then the style list
  for (QLineEdit* line : dialog.findChildren<QLineEdit*>())
    if (auto* list = qobject_cast<QListView*>(line->focusProxy())) lists << list;
  if (lists.size() == 2) new NearestStyleKeeper(lists[0], lists[1], start);
}

}  // namespace

}  // namespace toolkit

using namespace toolkit;

void AnswerDialogsWith(DialogAnswers* a) { Kit().answers = a; }

void ShowMessage(const std::string& text) {
  BusyPause pause;
  if (DialogAnswers* answers = Kit().answers) {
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
  if (DialogAnswers* answers = Kit().answers) return answers->file ? answers->file(title) : "";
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

FontChoice ChooseFont(const std::string& face, int points) {
  BusyPause pause;
  if (DialogAnswers* answers = Kit().answers)
    return ChoiceOf(answers->font ? answers->font(face, points) : FontAnswer{});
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
  NameFontChooserParts(dialog);
  KeepNearestStyle(dialog, start);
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
