#pragma once
// Qt's own texts (standard buttons "确定"/"取消", the file dialog, context
// menus of edit boxes) in Chinese, whatever the system's locale: every caption
// of the program is Chinese, so its stock buttons must be too.
class QCoreApplication;

namespace pm {

// Loads Qt's zh_CN translations from Qt's translations folder (the Debian
// package qt6-translations-l10n) into `app` and makes Chinese the default
// locale. Returns false when the translations are not installed; the program
// then shows Qt's English stock texts and works as before.
bool InstallChineseTranslations(QCoreApplication& app);

}  // namespace pm
