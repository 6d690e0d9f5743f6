// toolkit/fonts.cpp - the interface font and the two loaded fonts, sized in pixels.
#include "toolkit/fonts.h"

#include <QApplication>
#include <QFontDatabase>

#include "toolkit/internal.h"
#include "toolkit/toolkit_qt.h"

namespace toolkit {

namespace {

// The windows' layout is fixed in pixels, so fonts are sized in pixels too: a screen's dpi
// cannot push a caption out of its control. Both sizes are the largest at which every caption
// of the windows shows whole in the Liberation fonts (Arial's metrics, and Liberation Mono's
// cells of 0.6 em standing in for a missing fixed-pitch face); the window tests measure them.
constexpr int InterfacePixels = 10;
constexpr int FixedSubstitutePixels = 11;

// A font with every property set, so that nothing of a desktop theme's fonts (a family, a
// size, italics) fills in what it leaves open.
QFont Complete(QFont font) {
  font.setResolveMask(QFont::AllPropertiesResolved);
  return font;
}

}  // namespace

void UseInterfaceFont() {
  QFont interface(QStringLiteral("Arial"));
  interface.setPixelSize(InterfacePixels);
  interface.setWeight(QFont::Normal);
  Kit().interfaceFont = Complete(interface);
  QApplication::setFont(Kit().interfaceFont);
}

}  // namespace toolkit

using namespace toolkit;

QFont ToolkitFont(int font) {
  return font >= 1 && font <= 2 && Kit().fontLoaded[font] ? Kit().fonts[font] : Kit().interfaceFont;
}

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
  Kit().fonts[font] = Complete(f);
  Kit().fontLoaded[font] = true;
}

void SetControlFont(int control, int font) {
  ControlRecord* r = Find(control);
  if (!r || font < 1 || font > 2 || !Kit().fontLoaded[font]) return;
  r->widget->setFont(Kit().fonts[font]);
}
