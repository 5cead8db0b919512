/*
 * Builds dialog forms whose controls are tied to the caller's variables through pointers, so those
 * variables must outlive the form. Add and Adopt record each control as a FormField, and Bind
 * connects it to its variable in both directions. An edit is stored first, then the field's own
 * change action runs, and then Refresh brings the whole tree of nested forms, from the root down,
 * into line with the variables. A text that cannot be read as a number stays in its control
 * without reaching the variable, until CheckFields reports it or RunButton replaces it.
 */
#include "platform/form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <cmath>
#include <limits>
#include <optional>

#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "platform/omega.h"
#include "platform/omega_edit.h"
#include "platform/painter_canvas.h"
#include "platform/qt_bridge.h"
#include "platform/tab_rows.h"

namespace orvane {
namespace {

// In characters.
constexpr int kNumberFieldWidth = 10;
constexpr int kWidestShortField = 32;
// A count of FFT samples goes up to 2^24.
constexpr int kLargestSpinValue = std::numeric_limits<int>::max();

// A spin box whose next value comes from a function of the present value and a direction. Just the
// sign of the request counts: Page Up asks for ten steps, yet a rule that doubles turns 1024 into
// 2048, not into 1024 doubled ten times.
class SteppedSpinBox : public QSpinBox {
 public:
  // Qt's default maximum is 99, and setValue would cut larger values down to it.
  explicit SteppedSpinBox(std::function<int(int, int)> step) : step_(std::move(step)) { setMaximum(kLargestSpinValue); }

  void stepBy(int steps) override { setValue(step_(value(), steps > 0 ? 1 : -1)); }

 private:
  std::function<int(int, int)> step_;
};

class DrawingWidget : public QWidget {
 public:
  explicit DrawingWidget(DrawFunction draw) : draw_(std::move(draw)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    PainterCanvas canvas(this, Surface::kScreen, {width(), height()});
    draw_(canvas);
  }

