/*
 * Processes queued Qt events only when called on the application's thread; elsewhere, or without
 * an application, it does nothing.
 */
#include "platform/qt_event_pump.h"

#include <QCoreApplication>
#include <QThread>

namespace pm {

void QtEventPump::ProcessPendingEvents() {
  if (ServesThisThread()) QCoreApplication::processEvents();
}

bool QtEventPump::ServesThisThread() const {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace pm
