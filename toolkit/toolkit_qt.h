// toolkit/toolkit_qt.h - the Qt widgets behind numbered windows and controls, for tests that
// send real input events to them.
//
// Operations:
//   WindowWidget(window), ControlWidget(control)   the widget of that number; null when none
//   ToolkitFont(font)                              0 the interface font, 1 and 2 as loaded
//   ToQt(text), FromQt(text)                       the tool's text and Qt's, both ways
#pragma once
#include <QFont>
#include <QString>
#include <QWidget>
#include <string>

QWidget* WindowWidget(int window);
QWidget* ControlWidget(int control);
QFont ToolkitFont(int font);
QString ToQt(const std::string& text);
std::string FromQt(const QString& text);
