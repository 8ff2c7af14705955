/*
 * Runs a modal dialog that edits a multi-line text or shows one read-only, and returns the text if
 * it was confirmed. ShowTextListDialog() builds the dialog, whose constructor fills, sizes and
 * places it, runs it, and then copies the result out. LayOutTextList() is plain arithmetic;
 * ApplyLayout() measures the widgets for it and moves them, once at construction and again on each
 * resize. Escape and the close control both ask MayClose(), and closingByButton_ keeps one closing
 * from asking twice. Edit boxes hold "\n" line ends, while the text handed back has "\r\n".
 */
#include "gui/text_list_dialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "platform/qt/toolkit_qstring.h"
#include "platform/window_names.h"
#include "ui_text_list_dialog.h"

namespace pm {
namespace {

// One flag for the whole program, set by showEvent() and cleared by hideEvent().
bool& OpenFlag() {
  static bool open = false;
  return open;
}

ui::Rect RectOf(int left, int top, int width, int height) { return ui::Rect{left, top, width, height}; }

void Place(QWidget* w, const ui::Rect& r) { w->setGeometry(r.left, r.top, r.width, r.height); }

const Text& MessageTitle() {
  static const Text title = Gb("Tovrik：");
  return title;
}

}  // namespace

namespace {

// The height `text` takes in `width` pixels, wrapped as a plain-text edit box
// wraps it: at word boundaries, anywhere inside a word too long for a line.
int WrappedTextHeight(const QString& text, const QFont& font, int width) {
  qreal height = 0;
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Expects bare "\n" line ends; callers convert "\r\n" first, or each "\r" would be measured as
  // part of its paragraph.
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    // createLine() returns an invalid line once the paragraph is used up. Each line needs its
    // width set before its height is known.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      line.setLeadingIncluded(true);
      height += line.height();
    }
    layout.endLayout();
  }
  // The edit box rounds each line up; a pixel a line keeps the last one whole.
  return static_cast<int>(std::ceil(height)) + 2;
}

}  // namespace

int PromptLineCount(const Text& prompt, int width, int charWidth) {
  // Both guards keep the divisor at 1 or more, for an unknown character width and for an area
  // narrower than one character.
  const int perLine = charWidth > 0 ? std::max(1, width / charWidth) : 1;
  int lines = 0;
  std::size_t from = 0;
  while (true) {
    const std::size_t end = prompt.find("\r\n", from);
    const std::size_t length = (end == Text::npos ? prompt.size() : end) - from;
    // With 65 bytes to a line, 130 bytes take 2 lines, 131 take 3, and an empty part still takes
    // 1.
    lines += std::max<int>(1, static_cast<int>((length + perLine - 1) / perLine));
    // Leaving only after counting includes the part behind the last line break: "a\r\n" makes 2
    // lines.
    if (end == Text::npos) break;
    from = end + 2;
  }
  return lines;
}

TextListLayout LayOutTextList(const TextListLayoutInput& in) {
  TextListLayout out;
  const int m = in.margin;
  const int width = in.clientWidth - 2 * m;
  const int height =
      in.promptHeight > 0 ? in.promptHeight : in.lineHeight * PromptLineCount(in.prompt, width, in.charWidth);
  out.prompt = RectOf(m, m, width, height);
  const int areaTop = out.prompt.top + out.prompt.height + m;
  // The editing area takes what is left. In a 400 by 300 client with margin 5, prompt height 14
  // and bar height 30, it starts at 24 and is 300 - 24 - 30 = 246 high, so the bar runs from 270
  // to the bottom edge.
  out.area = RectOf(m, areaTop, width, in.clientHeight - (out.prompt.top + out.prompt.height + m) - in.barHeight);
  // Width 0 because ApplyLayout() only moves the bar and leaves its size alone.
  out.bar = RectOf(m, out.area.top + out.area.height, 0, in.barHeight);
  const int cancelLeft = in.clientWidth - m - in.cancelWidth;
  const int buttonTop = out.bar.top + in.barHeight / 2 - in.cancelHeight / 2;
  out.cancel = RectOf(cancelLeft, buttonTop, in.cancelWidth, in.cancelHeight);
  // Ends exactly where the cancel button begins.
  out.ok = RectOf(cancelLeft - in.okWidth, buttonTop, in.okWidth, in.okHeight);
  return out;
}

