/*
 * Checks, on a bare widget registered under the main window's name, that the access method follows
 * the combo box at each call, with nothing kept from the call before.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QWidget>

#include "gui/main_window/global_settings_form.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"

namespace pm {
namespace {

TEST(AccessMethodTest, CurrentMethodIsReadFromTheMainWindowEveryTime) {
  QWidget window;
  window.setObjectName(QString::fromUtf8(ui::names::kMainWindow));
  auto* combo = new QComboBox(&window);
  combo->setObjectName(QString::fromUtf8("组合框访问方式"));
  combo->addItems({QString::fromUtf8("访问方式1"), QString::fromUtf8("访问方式2")});
  ui::Ui().RegisterWindow(&window);
  combo->setCurrentIndex(1);
  EXPECT_EQ(WindowAccessMethod(), AccessMethod::ViaProxy);
  combo->setCurrentIndex(0);
  EXPECT_EQ(WindowAccessMethod(), AccessMethod::Direct);
  // With nothing chosen the index is -1, which counts as direct access.
  combo->setCurrentIndex(-1);
  EXPECT_EQ(WindowAccessMethod(), AccessMethod::Direct);
}

}  // namespace
}  // namespace pm
