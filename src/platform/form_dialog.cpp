#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/form.h"
#include "platform/qt_bridge.h"

namespace orvane {
namespace {

// By title, for the rest of the program's run.
std::map<QString, QRect> rememberedPlaces;

// The window manager shortens a caption that is wider than its window, and what is cut off may be what tells the
// dialog from another: the body is made wide enough for the caption beside the title bar's buttons.
void WidenForTitle(QDialog& dialog) {
  constexpr int kTitleBarButtons = 110;
  QWidget* body = dialog.layout()->itemAt(0)->widget();
  if (!body) return;
  QFont bold = QApplication::font();
  bold.setBold(true);
  const QMargins margins = dialog.layout()->contentsMargins();
  const int wanted =
      QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + kTitleBarButtons - margins.left() - margins.right();
  const int most = dialog.screen() ? dialog.screen()->availableGeometry().width() / 2 : wanted;
  body->setMinimumWidth(std::max(body->minimumWidth(), std::min(wanted, most)));
}

// A dialog that the screen cannot hold scrolls its body, and opens as large as the screen allows; its buttons stay in
// sight below.
void FitToScreen(QDialog& dialog) {
  const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // What the window manager's frame and title bar take, as far as the window has not been shown yet.
  constexpr int kFrameAllowance = 16;
  constexpr int kTitleAllowance = 40;
  const QSize room = screen->availableGeometry().size() - QSize(kFrameAllowance, kTitleAllowance);
  const QSize wanted = dialog.sizeHint();
  if (wanted.width() <= room.width() && wanted.height() <= room.height()) return;
  auto* layout = qobject_cast<QBoxLayout*>(dialog.layout());
  QWidget* body = layout ? layout->itemAt(0)->widget() : nullptr;
  if (!body || qobject_cast<QScrollArea*>(body)) return;
  // The body keeps the least size at which its controls can be used, and the scroll bars show the rest of it.
  body->setMinimumSize(body->minimumSizeHint());
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  delete layout->replaceWidget(body, scroll);  // The body's old place in the layout, which is ours to free.
  scroll->setWidget(body);
  layout->setSizeConstraint(QLayout::SetDefaultConstraint);
  const int bar = dialog.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  dialog.setMinimumSize(0, 0);
  dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  dialog.resize(std::min(wanted.width() + bar, room.width()), std::min(wanted.height() + bar, room.height()));
}

// The control that Tab reaches first, which is the one that gets the focus when the dialog opens and none was given
// it.
QWidget* FirstTabStop(QWidget& window) {
  for (QWidget* widget = window.nextInFocusChain(); widget != &window; widget = widget->nextInFocusChain()) {
    if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy() &&
        widget->isVisibleTo(&window) && widget->isEnabled()) {
      return widget;
    }
  }
  return nullptr;
}

// A field of one line of text selects it all when the dialog opens with the focus there, as when Tab takes the focus
// to it, so that typing replaces the text. Activation by the window system would leave the caret at its end instead.
void SelectOpeningText(QDialog& dialog) {
  if (dialog.focusWidget()) return;  // The field that was given the focus has made its own selection.
  QWidget* first = FirstTabStop(dialog);
  auto* combo = qobject_cast<QComboBox*>(first);
  auto* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(first);
  auto* spin = qobject_cast<QAbstractSpinBox*>(first);
  if (!edit && !spin) return;
  first->setFocus(Qt::TabFocusReason);
  if (edit) edit->selectAll();
  if (spin) spin->selectAll();
}

void SetButtonText(QPushButton& button, const std::string& text) {
  button.setText(ToQt(text));
  if (text.empty()) button.hide();
}

}  // namespace

FormDialog::FormDialog(const std::string& title) : FormDialog(title, new QWidget) {}

FormDialog::FormDialog(const std::string& title, QWidget* body)
    : Form(nullptr, body, false),
      dialog_(std::make_unique<QDialog>(DialogParent())),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)) {
  dialog_->setWindowTitle(ToQt(title));
  body->layout()->setContentsMargins({});
  auto* layout = new QVBoxLayout(dialog_.get());
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(body, 1);
  for (QAbstractButton* button : buttons_->buttons()) button->setIcon({});
  QObject::connect(buttons_, &QDialogButtonBox::accepted, [this] { Accept(); });
  QObject::connect(buttons_, &QDialogButtonBox::rejected, [this] { Cancel(); });
  QObject::connect(dialog_.get(), &QDialog::finished, [this](int result) { Finish(result == QDialog::Accepted); });
}