 private:
  DrawFunction draw_;
};

QString LabelText(const std::string& text) { return ToQt(WithOmega(text)); }

QLabel* MakeLabel(const std::string& text) {
  auto* label = new QLabel(LabelText(text));
  // Otherwise Qt would guess, and show a text that looks like HTML as rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Numbers and fixed choices gain nothing from the room of a wide dialog.
template <class Widget>
Widget* Narrow(Widget* widget) {
  // The limit is 32 digits or the natural width, whichever is larger, so that long choices are not
  // cut short.
  const int widest = widget->fontMetrics().horizontalAdvance('0') * kWidestShortField;
  widget->setMaximumWidth(std::max(widest, widget->sizeHint().width()));
  return widget;
}

// A narrow control would otherwise narrow its column, and drift away from its label.
QLayout* FlushLeft(QWidget* widget) {
  auto* cell = new QHBoxLayout;
  // The control holds the stretch factor, so it grows to its maximum width before the empty space
  // beside it takes the rest.
  cell->addWidget(widget, 1);
  if (widget->maximumWidth() < QWIDGETSIZE_MAX) cell->addStretch();
  return cell;
}

QComboBox* MakeCombo(const std::vector<std::string>& items) {
  auto* combo = new QComboBox;
  for (const std::string& item : items) combo->addItem(ToQt(item));
  return combo;
}

// The number must use up the whole trimmed text and be finite. Anything left over after it makes
// the text invalid rather than being dropped.
std::optional<double> ReadReal(const QString& text) {
  const std::string trimmed = FromQt(text.trimmed());
  const ScannedNumber number = ScanDecimal(trimmed);
  if (trimmed.empty() || number.length != trimmed.size() || !std::isfinite(number.value)) return std::nullopt;
  return number.value;
}

// Both limits are allowed values. A number too large for an int fails in toInt, and so never
// reaches the comparison.
std::optional<int> ReadInteger(const QString& text, int least, int most) {
  bool valid = false;
  const int value = text.trimmed().toInt(&valid);
  return valid && value >= least && value <= most ? std::optional(value) : std::nullopt;
}

}  // namespace

FormField& FormField::OnChange(std::function<void()> action) {
  changed_ = std::move(action);
  return *this;
}

FormField& FormField::EnabledIf(std::function<bool()> rule) {
  enabled_ = std::move(rule);
  return *this;
}

FormField& FormField::VisibleIf(std::function<bool()> rule) {
  visible_ = std::move(rule);
  return *this;
}

FormField& FormField::ToolTip(const std::string& text) {
  widget_->setToolTip(ToQt(text));
  return *this;
}

FormField& FormField::Width(int characters) {
  // A minimum, not a fixed width: 10 characters ask for the room of at least 12 zeros.
  widget_->setMinimumWidth(widget_->fontMetrics().horizontalAdvance('0') * (characters + 2));
  return *this;
}

FormField& FormField::Focus() {
  widget_->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(widget_)) edit->selectAll();
  return *this;
}

// The dialog selects the text of its focus as it opens, so the caret goes to the start once it has become active.
FormField& FormField::FocusAtStart() {
  Focus();
  auto* edit = qobject_cast<QLineEdit*>(widget_);
  if (!edit) return *this;
  // The filter goes on the window that holds the control at this moment. It acts on the first
  // activation alone, so that returning from another window later leaves the caret where the user
  // put it.
  FilterEvents(*widget_->window(), [edit, opened = false](QEvent& event) mutable {
    if (event.type() == QEvent::WindowActivate && !std::exchange(opened, true)) edit->setCursorPosition(0);
    return false;
  });
  return *this;
}

FormField& FormField::ReadOnly() {
  // Set by property name, so that one method serves line edits, text edits and spin boxes alike.
  widget_->setProperty("readOnly", true);
  return *this;
}

FormField& FormField::Password() {
  widget_->setProperty("echoMode", QLineEdit::Password);
  return *this;
}

Form::Form(Form* parent, QWidget* container, bool horizontal)
    : parent_(parent), grid_(new QGridLayout(container)), horizontal_(horizontal) {
  // In a vertical form, grid column 0 holds the labels and column 1 the controls, with all spare
  // width going to the controls. A horizontal form puts everything side by side in grid row 0.
  if (!horizontal) grid_->setAlignment(Qt::AlignTop);
  if (!horizontal) grid_->setColumnStretch(1, 1);
}

Form::~Form() = default;

Form& Form::Root() { return parent_ ? parent_->Root() : *this; }

FormField& Form::Adopt(QWidget* widget) {
  // Each field is allocated by itself, so references to it stay valid while the list grows. The
  // callbacks made by Bind and the chained calls of the callers rely on that.
  FormField& field = *fields_.emplace_back(std::make_unique<FormField>());
  field.widget_ = widget;
  return field;
}

FormField& Form::Add(QWidget* widget, const std::string& label) {
  FormField& field = Adopt(widget);
  if (!label.empty()) {
    QLabel* caption = MakeLabel(label);
    // The buddy lets the label's mnemonic key move the focus to the control.
    caption->setBuddy(widget);
    widget->setAccessibleName(WithoutMnemonic(ToQt(label)));
    field.label_ = caption;
  }
  // Whether the control wants more room in the direction in which the form runs. In a row its
  // column then stretches; in a column its label moves to the top, beside the first line of a tall
  // control instead of its middle.
  const bool grows = widget->sizePolicy().expandingDirections() & (horizontal_ ? Qt::Horizontal : Qt::Vertical);
  if (horizontal_) {
    if (field.label_) grid_->addWidget(field.label_, 0, next_++);
    grid_->setColumnStretch(next_, grows);
    grid_->addWidget(widget, 0, next_++);
  } else {
    if (field.label_) grid_->addWidget(field.label_, next_, 0, grows ? Qt::AlignTop : Qt::Alignment());
    // A control without a label starts in column 0 and spans both columns.
    grid_->addLayout(FlushLeft(widget), next_++, field.label_ ? 1 : 0, 1, field.label_ ? 1 : 2);
  }
  return field;
}

void Form::Stretch() {
  if (horizontal_) {
    grid_->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding), 0, next_);
    grid_->setColumnStretch(next_++, 1);
  } else {
    grid_->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), next_++, 0);
  }
}

