#pragma once
// One windowed copy of the program per program folder. The first copy
// listens on a local socket named after the folder (and the account); a
// second start on the same folder reaches it, asks it to bring its window to
// the front, and ends. A headless run does not listen: the lock of the
// settings file keeps it and a windowed copy apart.
#include <QObject>
#include <QString>
#include <functional>

#include "platform/text.h"

class QLocalServer;

namespace pm {

// The socket name for `programDir`: the account and a hash of the folder's
// canonical path, so two paths to one folder give one name.
QString InstanceName(const Text& programDir);

// True when a copy of the program listens on `name`; it has been asked to
// come to the front.
bool RaiseRunningCopy(const QString& name, int timeoutMs = 2000);

// Listens on `name` for as long as it lives; every request to come to the
// front calls `onRaise` on the thread that made it.
class InstanceListener final : public QObject {
 public:
  InstanceListener(const QString& name, std::function<void()> onRaise);
  ~InstanceListener() override;
  bool Listening() const;

 private:
  QLocalServer* server_;
  std::function<void()> onRaise_;
};

}  // namespace pm
