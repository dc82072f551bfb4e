#include "QtFont.h"

#include <QFont>
#include <QString>
#include <map>

namespace fw {

std::string LocalFamily(const std::string& name) {
  // The IPA faces have the metrics of the MS faces they replace: full-width glyphs are
  // exactly one em, so the layout's label widths still fit.
  static const std::map<std::string, std::string> substitutes = {
      {"ＭＳ Ｐゴシック", "IPAPGothic"},
      {"ＭＳ ゴシック", "IPAGothic"},
  };
  auto it = substitutes.find(name);
  return it != substitutes.end() ? it->second : name;
}

QFont ToQFont(const TFont& font) {
  QFont q(QString::fromStdString(LocalFamily(font.Name)));
  q.setPixelSize(font.Height);
  q.setBold(font.Bold);
  q.setStyleHint(QFont::SansSerif);
  return q;
}

}  // namespace fw
