#include "gui/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QDialog>
#include <QWidget>

namespace pm {
namespace {

class NamedComboBox final : public QAccessibleWidget {
 public:
  explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    auto* box = static_cast<QComboBox*>(widget());
    if (t == QAccessible::Value) return box->currentText();
    // Without a name of its own it is called by its choice, as Qt does here.
    if (t == QAccessible::Name) return box->accessibleName().isEmpty() ? box->currentText() : box->accessibleName();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(const QString& action) override {
    if (action == showMenuAction() || action == pressAction()) static_cast<QComboBox*>(widget())->showPopup();
  }
};

class TopLevelWindow final : public QAccessibleWidget {
 public:
  explicit TopLevelWindow(QWidget* window)
      : QAccessibleWidget(window, qobject_cast<QDialog*>(window) ? QAccessible::Dialog : QAccessible::Window) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return widget()->windowTitle();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  // The name is read when asked: the interface may be made before the form
  // has named the box. An editable box keeps Qt's own interface (its text is
  // its value and it has an edit field).
  if (className == QLatin1String("QComboBox")) {
    auto* box = static_cast<QComboBox*>(widget);
    return box->isEditable() ? nullptr : new NamedComboBox(box);
  }
  // The program's own windows (plain widgets and dialogs made top-level).
  if (widget->isWindow() && className.startsWith(QLatin1String("pm::"))) return new TopLevelWindow(widget);
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(Factory);
}

}  // namespace pm
