// Dialogs as lists of labelled controls, each bound to a variable:
//
//     FormDialog dialog("Tabstop Width");
//     dialog.Integer("&Width:", &width, 1, 64);
//     dialog.Check("Use &blanks", &blanks).EnabledIf([&] { return width > 1; });
//     if (dialog.Run()) Apply(width, blanks);
//
// A variable follows its control as the user edits, and controls follow their variables after every change and every
// button. Cancel puts back the values that the variables had when they were bound.
#pragma once

#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/picture.h"

class QButtonGroup;
class QDialog;
class QDialogButtonBox;
class QPushButton;
class QGridLayout;
class QTabWidget;
class QWidget;

namespace orvane {

// One control of a form, with its label.
class FormField {
 public:
  // Called after the user has changed the variable.
  FormField& OnChange(std::function<void()> action);
  FormField& EnabledIf(std::function<bool()> rule);
  FormField& VisibleIf(std::function<bool()> rule);
  FormField& ToolTip(const std::string& text);
  // Room for so many characters.
  FormField& Width(int characters);
  // The dialog opens with the focus here.
  FormField& Focus();
  // The same, for a text field, with the caret at the start of the text and nothing selected.
  FormField& FocusAtStart();
  // For text fields.
  FormField& ReadOnly();
  FormField& Password();

  QWidget* Widget() const { return widget_; }
  QWidget* Caption() const { return label_; }

 private:
  friend class Form;

  QWidget* widget_ = nullptr;
  QWidget* label_ = nullptr;
  std::function<void(bool always)> show_;  // Variable to control.
  std::function<void()> revert_;           // Variable to its first value.
  std::function<std::string()> problem_;   // Why the control's text is refused; empty when it is not.
  std::function<void()> changed_;
  std::function<bool()> enabled_;
  std::function<bool()> visible_;
};

class FormTabs;

// Controls one below the other, or side by side in a Row. Labels show "ohm" as an omega.
class Form {
 public:
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form();

  FormField& Text(const std::string& label, std::string* value);
  // Shows "ohm" as an omega.
  FormField& OmegaText(const std::string& label, std::string* value);
  FormField& MultilineText(const std::string& label, std::string* value);
  FormField& Integer(const std::string& label, int* value, int least = INT_MIN, int most = INT_MAX);
  // `step` gives the value after a click on an arrow (+1 or -1), and counts as a change.
  FormField& Spin(const std::string& label, int* value, std::function<int(int value, int direction)> step);
  // A plain decimal number.
  FormField& Real(const std::string& label, double* value);
  FormField& Check(const std::string& text, bool* value);
  FormField& Choice(const std::string& label, const std::vector<std::string>& items, int* index);
  // A drop-down list whose text can also be typed.
  FormField& EditableChoice(const std::string& label, const std::vector<std::string>& items, std::string* value);
  // Radio buttons, in a box when there is a title.
  FormField& Radios(const std::string& title, const std::vector<std::string>& items, int* index);
  // One button of a set that is spread over the form; it is on while *index equals `value`.
  FormField& Radio(const std::string& text, int* index, int value);
  FormField& Button(const std::string& text, std::function<void()> action);
  FormField& Label(const std::string& text);
  // A text that is worked out anew after every change.
  FormField& Readout(const std::string& label, std::function<std::string()> text);
  // In a read-only omega field, whose value can be selected and copied with the letters of each "ohm".
  FormField& OmegaReadout(const std::string& label, std::function<std::string()> text);
  // A picture that is drawn anew after every change.
  FormField& Drawing(PixelSize leastSize, DrawFunction draw);
  // Any other widget, which the form then owns. One that expands takes the room of a growing dialog.
  FormField& Add(QWidget* widget, const std::string& label = {});

  Form& Group(const std::string& title);
  Form& Row();
  Form& Column();
  FormTabs& Tabs();
  // Takes up the spare room at this place.
  void Stretch();
  // The box of a Group, Row or Column, to enable or hide it as a whole.
  FormField& Box() { return *box_; }

  // Makes all the dialog's controls follow their variables and rules.
  void Refresh();
  // Reports the first enabled control of this form whose text is refused, and gives it the focus.
  bool CheckFields();

 protected:
  Form(Form* parent, QWidget* container, bool horizontal);
  void Revert();
  void RunButton(const std::function<void()>& action);
  // A field for a widget that is placed by other means.
  FormField& Adopt(QWidget* widget);

 private:
  friend class FormTabs;

  // Gives the function that takes the user's edits.
  template <class T>
  std::function<void(const T&)> Bind(FormField& field, T* value, std::function<void(const T&)> show);
  Form& Root();
  Form& AddForm(QWidget* container, bool horizontal);
  Form& AdoptForm(QWidget* container, bool horizontal);
  void ForEachField(const std::function<void(FormField&)>& visit);

  Form* parent_;
  QGridLayout* grid_;
  bool horizontal_;
  int next_ = 0;  // Row, or column in a Row.
  bool refreshing_ = false;
  FormField* box_ = nullptr;
  std::map<const int*, QButtonGroup*> radioSets_;  // Kept by the outermost form.
  std::vector<std::unique_ptr<FormField>> fields_;
  std::vector<std::unique_ptr<Form>> forms_;
  std::vector<std::unique_ptr<FormTabs>> tabs_;
};

class FormTabs {
 public:
  FormTabs(Form& owner, QTabWidget* widget) : owner_(owner), widget_(widget) {}

  Form& Page(const std::string& title, const std::string& icon = {});
  int Current() const;
  void Select(int index);
  void OnChange(std::function<void()> action);
  QTabWidget* Widget() const { return widget_; }

 private:
  Form& owner_;
  QTabWidget* widget_;
};

// A form in a window of its own, above OK and Cancel.
class FormDialog : public Form {
 public:
  explicit FormDialog(const std::string& title);
  ~FormDialog() override;

  // An empty text removes the button.
  void SetButtons(const std::string& ok, const std::string& cancel);
  // One more button beside them. The default one is pressed by Enter, in place of OK.
  void AddButton(const std::string& text, std::function<void()> action, bool isDefault = false);
  // Asked on OK, once all fields are in order. It reports what is wrong and gives false to stay open.
  void OnOk(std::function<bool()> accept);
  void EnableOkIf(std::function<bool()> rule);
  // Lets the user resize the dialog, which reopens where a dialog of this title was last. It never becomes smaller
  // than it opened, and with `widthOnly` keeps its height.
  void SetResizable(bool widthOnly = false);

  // True after OK.
  bool Run();
  // Shows the dialog without waiting; `closed` gets what Run would give.
  void Show(std::function<void(bool ok)> closed = {});
  // The same, for a window that shows values beside the one in use: it takes neither the focus nor activation.
  void ShowBeside(std::function<void(bool ok)> closed = {});
  // As the buttons do.
  void Accept();
  void Cancel();

  // Also while it is shown: the dialog widens for a longer caption.
  void SetTitle(const std::string& title);
  QDialog& Window() const { return *dialog_; }

 private:
  FormDialog(const std::string& title, QWidget* body);
  void Prepare();
  void Finish(bool ok);

  std::unique_ptr<QDialog> dialog_;
  QDialogButtonBox* buttons_;
  QPushButton* defaultButton_ = nullptr;  // OK when none.
  std::function<bool()> accept_;
  std::function<void(bool)> closed_;
  bool resizable_ = false;
  bool widthOnly_ = false;
};

}  // namespace orvane
