// toolkit/fonts.h - the fonts every control carries, of the toolkit's own, so that a desktop
// theme's fonts change no caption.
//
// Operations:
//   UseInterfaceFont()           the interface font (Arial at the layout's pixel size) for the
//                                application and every control made from now on
//
// LoadFont, SetControlFont (toolkit/toolkit.h) and ToolkitFont (toolkit/toolkit_qt.h) live in
// fonts.cpp too.
#pragma once

namespace toolkit {

void UseInterfaceFont();

}  // namespace toolkit
