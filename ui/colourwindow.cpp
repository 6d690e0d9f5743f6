// ui/colourwindow.cpp - the colour window: three track bars and a sample for one colour field.
#include "ui/colourwindow.h"

#include <cstdlib>

#include "toolkit/controls.h"
#include "toolkit/toolkit.h"
#include "workspace/style.h"
#include "workspace/workspace.h"

namespace {

struct ColourState {
  int value = 0;
  std::string text = "000000";
};
ColourState Current;

struct FieldLetter {
  int field;
  const char* letter;
  const char* colour;  // what the field's colour is of, as a screen reader names it
};
const FieldLetter FieldLetters[] = {{BackgroundColourField, "B", "background"},
                                    {HeadingColourField, "H", "heading"},
                                    {TextColourField, "T", "text"},
                                    {CaptionColourField, "C", "caption"}};

int FieldOfLetter(const std::string& letter) {
  for (const FieldLetter& f : FieldLetters)
    if (letter == f.letter) return f.field;
  return -1;
}

std::string ColourFieldLetter(int field) {
  for (const FieldLetter& f : FieldLetters)
    if (field == f.field) return f.letter;
  return "";
}

void NameColourWindowControls() {
  const struct {
    int bar, value, label;
    const char* name;
  } channels[] = {{RedBar, RedValue, SecondaryLabel1, "Red"},
                  {GreenBar, GreenValue, SecondaryLabel2, "Green"},
                  {BlueBar, BlueValue, SecondaryLabel3, "Blue"}};
  for (const auto& c : channels) {
    NameControl(c.bar, c.name);
    TieLabel(c.label, c.bar);
    NameControl(c.value, std::string(c.name) + " value");
  }
  NameControl(ColourSample, "New colour");
}

// The title says "Set colour" for every field; a screen reader says which colour is set, and
// what it is as the window opens.
void NameColourWindow(int field, const std::string& colourText) {
  std::string colour;
  for (const FieldLetter& f : FieldLetters)
    if (field == f.field) colour = f.colour;
  std::string now = "a background picture";
  if (colourText != "-") {
    ColourComponents c = ColourTextComponents(colourText);
    now = "red " + std::to_string(c.red) + ", green " + std::to_string(c.green) + ", blue " +
          std::to_string(c.blue);
  }
  NameWindow(SecondaryWindow, "Set " + colour + " colour",
             "The " + colour + " colour, now " + now +
                 ". OK sets it to the new colour; Escape leaves it as it was.");
}

void OpenColourWindow(int field, const std::string& colourText) {
  const int W = SecondaryWindow;
  EnableWindow(MainWindow, false);
  OpenWindow(W, {0, 0, 310, 180}, "Set colour", DialogStyle, KeptOnTop);
  MakeTrackBar(W, RedBar, {30, 60, 250, 20}, 0, 255);
  MakeTrackBar(W, GreenBar, {30, 90, 250, 20}, 0, 255);
  MakeTrackBar(W, BlueBar, {30, 120, 250, 20}, 0, 255);
  MakeLabel(W, RedValue, {280, 60, 25, 20}, "0", true);
  MakeLabel(W, GreenValue, {280, 90, 25, 20}, "0", true);
  MakeLabel(W, BlueValue, {280, 120, 25, 20}, "0", true);
  MakeLabel(W, SecondaryLabel1, {10, 60, 10, 20}, "R", false);
  MakeLabel(W, SecondaryLabel2, {10, 90, 10, 20}, "G", false);
  MakeLabel(W, SecondaryLabel3, {10, 120, 10, 20}, "B", false);
  MakeButton(W, OkButton, {130, 150, 40, 20}, "OK");
  SetDefaultButton(OkButton);
  MakeLabel(W, ColourSample, {5, 10, 300, 40}, " ", false);
  NameColourWindowControls();
  NameColourWindow(field, colourText);
  ColourComponents c = ColourTextComponents(colourText);
  SetControlState(RedBar, c.red);
  SetControlState(GreenBar, c.green);
  SetControlState(BlueBar, c.blue);
  UpdateColourWindow();
}

}  // namespace

void SelectColourField(int field) {
  // Disabling takes the focus away, so the field does not reopen the window when the main
  // window gets its focus back after OK.
  EnableControl(field, false);
  std::string text = ControlText(field);
  Workspace.pendingAction = ColourFieldLetter(field);
  OpenColourWindow(field, text);
  EnableControl(field, true);
}

void UpdateColourWindow() {
  SetControlText(RedValue, std::to_string(ControlState(RedBar)));
  SetControlText(GreenValue, std::to_string(ControlState(GreenBar)));
  SetControlText(BlueValue, std::to_string(ControlState(BlueBar)));
  int red = std::atoi(ControlText(RedValue).c_str());
  int green = std::atoi(ControlText(GreenValue).c_str());
  int blue = std::atoi(ControlText(BlueValue).c_str());
  Current.value = red + 256 * green + 65536 * blue;
  SetBackColour(ColourSample, Current.value);
  Current.text = ColourTextOfValue(Current.value);
}

void ApplyColour(const std::string& letter) {
  int field = FieldOfLetter(letter);
  if (field < 0) return;
  SetControlText(field, Current.text);
  SetBackColour(field, Current.value);
  // The field no longer shows "-", so the page takes this colour instead of the picture.
  if (letter == "B") ShowPicture(BackgroundPreview, nullptr);
  LeaveColourField(letter);
}

// The field itself gets no focus back, which would open the window again; the focus goes on
// to where Tab or Shift+Tab was heading, so that the keyboard reaches every control.
void LeaveColourField(const std::string& letter) {
  int field = FieldOfLetter(letter);
  if (field >= 0) PassFocusOn(field);
}

bool IsColourLetter(const std::string& letter) { return FieldOfLetter(letter) >= 0; }
