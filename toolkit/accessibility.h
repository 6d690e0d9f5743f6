// toolkit/accessibility.h - controls and windows as assistive technology (AT-SPI) reads them.
//
// Operations:
//   AccessibleOf(key, object)    the factory Qt asks for an object's accessible interface: the
//                                main window a frame, the secondary windows dialogs, picture
//                                views pictures also while they show none, read-only fields
//                                buttons with a Press action that runs their command and their
//                                text (or what DescribeValue gave) as value; null for the rest
//   ShowAccessibleName(record)   the name NameControl gave, with a picture view's file name
//   DescribeControl(record)      the description from the control's state: what DescribeValue
//                                or EndProgress gave, else a back colour in red, green and
//                                blue, else the caption of a button or label named apart from
//                                it (it shows a value: a font, a folder)
//
// NameControl, NamePictureFile, NameWindow, DescribeValue, TieLabel and PassFocusOn
// (toolkit/toolkit.h) live in accessibility.cpp.
#pragma once
#include <QAccessibleInterface>
#include <QString>

class QObject;

namespace toolkit {

struct ControlRecord;

QAccessibleInterface* AccessibleOf(const QString& key, QObject* object);
void ShowAccessibleName(ControlRecord* r);
void DescribeControl(ControlRecord* r);

}  // namespace toolkit
