// toolkit/accessibility.h - controls and windows as assistive technology (AT-SPI) reads them.
//
// Operations:
//   AccessibleOf(key, object)    the factory Qt asks for an object's accessible interface: the
//                                main window a frame, the secondary windows dialogs, picture
//                                views pictures also while they show none, read-only fields
//                                buttons with a Press action that runs their command and their
//                                text (or what DescribeValue gave) as value; null for the rest
//   ShowAccessibleName(record)   the name NameControl gave, with a picture view's file name
//   DescribeShownValue(record)   a button or label named apart from its caption shows a value
//                                in it (a font, a folder): the caption becomes its description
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
void DescribeShownValue(ControlRecord* r);

}  // namespace toolkit
