// toolkit/values.cpp - a control's state, text and back colour read and set, and the pictures
// of picture views.
#include "toolkit/values.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <cmath>

#include "system/text.h"
#include "toolkit/accessibility.h"
#include "toolkit/editor.h"
#include "toolkit/internal.h"
#include "toolkit/lists.h"
#include "toolkit/toolkit_qt.h"

namespace toolkit {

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

namespace {

QColor ColourOf(int value) { return QColor(value & 255, (value >> 8) & 255, (value >> 16) & 255); }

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

QImage ImageOf(const Picture& p) {
  QImage::Format f = p.channels == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
  return QImage(p.pixels.data(), p.width, p.height, p.width * p.channels, f).copy();
}

}  // namespace

}  // namespace toolkit

using namespace toolkit;

// ---- state and text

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
  // A value described for the old text does not hold for the new one.
  r->spokenValue.clear();
  DescribeControl(r);
}

// ---- back colours

int BackColour(int control) {
  ControlRecord* r = Find(control);
  return r ? r->backColour : -1;
}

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
  r->spokenValue.clear();
  DescribeControl(r);
}

// ---- picture views

void ShowPicture(int control, const PictureRef& picture, double pixelRatio) {
  ControlRecord* r = Find(control);
  if (!r || r->kind != PictureView) return;
  auto* v = static_cast<QLabel*>(r->widget.data());
  r->picture = picture;
  // A new picture may come from another file, or from none; whoever shows a file says which.
  if (!r->pictureFile.isEmpty()) {
    r->pictureFile.clear();
    ShowAccessibleName(r);
  }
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
