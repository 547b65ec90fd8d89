#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <chrono>

namespace velmora::pos {

// A short confirmation floating at the bottom centre of the window, over
// everything, gone by itself after `duration`. A new one replaces the one
// on screen. Nothing is shown without a window.
namespace FloatingMessage {

void show(QWidget *context, const QString &text, const QColor &color,
          std::chrono::milliseconds duration);

// The message on screen, or null.
QWidget *current();

} // namespace FloatingMessage

} // namespace velmora::pos