// Widgets send signals as they are taken apart, when our variables may be gone.
FormDialog::~FormDialog() {
  buttons_->setParent(dialog_.get());
  dialog_->blockSignals(true);
  for (QWidget* widget : dialog_->findChildren<QWidget*>()) widget->blockSignals(true);
}

void FormDialog::SetButtons(const std::string& ok, const std::string& cancel) {
  SetButtonText(*buttons_->button(QDialogButtonBox::Ok), ok);
  if (QPushButton* button = buttons_->button(QDialogButtonBox::Cancel)) SetButtonText(*button, cancel);
  if (ok.empty() && cancel.empty()) buttons_->hide();
  // The box would show the button again when it lays out another one.
  if (cancel.empty() && !ok.empty()) delete buttons_->button(QDialogButtonBox::Cancel);
}

void FormDialog::AddButton(const std::string& text, std::function<void()> action, bool isDefault) {
  QPushButton* button = buttons_->addButton(ToQt(text), QDialogButtonBox::ResetRole);
  button->setAutoDefault(false);
  if (isDefault) defaultButton_ = button;
  QObject::connect(button, &QPushButton::clicked, [this, action = std::move(action)] { RunButton(action); });
}

void FormDialog::OnOk(std::function<bool()> accept) { accept_ = std::move(accept); }

void FormDialog::EnableOkIf(std::function<bool()> rule) {
  Adopt(buttons_->button(QDialogButtonBox::Ok)).EnabledIf(std::move(rule));
}

void FormDialog::SetResizable(bool widthOnly) {
  resizable_ = true;
  widthOnly_ = widthOnly;
  dialog_->layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
  dialog_->setSizeGripEnabled(true);
}

void FormDialog::SetTitle(const std::string& title) {
  dialog_->setWindowTitle(ToQt(title));
  if (dialog_->isVisible()) WidenForTitle(*dialog_);
}

void FormDialog::Prepare() {
  Refresh();
  WidenForTitle(*dialog_);
  if (!buttons_->parentWidget()) dialog_->layout()->addWidget(buttons_);  // Now, to come last for the Tab key.
  (defaultButton_ ? defaultButton_ : buttons_->button(QDialogButtonBox::Ok))->setDefault(true);
  if (resizable_) {
    const QSize first = dialog_->sizeHint();
    dialog_->setMinimumSize(first);
    if (widthOnly_) dialog_->setMaximumHeight(first.height());
  }
  FitToScreen(*dialog_);
  SelectOpeningText(*dialog_);
  const auto place = rememberedPlaces.find(dialog_->windowTitle());
  if (resizable_ && place != rememberedPlaces.end()) dialog_->setGeometry(place->second);
}

bool FormDialog::Run() {
  Prepare();
  return dialog_->exec() == QDialog::Accepted;
}

void FormDialog::Show(std::function<void(bool)> closed) {
  closed_ = std::move(closed);
  // It may outlast a modal dialog that happened to be on top when it was made.
  for (QWidget* owner = dialog_->parentWidget(); owner && owner->isModal(); owner = dialog_->parentWidget()) {
    dialog_->setParent(owner->parentWidget(), dialog_->windowFlags());
  }
  if (!dialog_->isVisible()) Prepare();
  dialog_->show();
  dialog_->activateWindow();
}

void FormDialog::ShowBeside(std::function<void(bool)> closed) {
  closed_ = std::move(closed);
  dialog_->setAttribute(Qt::WA_ShowWithoutActivating);
  if (dialog_->isVisible()) return Refresh();
  Prepare();
  QWidget* const active = QApplication::activeWindow();
  dialog_->show();
  if (active) active->activateWindow();
}

void FormDialog::Accept() {
  if (!buttons_->button(QDialogButtonBox::Ok)->isEnabled() || !CheckFields()) return;
  if (accept_ && !accept_()) return Refresh();
  dialog_->accept();
}

void FormDialog::Cancel() { dialog_->reject(); }

void FormDialog::Finish(bool ok) {
  if (resizable_) rememberedPlaces[dialog_->windowTitle()] = dialog_->geometry();
  if (!ok) Revert();
  if (closed_) std::exchange(closed_, {})(ok);
}

}  // namespace orvane
