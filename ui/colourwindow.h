// ui/colourwindow.h - the "Set colour" window: three sliders for one colour field.
//
// Operations:
//   SelectColourField(field)   event of a colour field: opens the window at the field's colour
//   UpdateColourWindow()       every slider move: value labels, sample, current colour
//   ApplyColour(letter)        OK: the current colour into the letter's field
//   LeaveColourField(letter)   OK or Escape: the focus goes on from the letter's field
//   IsColourLetter(letter)     whether the letter is one of a colour field
#pragma once
#include <string>

void SelectColourField(int field);
void UpdateColourWindow();
void ApplyColour(const std::string& letter);
void LeaveColourField(const std::string& letter);
bool IsColourLetter(const std::string& letter);
