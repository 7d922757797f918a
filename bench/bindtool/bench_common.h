// What the tool's benchmark programs share: the process's CPU time, and key
// events posted to the tool window as the X server would deliver them.
#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <sys/resource.h>

#include <cstdint>

inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

// Posts a key event with this X key code to the focused widget of window.
inline void PostKeyTo(QWidget* window, QEvent::Type type, uint32_t xKeycode) {
  QWidget* target = window->focusWidget() ? window->focusWidget() : window;
  QCoreApplication::postEvent(target,
                              new QKeyEvent(type, Qt::Key_unknown, Qt::NoModifier, xKeycode, 0, 0));
}