template <class T>
std::function<void(const T&)> Form::Bind(FormField& field, T* value, std::function<void(const T&)> show) {
  // A control is left alone while it stands for its variable's value, so that "1e-" can go on to become "1e-3".
  const auto shown = std::make_shared<T>(*value);
  // The first value is shown before the callers connect the control's signal, so it does not count
  // as an edit.
  show(*value);
  // Refresh passes false, which writes the control just when the variable has moved away from the
  // value last shown. RunButton passes true to write it in any case.
  field.show_ = [=](bool always) {
    if (always || *shown != *value) show(*shown = *value);
  };
  // Remembers the value that the variable had when the field was made, for Revert.
  field.revert_ = [value, first = *value] { *value = first; };
  return [this, &field, value, shown](const T& edited) {
    // Writes by Refresh also raise the control's signal and must not be stored. A real of
    // 0.30000000000000004 is shown as "0.3"; reading that back would change the variable.
    if (Root().refreshing_) return;
    *value = *shown = edited;
    // Runs with the new value already stored, and before Refresh, so that other variables it sets
    // are shown in the same pass.
    if (field.changed_) field.changed_();
    Refresh();
  };
}

FormField& Form::Text(const std::string& label, std::string* value) {
  auto* edit = new QLineEdit;
  // Qt's default limit of 32767 characters would cut longer texts.
  edit->setMaxLength(INT_MAX);
  FormField& field = Add(edit, label);
  const auto take = Bind<std::string>(field, value, [edit](const std::string& text) { edit->setText(ToQt(text)); });
  QObject::connect(edit, &QLineEdit::textChanged, [take](const QString& text) { take(FromQt(text)); });
  return field;
}

FormField& Form::OmegaText(const std::string& label, std::string* value) {
  auto* edit = new OmegaEdit;
  FormField& field = Add(edit, label);
  const auto take = Bind<std::string>(field, value, [edit](const std::string& text) { edit->SetValue(text); });
  edit->OnEdit([take, edit] { take(edit->Value()); });
  return field;
}

FormField& Form::MultilineText(const std::string& label, std::string* value) {
  auto* edit = new QPlainTextEdit;
  edit->setTabChangesFocus(true);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  FormField& field = Add(edit, label);
  const auto take =
      Bind<std::string>(field, value, [edit](const std::string& text) { edit->setPlainText(ToQt(text)); });
  QObject::connect(edit, &QPlainTextEdit::textChanged, [take, edit] { take(FromQt(edit->toPlainText())); });
  return field;
}

FormField& Form::Integer(const std::string& label, int* value, int least, int most) {
  auto* edit = Narrow(new QLineEdit);
  FormField& field = Add(edit, label).Width(kNumberFieldWidth);
  const auto take = Bind<int>(field, value, [edit](const int& number) { edit->setText(QString::number(number)); });
  // Just valid numbers are stored. With limits 1 and 10, typing "12" stores 1 at the first digit
  // and nothing at the second: the variable stays 1 while the field shows 12, and problem_ then
  // gives the message.
  QObject::connect(edit, &QLineEdit::textChanged, [=](const QString& text) {
    if (const auto number = ReadInteger(text, least, most)) take(*number);
  });
  field.problem_ = [=]() -> std::string {
    if (ReadInteger(edit->text(), least, most)) return {};
    if (most != INT_MAX) return Format("Please enter an integer between %d and %d.", least, most);
    if (least == 0) return "Please enter a positive integer.";  // The wording of an unsigned field.
    return least != INT_MIN ? Format("Please enter an integer of at least %d.", least) : "Please enter an integer.";
  };
  return field;
}

FormField& Form::Real(const std::string& label, double* value) {
  auto* edit = Narrow(new QLineEdit);
  FormField& field = Add(edit, label).Width(kNumberFieldWidth);
  const auto take =
      Bind<double>(field, value, [edit](const double& number) { edit->setText(ToQt(Format("%.15g", number))); });
  // An unfinished number leaves the variable at its last valid value.
  QObject::connect(edit, &QLineEdit::textChanged, [take](const QString& text) {
    if (const auto number = ReadReal(text)) take(*number);
  });
  field.problem_ = [edit] { return ReadReal(edit->text()) ? "" : "Please enter a number."; };
  return field;
}

FormField& Form::Spin(const std::string& label, int* value, std::function<int(int, int)> step) {
  auto* spin = Narrow(new SteppedSpinBox(std::move(step)));
  FormField& field = Add(spin, label);
  const auto take = Bind<int>(field, value, [spin](const int& number) { spin->setValue(number); });
  QObject::connect(spin, &QSpinBox::valueChanged, take);
  return field;
}

