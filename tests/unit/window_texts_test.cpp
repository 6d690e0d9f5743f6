// The texts of every window: which of the loaded fonts each control gets, and that every
// caption, label, button and option text shows whole within its control's rectangle.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "tests/support/window.h"
#include "toolkit/controls.h"
#include "toolkit/toolkit_qt.h"

namespace {

// The four windows the tests open. Each value indexes the names in NameOf and keys the Fonts
// table. Main stays open throughout, while the tests close each of the others with its OK button
// before opening the next.
enum Opened { Main, SetOrder, Colour, FontType };

// The array is indexed by the enum value, so its order must follow the enum's order, Main to
// FontType. A value outside 0 to 3 would read past its end.
const char* NameOf(Opened w) {
  const char* names[] = {"main window", "Set order", "Set colour", "Font type"};
  return names[w];
}

// Font of each control that shows text; picture views have none.
const std::map<Opened, std::map<int, int>> Fonts = {
    {Main,
     {{HeadingFrame, FixedFont},
      {TextFrame, FixedFont},
      {FormatFrame, FixedFont},
      {BackgroundFrame, FixedFont},
      {ProcessFrame, SystemFont},
      {CaptionsFrame, FixedFont},
      {SaveButton, FixedFont},
      {AbandonButton, FixedFont},
      {SetOrderButton, FixedFont},
      {ProcessButton, FixedFont},
      {HeadingFontButton, SystemFont},
      {TextFontButton, SystemFont},
      {CaptionFontButton, SystemFont},
      {ThumbnailsCheck, SystemFont},
      {RenameCheck, SystemFont},
      {CreditLineCheck, FixedFont},
      {NumberedCaptionsCheck, FixedFont},
      {PageTextEditor, ProportionalFont},
      {CaptionEditor, FixedFont},
      {PictureList, FixedFont},
      {BackgroundList, FixedFont},
      {NoAdjustOption, SystemFont},
      {Reduce480Option, SystemFont},
      {Reduce600Option, SystemFont},
      {Reduce768Option, SystemFont},
      {HorizontalOption, FixedFont},
      {VerticalOption, FixedFont},
      {PageNameField, FixedFont},
      {BackgroundColourField, SystemFont},
      {PageTitleField, ProportionalFont},
      {PageHeadingField, ProportionalFont},
      {RenamePrefixField, FixedFont},
      {HeadingColourField, SystemFont},
      {TextColourField, SystemFont},
      {CaptionColourField, SystemFont},
      {FolderLabel, FixedFont},
      {WebPageLabel, FixedFont},
      {FrameTitleLabel, SystemFont},
      {PageHeadingLabel, SystemFont},
      {AlbumFolderLabel, FixedFont}}},
    {SetOrder,
     {{OrderList, FixedFont},
      {SecondaryLabel1, FixedFont},
      {SecondaryLabel2, FixedFont},
      {OkButton, FixedFont},
      {PasteButton, FixedFont},
      {CutButton, FixedFont}}},
    {Colour,
     {{RedBar, SystemFont},
      {GreenBar, SystemFont},
      {BlueBar, SystemFont},
      {RedValue, SystemFont},
      {GreenValue, SystemFont},
      {BlueValue, SystemFont},
      {SecondaryLabel1, SystemFont},
      {SecondaryLabel2, SystemFont},
      {SecondaryLabel3, SystemFont},
      {OkButton, SystemFont},
      {ColourSample, SystemFont}}},
    {FontType, {{SansSerifOption, FixedFont}, {SerifOption, FixedFont}, {OkButton, FixedFont}}},
};

// These controls have no font entry in the Fonts table, so ControlsOf leaves them out. Otherwise
// the count of found controls would never match the table's size.
const int PictureViews[] = {BackgroundPreview, PicturePreview, CutPreview, SelectedPreview};

class WindowTextsTest : public WindowTest {
 protected:
  // Opens the window through its real opener and returns it; the colour window shows 255 in
  // every value label, the widest value it shows.
  QWidget* Open(Opened which) {
    // Main needs no opener because it is already shown. For Colour, the field is set to FFFFFF
    // before the click so the window opens with 255 in every value label. For FontType, a canned
    // font answer is set before the click, so opening needs no one to answer.
    switch (which) {
      case Main:
        break;
      case SetOrder:
        Click(SetOrderButton);
        break;
      case Colour:
        SetControlText(HeadingColourField, "FFFFFF");
        Click(HeadingColourField);
        break;
      case FontType:
        answers.font = [](const std::string&, int) {
          return FontAnswer{true, "Arial", 10, 400, false};
        };
        Click(TextFontButton);
        break;
    }
    // Pending events are handled here so the window has appeared before it is looked up. EXPECT is
    // used rather than ASSERT because the function returns a value.
    EXPECT_TRUE(Pump());
    // Every window but the main one is found as SecondaryWindow, so only one of them may be open
    // at a time.
    return WindowWidget(which == Main ? MainWindow : SecondaryWindow);
  }

