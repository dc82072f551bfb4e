#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace app {

// A translated text with %n replaced by the n-th value (n of one or two digits), all at
// once as Qt's QString::arg does with several values: a value that holds "%2" stays as it
// is. A marker without a value (%0, or beyond the last) stays too.
std::string FormatText(std::string_view text, std::initializer_list<std::string_view> values);

}  // namespace app