FormField& Form::Check(const std::string& text, bool* value) {
  auto* box = new QCheckBox(ToQt(text));
  FormField& field = Add(box);
  const auto take = Bind<bool>(field, value, [box](const bool& checked) { box->setChecked(checked); });
  QObject::connect(box, &QCheckBox::toggled, take);
  return field;
}

FormField& Form::Choice(const std::string& label, const std::vector<std::string>& items, int* index) {
  QComboBox* combo = Narrow(MakeCombo(items));
  FormField& field = Add(combo, label);
  const auto take = Bind<int>(field, index, [combo](const int& chosen) { combo->setCurrentIndex(chosen); });
  QObject::connect(combo, &QComboBox::currentIndexChanged, take);
  return field;
}

FormField& Form::EditableChoice(const std::string& label, const std::vector<std::string>& items, std::string* value) {
  QComboBox* combo = MakeCombo(items);
  combo->setEditable(true);
  // Enter must not add the typed text to the list, and without a completer Qt does not extend it
  // to a similar item.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setCompleter(nullptr);
  FormField& field = Add(combo, label);
  const auto take =
      Bind<std::string>(field, value, [combo](const std::string& text) { combo->setEditText(ToQt(text)); });
  QObject::connect(combo, &QComboBox::editTextChanged, [take](const QString& text) { take(FromQt(text)); });
  return field;
}

FormField& Form::Radio(const std::string& text, int* index, int value) {
  auto* button = new QRadioButton(ToQt(text));
  // Buttons for the same variable share one set, kept at the root. They exclude each other even
  // when they lie in different groups, which Qt does not do for buttons with different parents.
  QButtonGroup*& set = Root().radioSets_[index];
  if (!set) set = new QButtonGroup(Root().grid_);
  set->addButton(button);
  FormField& field = Add(button);
  const auto take = Bind<int>(field, index, [button, value](const int& chosen) {
    if (chosen == value) button->setChecked(true);
  });
  // Choosing a button also switches the former one off. That signal is ignored, since just the
  // button switched on knows the new value.
  QObject::connect(button, &QRadioButton::toggled, [take, value](bool on) {
    if (on) take(value);
  });
  return field;
}

FormField& Form::Radios(const std::string& title, const std::vector<std::string>& items, int* index) {
  Form& form = title.empty() ? Column() : Group(title);
  FormField& box = form.Box();
  for (int i = 0; i < std::ssize(items); ++i) {
    // The action is looked up at the time of the click, because the caller sets it on the returned
    // box after the buttons are made.
    form.Radio(items[i], index, i).OnChange([&box] {
      if (box.changed_) box.changed_();
    });
  }
  return box;
}

// A button may have set variables back, so a refused text gives way to its variable's value.
void Form::RunButton(const std::function<void()>& action) {
  action();
  Root().ForEachField([](FormField& field) {
    // The variable may still equal the value last shown, in which case an ordinary Refresh would
    // leave the refused text standing.
    if (field.problem_ && !field.problem_().empty()) field.show_(true);
  });
  Refresh();
}

FormField& Form::Button(const std::string& text, std::function<void()> action) {
  auto* button = new QPushButton(ToQt(text));
  // In a dialog Qt makes push buttons automatic defaults, and Enter could then press this one
  // instead of OK.
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, [this, action = std::move(action)] { RunButton(action); });
  return Add(button);
}

FormField& Form::Label(const std::string& text) { return Add(MakeLabel(text)); }

FormField& Form::Readout(const std::string& label, std::function<std::string()> text) {
  QLabel* readout = MakeLabel({});
  readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
  FormField& field = Add(readout, label);
  // Has no variable: the text is computed anew at each Refresh, and the label is blank until the
  // first one.
  field.show_ = [readout, text = std::move(text)](bool) { readout->setText(LabelText(text())); };
  return field;
}

FormField& Form::OmegaReadout(const std::string& label, std::function<std::string()> text) {
  auto* readout = new OmegaEdit;
  readout->setReadOnly(true);
  FormField& field = Add(readout, label);
  // Left alone while its value stays, so that a selection in it lasts.
  field.show_ = [readout, text = std::move(text)](bool) {
    if (const std::string value = text(); value != readout->Value()) readout->SetValue(value);
  };
  return field;
}

