// ui/fontwindow.cpp - the font windows: the generic family, then the system font chooser.
#include "ui/fontwindow.h"

#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "workspace/style.h"
#include "workspace/workspace.h"

namespace {

// The three pieces of the new font specification while the windows are open.
struct FontState {
  // The spec ApplyFont writes is facePiece + genericFamily + sizePiece; for example, face "Arial"
  // at 12 points, bold and serif, gives "Arial,serif/12/Bold ".
  std::string facePiece;
  std::string genericFamily = "sans-serif";
  std::string sizePiece;
};
FontState NewFont;

struct ButtonLetter {
  int button;
  const char* letter;
};
const ButtonLetter ButtonLetters[] = {
    {HeadingFontButton, "h"}, {TextFontButton, "t"}, {CaptionFontButton, "c"}};

// An unknown letter gives -1, and ApplyFont then changes no button.
int ButtonOfLetter(const std::string& letter) {
  for (const ButtonLetter& b : ButtonLetters)
    if (letter == b.letter) return b.button;
  return -1;
}

void OpenFontTypeWindow() {
  const int W = SecondaryWindow;
  OpenWindow(W, {0, 0, 160, 120}, "Font type", DialogStyle, KeptOnTop);
  MakeOption(W, SansSerifOption, {10, 10, 100, 20}, "sans-serif", true);
  MakeOption(W, SerifOption, {10, 40, 100, 20}, "serif", false);
  MakeButton(W, OkButton, {80, 80, 40, 20}, "OK");
  SetDefaultButton(OkButton);
  for (int c : {SansSerifOption, SerifOption, OkButton}) SetControlFont(c, FixedFont);
  SetControlState(SansSerifOption, 1);
}

std::string FontButtonLetter(int button) {
  for (const ButtonLetter& b : ButtonLetters)
    if (button == b.button) return b.letter;
  return "";
}

void OpenFontWindows(const std::string& fontSpec) {
  WindowFont start = ReadWindowFontSpec(fontSpec);
  EnableWindow(MainWindow, false);
  // If the chooser is cancelled, the main window is enabled again, no type window opens and
  // NewFont keeps its old pieces.
  FontChoice choice = ChooseFont(start.face, start.size);
  if (!choice.chosen) {
    EnableWindow(MainWindow, true);
    return;
  }
  OpenFontTypeWindow();
  NewFont.facePiece = choice.face + ",";
  NewFont.sizePiece = "/" + std::to_string(choice.points) + "/";
  // Style bit 256 adds "Bold " and bit 512 adds "Italic ", in that order, after the size.
  if (choice.styleBits & 256) NewFont.sizePiece += "Bold ";
  if (choice.styleBits & 512) NewFont.sizePiece += "Italic ";
  // This reset matches the sans-serif option that OpenFontTypeWindow checks, so a serif choice
  // left from an earlier font does not carry over unseen.
  NewFont.genericFamily = "sans-serif";
}

}  // namespace

void SelectFontButton(int button) {
  std::string spec = ControlText(button);
  Workspace.pendingAction = FontButtonLetter(button);
  OpenFontWindows(spec);
}

// The option's caption is the family text itself, "sans-serif" or "serif".
void SelectGenericFamily(int option) { NewFont.genericFamily = ControlText(option); }

void ApplyFont(const std::string& letter) {
  int button = ButtonOfLetter(letter);
  if (button < 0) return;
  SetControlText(button, NewFont.facePiece + NewFont.genericFamily + NewFont.sizePiece);
}
