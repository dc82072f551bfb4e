/*
 * Reports the screen size: the forced one if set, otherwise the primary screen's, read anew on
 * each call.
 */
#include "Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace fw {

namespace {
TScreen theScreen;

QRect PrimaryGeometry() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // An empty QRect makes both sizes 0.
  return screen != nullptr ? screen->geometry() : QRect();
}
}  // namespace

TScreen* const Screen = &theScreen;

int TScreen::Width() const {
  return forced_ ? forced_->width : PrimaryGeometry().width();
}
int TScreen::Height() const {
  return forced_ ? forced_->height : PrimaryGeometry().height();
}

}  // namespace fw