FormField& Form::Drawing(PixelSize leastSize, DrawFunction draw) {
  auto* drawing = new DrawingWidget(std::move(draw));
  drawing->setMinimumSize(leastSize.width, leastSize.height);
  FormField& field = Add(drawing);
  // Each Refresh asks for a repaint, so the drawing follows every edit in the form.
  field.show_ = [drawing](bool) { drawing->update(); };
  return field;
}

Form& Form::AdoptForm(QWidget* container, bool horizontal) {
  return *forms_.emplace_back(new Form(this, container, horizontal));
}

Form& Form::AddForm(QWidget* container, bool horizontal) {
  Form& form = AdoptForm(container, horizontal);
  // Just a group box keeps its margins; inside a plain row or column they would push the controls
  // out of line with their neighbours.
  if (!qobject_cast<QGroupBox*>(container)) form.grid_->setContentsMargins({});
  // The container is a field of this form too, so a rule set on it enables or hides everything
  // inside.
  form.box_ = &Add(container);
  return form;
}

Form& Form::Group(const std::string& title) { return AddForm(new QGroupBox(LabelText(title)), false); }

Form& Form::Row() { return AddForm(new QWidget, true); }

Form& Form::Column() { return AddForm(new QWidget, false); }

FormTabs& Form::Tabs() {
  auto* widget = new RowedTabWidget;
  Add(widget);
  return *tabs_.emplace_back(std::make_unique<FormTabs>(*this, widget));
}

// The fields of a form come before those of its nested forms, whatever their order on the screen.
// CheckFields reports the first problem in this order.
void Form::ForEachField(const std::function<void(FormField&)>& visit) {
  for (const auto& field : fields_) visit(*field);
  for (const auto& form : forms_) form->ForEachField(visit);
}

void Form::Refresh() {
  Form& root = Root();
  // Writing a control or running a rule may lead back here; the pass already under way is enough.
  if (std::exchange(root.refreshing_, true)) return;
  root.ForEachField([](FormField& field) {
    if (field.show_) field.show_(false);
    // The rules run once for the control and again for its label, so they should do nothing but
    // answer.
    for (QWidget* widget : {field.widget_, field.label_}) {
      if (widget && field.enabled_) widget->setEnabled(field.enabled_());
      if (widget && field.visible_) widget->setVisible(field.visible_());
    }
  });
  root.refreshing_ = false;
}

// Puts back the variables alone; the controls follow at the next Refresh.
void Form::Revert() {
  ForEachField([](FormField& field) {
    if (field.revert_) field.revert_();
  });
}

bool Form::CheckFields() {
  FormField* refused = nullptr;
  ForEachField([&](FormField& field) {
    // A disabled field is passed over, also when it is disabled through the group around it, so an
    // unused option cannot hold up the user.
    if (!refused && field.problem_ && field.widget_->isEnabled() && !field.problem_().empty()) refused = &field;
  });
  if (!refused) return true;
  // Goes up through all parents, so that with tabs inside tabs each level turns to the page with
  // the field. This comes before Focus, which has no visible effect on a hidden page.
  for (QWidget* holder = refused->widget_; holder; holder = holder->parentWidget()) {
    auto* tabs = qobject_cast<QTabWidget*>(holder);
    for (int page = 0; tabs && page < tabs->count(); ++page) {
      if (tabs->widget(page)->isAncestorOf(refused->widget_)) tabs->setCurrentIndex(page);
    }
  }
  ShowMessage({.text = refused->problem_()});
  refused->Focus();
  return false;
}

Form& FormTabs::Page(const std::string& title, const std::string& icon) {
  auto* page = new QWidget;
  Form& form = owner_.AdoptForm(page, false);
  // The page is recorded as a field of the owner but gets no place in its grid, since the tab
  // widget lays it out.
  form.box_ = &owner_.Adopt(page);
  widget_->addTab(page, LoadIcon(icon), ToQt(title));
  return form;
}

int FormTabs::Current() const { return widget_->currentIndex(); }

void FormTabs::Select(int index) { widget_->setCurrentIndex(index); }

void FormTabs::OnChange(std::function<void()> action) {
  QObject::connect(widget_, &QTabWidget::currentChanged, [this, action = std::move(action)] {
    action();
    // The action may have changed variables, and rules may depend on the current page.
    owner_.Refresh();
  });
}

}  // namespace orvane
