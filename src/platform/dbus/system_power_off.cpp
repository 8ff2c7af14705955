/*
 * Sends logind one blocking PowerOff call over the system bus and reduces the outcome to a bool.
 */
#include "platform/dbus/system_power_off.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace pm {

bool RequestSystemPowerOff() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
  call << true;  // interactive: the system may ask for authorisation
  const QDBusMessage reply = bus.call(call, QDBus::Block, 30000);
  // A refusal or a timeout arrives as an error message, so just a method reply counts.
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace pm
