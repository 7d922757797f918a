// The input method of a window, in the four calls the tool makes: get the
// window's input context, ask whether its input method is open, open or close
// it, release the context.
#pragma once

class QWidget;

using ImeContext = QWidget*;  // the window itself; nullptr for none

ImeContext ImmGetContext(QWidget* window);
int ImmGetOpenStatus(ImeContext context);  // 1 when open, 0 when closed
void ImmSetOpenStatus(ImeContext context, int open);
void ImmReleaseContext(QWidget* window, ImeContext context);
