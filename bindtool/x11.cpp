/*
 * Sends requests over the toolkit's own X connection and listens to the events that arrive on it.
 * The two queries wait for the server's reply and free it, and a missing connection or reply
 * counts as false. The destroy watch is one event filter, installed at first use, that queues its
 * callback on the event loop.
 */
#include "x11.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
// The XKB header names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

namespace {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

class DestroyWatch : public QAbstractNativeEventFilter {
 public:
  // Becomes null when the widget is deleted, which turns the filter off.
  QPointer<QWidget> window;
  void (*onDestroyed)() = nullptr;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !window || !onDestroyed) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is masked off.
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
    // The created test comes first because winId() would otherwise make a new native window.
    if (!window->testAttribute(Qt::WA_WState_Created) || destroyed->window != window->winId())
      return false;
    // Out of the toolkit's event handling first: ending may serve events again.
    void (*action)() = onDestroyed;
    // Cleared so that one registration fires at most once.
    onDestroyed = nullptr;
    QTimer::singleShot(0, QCoreApplication::instance(), action);
    return false;
  }
};

DestroyWatch* destroyWatch = nullptr;

}  // namespace

bool AskForRepeatsWithoutReleases() {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
      c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
  const bool haveXkb = use && use->supported;
  std::free(use);
  if (!haveXkb) return false;
  const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  xcb_xkb_per_client_flags_reply_t* flags = xcb_xkb_per_client_flags_reply(
      c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr);
  // Supporting the flag is not enough: the reply's value must show it set.
  const bool granted = flags && (flags->supported & flag) && (flags->value & flag);
  std::free(flags);
  return granted;
}

bool XKeyHeld(uint32_t xKeycode) {
  xcb_connection_t* c = Connection();
  if (!c || xKeycode > 255) return false;
  xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
  // The keymap has one bit per key code in 32 bytes: code 38 is byte 4, bit 6.
  const bool held = keymap && (keymap->keys[xKeycode / 8] & (1u << (xKeycode % 8)));
  std::free(keymap);
  return held;
}

void WatchWindowDestroyed(QWidget* window, void (*onDestroyed)()) {
  if (!Connection()) return;
  if (!destroyWatch) {
    destroyWatch = new DestroyWatch;
    QCoreApplication::instance()->installNativeEventFilter(destroyWatch);
  }
  // A later call replaces the earlier window and callback, since there is only one watch.
  destroyWatch->window = window;
  destroyWatch->onDestroyed = onDestroyed;
}
