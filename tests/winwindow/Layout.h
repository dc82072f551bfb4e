#pragma once

// The window's controls as the layout fixes them, found in the driver's list by their class
// and position (the rectangle relative to the window's client area, at 96 DPI).
#include <string>
#include <vector>

#include "WineDesktop.h"

namespace winwin {

struct Place {
  const char* name;
  const char* cls;  // null: any class (the panels)
  int x, y, width, height;
  const char* text;  // at start; null: not compared
  bool sizedToText;  // a label: its size follows the font, only its position is fixed
};

const std::vector<Place>& WindowLayout();
const Place& PlaceOf(const std::string& name);

// The control at the place, or null.
Json FindAt(const Json& controls, const Place& place);
// The named control of the layout; a test failure (and null) when it is not there.
Json Control(const Json& controls, const std::string& name);

// What differs from the layout, one line each; empty when nothing does.
std::vector<std::string> LayoutDifferences(const Json& controls);

// The layout's name of a control of the list (by its handle), or its class when it has none.
std::string NameOf(const Json& controls, const Json& hwnd);

}  // namespace winwin