TextListDialog::TextListDialog(const ui::TextListRequest& request, QWidget* owner)
    : QDialog(owner), form_(std::make_unique<Ui::TextListForm>()), request_(request) {
  form_->setupUi(this);
  // The dialog lives on the stack of ShowTextListDialog(), which reads the result after closing,
  // so closing must not delete it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  const bool input = request.inputMode;
  Text prompt;
  // An absent prompt leaves the line out, a present but empty one gets the standard wording for
  // the mode.
  if (request.prompt)
    prompt = request.prompt->empty() ? Gb(input ? "请输入数据：" : "以下为信息详情：") : *request.prompt;
  form_->编辑框提示->setPlainText(ui::ToQString(prompt));
  form_->编辑框提示->document()->setDocumentMargin(0);
  form_->编辑框提示->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  setWindowTitle(ui::WindowTitleText(request.title.empty() ? Gb(input ? "输入：" : "信息：") : request.title));
  form_->编辑框正文->setPlainText(ui::ToQString(request.content));
  form_->编辑框正文->setReadOnly(!input);
  if (!input) {
    form_->编辑框正文->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    form_->按钮确定->hide();
    form_->外形框->hide();
    form_->按钮取消->setText(QStringLiteral("关闭(&G)"));
    // With the OK button hidden, Enter closes the information mode through this button.
    form_->按钮取消->setDefault(true);
  }
  // Buttons read their captions.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAccessibleName(b->text().remove('&'));

  connect(form_->按钮恢复, &QPushButton::clicked, this, &TextListDialog::Restore);
  connect(form_->按钮清空, &QPushButton::clicked, this, [this] { form_->编辑框正文->clear(); });
  // Replaces the whole text instead of inserting at the cursor.
  connect(form_->按钮粘贴, &QPushButton::clicked, this,
          [this] { form_->编辑框正文->setPlainText(ui::ToQString(ui::Ui().Ask().ClipboardText())); });
  connect(form_->按钮确定, &QPushButton::clicked, this, &TextListDialog::Confirm);
  connect(form_->按钮取消, &QPushButton::clicked, this, [this] {
    // Set before done(), so this button discards changes without the question MayClose() would
    // ask.
    closingByButton_ = true;
    done(QDialog::Rejected);
  });

  // Sizing: the requested editing area, then centred on the screen.
  const int m = 5;
  const int okHeight = form_->按钮确定->height();
  QSize client = size();
  // The width comes first, because the prompt's wrapped height depends on it. A dimension not
  // requested keeps the form's size.
  if (request.areaWidth > 0) client.setWidth(request.areaWidth + 2 * m);
  if (request.areaHeight > 0) {
    const int promptHeight =
        WrappedTextHeight(ui::ToQString(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                          form_->编辑框提示->font(), client.width() - 2 * m);
    // A prompt 16 high, an area of 200 and a button of 24 give 16 + 10 + 200 + 15 + 24 = 265.
    client.setHeight(promptHeight + 2 * m + request.areaHeight + 3 * m + okHeight);
  }
  // Shrunk, the editing area gives way first, down to a few lines; the
  // instruction and the buttons stay whole.
  const QString promptText = ui::ToQString(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const int leastWidth = input ? form_->外形框->width() + 8 + form_->按钮确定->width() + form_->按钮取消->width() + 2 * m
                               : 3 * form_->按钮取消->width() + 2 * m;
  // Measured at the least width, where the prompt wraps into the most lines, so it also fits in
  // any wider window.
  const int leastPrompt =
      promptText.isEmpty() ? 0 : WrappedTextHeight(promptText, form_->编辑框提示->font(), leastWidth - 2 * m);
  const int leastArea = 3 * form_->编辑框正文->fontMetrics().lineSpacing() + 2 * form_->编辑框正文->frameWidth() + 8;
  setMinimumSize(leastWidth, leastPrompt + 2 * m + leastArea + form_->外形框->height());
  const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  // Never larger than the screen's free area (a title bar's height kept for the frame).
  if (screen != nullptr) client = client.boundedTo(screen->availableGeometry().size() - QSize(0, 30));
  // The minimum size wins over the screen limit.
  resize(client.expandedTo(minimumSize()));
  if (screen != nullptr) {
    const QRect s = screen->geometry();
    const QSize outer = frameGeometry().size().expandedTo(size());
    // Never above the screen's top edge: on a screen 1080 high starting at 0, a window of 600 goes
    // to 525 - 300 = 225, while one of 1100 would get -25 and is put at 0.
    move(s.left() + (s.width() - outer.width()) / 2,
         std::max(s.top(), s.top() + (s.height() - 30) / 2 - outer.height() / 2));
  }
  // Qt holds back the resize event of a hidden widget until it is shown, so the first layout is
  // done by hand.
  ApplyLayout();
  ui::Ui().RegisterWindow(this);
}

TextListDialog::~TextListDialog() = default;

bool TextListDialog::OneIsOpen() { return OpenFlag(); }

void TextListDialog::ApplyLayout() {
  const QFontMetrics metrics = form_->编辑框提示->fontMetrics();
  TextListLayoutInput in;
  in.clientWidth = width();
  in.clientHeight = height();
  // PromptLineCount() splits at "\r\n", the edit box returns "\n".
  in.prompt = ui::FromQString(form_->编辑框提示->toPlainText().replace('\n', QStringLiteral("\r\n")));
  in.barHeight = form_->外形框->height();
  in.okWidth = form_->按钮确定->width();
  in.okHeight = form_->按钮确定->height();
  in.cancelWidth = form_->按钮取消->width();
  in.cancelHeight = form_->按钮取消->height();
  // One byte of GBK text is half a Chinese character: half its width.
  in.charWidth = std::max(1, metrics.horizontalAdvance(QChar(0x5B57)) / 2);
  in.lineHeight = metrics.lineSpacing();
  in.promptHeight =
      WrappedTextHeight(form_->编辑框提示->toPlainText(), form_->编辑框提示->font(), width() - 2 * in.margin);
  const TextListLayout layout = LayOutTextList(in);
  Place(form_->编辑框提示, layout.prompt);
  form_->编辑框提示->setVisible(layout.prompt.height > 0 && !form_->编辑框提示->toPlainText().isEmpty());
  Place(form_->编辑框正文, layout.area);
  form_->外形框->move(layout.bar.left, layout.bar.top);
  Place(form_->按钮确定, layout.ok);
  Place(form_->按钮取消, layout.cancel);
}

void TextListDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ApplyLayout();
}

void TextListDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  OpenFlag() = true;
  // Each showing starts unconfirmed; only Confirm() fills the result.
  result_ = {};
  closingByButton_ = false;
  form_->编辑框正文->setFocus();
}

void TextListDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  OpenFlag() = false;
}

void TextListDialog::Restore() {
  // With no initial text, the user gets a message and the current text stays.
  if (request_.content.empty()) {
    ui::Ui().MessageBox(Gb("启动值为空！"), MessageTitle());
    return;
  }
  form_->编辑框正文->setPlainText(ui::ToQString(request_.content));
}

void TextListDialog::Confirm() {
  // The result must be complete before done() ends exec(), as the caller reads it right after.
  result_.confirmed = true;
  result_.text = ui::FromQString(form_->编辑框正文->toPlainText().replace('\n', QStringLiteral("\r\n")));
  closingByButton_ = true;
  done(QDialog::Accepted);
}

bool TextListDialog::MayClose() {
  if (closingByButton_ || !request_.inputMode) return true;
  // Converted back to "\r\n" first, so that content given with those line ends counts as unchanged
  // until it is edited.
  const Text now = ui::FromQString(form_->编辑框正文->toPlainText().replace('\n', QStringLiteral("\r\n")));
  if (now == request_.content) return true;
  return ui::Ui().MessageBox(Gb("内容已被改动，是否要放弃？"), MessageTitle(), ui::Buttons::YesNo) == ui::Answer::Yes;
}

void TextListDialog::closeEvent(QCloseEvent* event) {
  if (!MayClose()) {
    // An ignored event keeps the dialog open with its text intact.
    event->ignore();
    return;
  }
  closingByButton_ = true;  // answered: the reject() that follows must not ask again
  QDialog::closeEvent(event);
}

void TextListDialog::reject() {
  if (!MayClose()) return;
  closingByButton_ = true;  // asked already; the close that follows must not ask again
  QDialog::reject();
}

ui::TextListResult ShowTextListDialog(const ui::TextListRequest& request) {
  // The caller gets a default result, the same as after a cancel.
  if (TextListDialog::OneIsOpen()) return {};
  // Without an owner the dialog is centred on the primary screen.
  QWidget* owner = request.owner.empty() ? nullptr : ui::Ui().FindWindow(request.owner);
  TextListDialog dialog(request, owner);
  dialog.exec();
  return dialog.Result();
}

void InstallTextListDialog() { ui::SetTextListRunner(ShowTextListDialog); }

}  // namespace pm
