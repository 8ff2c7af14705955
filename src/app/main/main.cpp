// Program entry: placeholder until the main window form lands.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label("Tovrik·Pressmill");
  label.show();
  return app.exec();
}
