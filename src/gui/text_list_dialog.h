#pragma once
// The text-list dialog: enters or edits a multi-line list (input mode) or
// shows a long text read-only (information mode). One at a time.
//
// Callers reach it through the facade (ui::Ui().Ask().ShowTextList); the
// program installs it there with InstallTextListDialog.
#include <QDialog>
#include <memory>

#include "platform/qt/toolkit.h"

QT_BEGIN_NAMESPACE
namespace Ui {
class TextListForm;
}
QT_END_NAMESPACE

namespace pm {

// Where the layout puts the parts, in client pixels.
struct TextListLayout {
  ui::Rect prompt, area, bar, ok, cancel;
};
struct TextListLayoutInput {
  int clientWidth = 0, clientHeight = 0;
  Text prompt;
  int barHeight = 0;
  int okWidth = 0, okHeight = 0, cancelWidth = 0, cancelHeight = 0;
  int margin = 5;
  int charWidth = 6;    // pixels of one byte of prompt text
  int lineHeight = 12;  // pixels of one prompt line
  // When > 0: the prompt's height as the widget wraps it (words kept whole),
  // in place of the estimate from PromptLineCount.
  int promptHeight = 0;
};
// Lines the prompt takes in an area `width` pixels wide: each "\r\n" part
// counts its bytes divided by the characters per line (width / charWidth),
// rounded up, and at least 1.
int PromptLineCount(const Text& prompt, int width, int charWidth);
TextListLayout LayOutTextList(const TextListLayoutInput& input);

class TextListDialog final : public QDialog {
  Q_OBJECT

 public:
  // Fills the dialog from `request` and sizes and centres it; not shown yet.
  TextListDialog(const ui::TextListRequest& request, QWidget* owner);
  ~TextListDialog() override;

  const ui::TextListResult& Result() const { return result_; }
  // Whether a dialog is open (shown) now.
  static bool OneIsOpen();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void reject() override;  // Escape: as the close control

 private:
  void Restore();
  void Confirm();
  void ApplyLayout();
  bool MayClose();

  std::unique_ptr<Ui::TextListForm> form_;
  ui::TextListRequest request_;
  ui::TextListResult result_;
  bool closingByButton_ = false;
};

// Shows the dialog modally, owned by the request's owner window. Returns at
// once, not confirmed, while another one is open.
ui::TextListResult ShowTextListDialog(const ui::TextListRequest& request);
// Makes ShowTextListDialog the facade's text-list dialog.
void InstallTextListDialog();

}  // namespace pm