  // Every control of the window but its picture views.
  static std::vector<int> ControlsOf(QWidget* window) {
    std::vector<int> found;
    // Only ids from 0 up to ColourSample are visited. Controls not yet made, or belonging to
    // another window, are skipped by the ControlExists and window() checks.
    for (int c = 0; c <= ColourSample; c++) {
      if (!ControlExists(c) || ControlWidget(c)->window() != window) continue;
      if (std::find(std::begin(PictureViews), std::end(PictureViews), c) == std::end(PictureViews))
        found.push_back(c);
    }
    return found;
  }
};

// The text a control shows in a line of its own, and the width its style leaves for it;
// false for controls without such a text.
bool TextAndRoom(QWidget* w, QString& text, int& room) {
  QStyle* style = w->style();
  // A group box's title has room from the left edge of its label to the box's right edge. For
  // example, a box 200 px wide with its label starting at 8 leaves 192.
  if (auto* box = qobject_cast<QGroupBox*>(w)) {
    QStyleOptionGroupBox o;
    o.initFrom(w);
    o.text = text = box->title();
    o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    o.textAlignment = box->alignment();
    QRect label = style->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, w);
    room = w->width() - label.left();
    return true;
  }
  // For a check box or radio button, the contents rectangle excludes the indicator, so room is
  // only what the text beside it gets.
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    QStyleOptionButton o;
    o.initFrom(w);
    o.text = text = b->text();
    QStyle::SubElement contents = qobject_cast<QCheckBox*>(w)      ? QStyle::SE_CheckBoxContents
                                  : qobject_cast<QRadioButton*>(w) ? QStyle::SE_RadioButtonContents
                                                                   : QStyle::SE_PushButtonContents;
    room = style->subElementRect(contents, &o, w).width();
    return true;
  }
  if (auto* l = qobject_cast<QLabel*>(w)) {
    text = l->text();
    // QLabel indents text in a frame by half an "x" unless told otherwise.
    int indent = l->indent() >= 0      ? l->indent()
                 : l->frameWidth() > 0 ? l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                                       : 0;
    // The margin is taken off both sides, hence twice.
    room = l->contentsRect().width() - 2 * l->margin() - indent;
    return true;
  }
  // Other widgets, such as lists and editors, show no single-line caption to measure.
  return false;
}

TEST_F(WindowTextsTest, EveryControlGetsTheFontOfItsWindowTable) {
  // The three fonts differ, so a control given the wrong one is told apart.
  EXPECT_NE(ToolkitFont(FixedFont), ToolkitFont(ProportionalFont));
  EXPECT_NE(ToolkitFont(FixedFont), ToolkitFont(SystemFont));
  EXPECT_NE(ToolkitFont(ProportionalFont), ToolkitFont(SystemFont));
  EXPECT_TRUE(QFontInfo(ToolkitFont(FixedFont)).fixedPitch());
  EXPECT_FALSE(QFontInfo(ToolkitFont(ProportionalFont)).fixedPitch());
  EXPECT_EQ(ToolkitFont(ProportionalFont).family(), "Arial");
  for (const auto& [which, table] : Fonts) {
    SCOPED_TRACE(NameOf(which));
    QWidget* window = Open(which);
    ASSERT_NE(window, nullptr);
    std::vector<int> controls = ControlsOf(window);
    // The counts match and every found control is in the table. Together these make the window's
    // controls exactly the table's keys.
    ASSERT_EQ(controls.size(), table.size());
    for (int c : controls) {
      SCOPED_TRACE(c);
      ASSERT_TRUE(table.count(c)) << "control " << c << " is not in the window's table";
      EXPECT_EQ(ControlWidget(c)->font(), ToolkitFont(table.at(c)));
    }
    // Main stays open. Each other window is closed so the next Open finds SecondaryWindow free.
    if (which == Main) continue;
    Click(OkButton);
    ASSERT_TRUE(Pump());
  }
}

