// toolkit/values.h - what a control shows: its state, its text, its back colour, its picture.
// Nothing set here posts an event.
//
// Operations:
//   ShownText(record)            the text the control's widget shows: a frame's title, a
//                                button's or label's caption, a field's or editor's text; ""
//                                for other kinds
//
// ControlState, SetControlState, ControlText, SetControlText, BackColour, SetBackColour,
// ShowPicture, ShownPicture and ControlPixelRatio (toolkit/toolkit.h) live in values.cpp.
#pragma once
#include <QString>

namespace toolkit {

struct ControlRecord;

QString ShownText(const ControlRecord* r);

}  // namespace toolkit
