/*
 * Maps the input method calls onto Qt, where the context is the window itself and open means that
 * WA_InputMethodEnabled is set on the widget holding its focus.
 */
#include "ime.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>

namespace {

// The widget whose input the method would compose for.
QWidget* ComposingWidget(ImeContext context) {
  // Looked up on each call, because focus can move between them.
  QWidget* focus = context->focusWidget();
  return focus ? focus : context;
}

}  // namespace

ImeContext ImmGetContext(QWidget* window) {
  return window;
}

int ImmGetOpenStatus(ImeContext context) {
  if (!context) return 0;
  return ComposingWidget(context)->testAttribute(Qt::WA_InputMethodEnabled) ? 1 : 0;
}

void ImmSetOpenStatus(ImeContext context, int open) {
  if (!context) return;
  QWidget* widget = ComposingWidget(context);
  widget->setAttribute(Qt::WA_InputMethodEnabled, open != 0);
  if (!open) {
    // Drops unfinished composition before hiding the input panel.
    QInputMethod* method = QGuiApplication::inputMethod();
    method->reset();
    method->hide();
  }
  // Makes Qt query the changed attribute again.
  QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

void ImmReleaseContext(QWidget* window, ImeContext context) {
  (void)window;
  (void)context;
}