TEST_F(WindowTextsTest, EveryCaptionShowsWholeWithinItsRectangle) {
  for (Opened which : {Main, SetOrder, Colour, FontType}) {
    QWidget* window = Open(which);
    ASSERT_NE(window, nullptr);
    for (int c : ControlsOf(window)) {
      QWidget* w = ControlWidget(c);
      QString text;
      int room = 0;
      if (!TextAndRoom(w, text, room)) continue;
      SCOPED_TRACE(std::string(NameOf(which)) + ", control " + std::to_string(c) + " \"" +
                   FromQt(text) + "\" in " + FromQt(QFontInfo(w->font()).family()) + " " +
                   std::to_string(QFontInfo(w->font()).pixelSize()) + " px");
      // The whole text is measured as one line, so a caption fails when its single-line width
      // exceeds the room its style leaves.
      EXPECT_LE(QFontMetrics(w->font()).horizontalAdvance(text), room);
    }
    if (which == Main) continue;
    Click(OkButton);
    ASSERT_TRUE(Pump());
  }
}

// A desktop theme (qt6ct, a platform theme) sets fonts of its own, for the whole program and
// for each kind of widget, before the windows are made or while they are open. Every control
// keeps the font of its window table all the same, so no caption grows out of its control.
TEST_F(WindowTextsTest, AThemesFontsChangeNoControlsFont) {
  // The application font before the theme is set. Restore puts it back for the whole program and
  // for each widget kind.
  const QFont original = QApplication::font();
  const char* const kinds[] = {"QWidget",   "QPushButton", "QCheckBox",         "QRadioButton",
                               "QLabel",    "QLineEdit",   "QAbstractItemView", "QListWidget",
                               "QGroupBox", "QSlider",     "QPlainTextEdit"};
  auto setThemeFonts = [&](const QFont& font) {
    QApplication::setFont(font);
    for (const char* kind : kinds) QApplication::setFont(font, kind);
  };
  // The destructor also runs when an ASSERT returns early, so later tests never inherit the theme
  // fonts.
  struct Restore {
    std::function<void()> undo;
    ~Restore() { undo(); }
  } restore{[&] { setThemeFonts(original); }};
  // Both theme fonts differ from the toolkit fonts in family, size, slant or weight. Any of them
  // leaking into a control shows in the checks below.
  QFont serif(QStringLiteral("DejaVu Serif"));
  serif.setPointSize(14);
  serif.setItalic(true);
  QFont sans(QStringLiteral("DejaVu Sans"));
  sans.setPixelSize(17);
  sans.setWeight(QFont::Bold);
  setThemeFonts(serif);
  // Restarting makes the main window after the serif theme is in place. This covers fonts set
  // before the windows are made.
  ASSERT_TRUE(RestartTool());
  for (const auto& [which, table] : Fonts) {
    // Each window is checked twice. First it is opened under the serif theme, then the same open
    // window is checked after the theme switches to sans.
    for (bool changedWhileOpen : {false, true}) {
      SCOPED_TRACE(std::string(NameOf(which)) +
                   (changedWhileOpen ? ", theme changed while open" : ", theme set before"));
      // The theme goes back to serif before opening, because the previous pass left sans in place.
      if (!changedWhileOpen) setThemeFonts(serif);
      // The second pass looks up the window that is still open instead of opening it again.
      QWidget* window = changedWhileOpen
                            ? WindowWidget(which == Main ? MainWindow : SecondaryWindow)
                            : Open(which);
      ASSERT_NE(window, nullptr);
      if (changedWhileOpen) setThemeFonts(sans);
      for (int c : ControlsOf(window)) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(table.count(c));
        QFont expected = ToolkitFont(table.at(c));
        QFontInfo shown(ControlWidget(c)->font());
        // Both the requested QFont and the QFontInfo are compared. The resolved family and pixel
        // size catch a font that compares equal but is drawn otherwise.
        EXPECT_EQ(ControlWidget(c)->font(), expected);
        EXPECT_EQ(shown.family(), QFontInfo(expected).family());
        EXPECT_EQ(shown.pixelSize(), QFontInfo(expected).pixelSize());
        EXPECT_FALSE(shown.italic());
        EXPECT_FALSE(shown.bold());
      }
    }
    if (which == Main) continue;
    Click(OkButton);
    ASSERT_TRUE(Pump());
  }
  // The destructor of Restore has not yet run here. SystemFont still resolving to Arial while the
  // theme fonts are set shows the theme does not redefine it.
  EXPECT_EQ(ToolkitFont(SystemFont).family(), "Arial");
}

}  // namespace
