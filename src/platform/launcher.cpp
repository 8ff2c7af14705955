/*
 * Converts the program name, the arguments and the folder from GB text to QString by way of UTF-8
 * and starts the program detached; an empty name is refused before anything is converted.
 */
#include "platform/launcher.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/charset.h"

namespace pm {
namespace {

QString ToQString(const Text& text) {
  std::string utf8 = GbToUtf8(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

bool StartProgram(const Text& program, const TextList& arguments, const Text& workingDir) {
  if (program.empty()) return false;
  QStringList args;
  args.reserve(static_cast<qsizetype>(arguments.size()));
  for (const Text& a : arguments) args << ToQString(a);
  return QProcess::startDetached(ToQString(program), args, ToQString(workingDir));
}

}  // namespace pm
