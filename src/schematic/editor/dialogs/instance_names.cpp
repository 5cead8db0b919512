/*
 * Judges names typed in the editing dialogs and asks about those that stand for several things at
 * once. InstanceNameObjection returns the first rule broken, worded for the calling dialog, and
 * lets bus syntax through. ConfirmMembers handles such names: it expands them, lists the members
 * in a question and turns the answer into what the dialog should do next. Nothing is kept between
 * calls.
 */
#include "schematic/editor/dialogs/instance_names.h"

#include "expr/bus_names.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/text.h"

namespace orvane {
namespace {

constexpr size_t kLongestConfirmation = 1024;
constexpr std::string_view kSectionSign = "§";

// The wording of the component editor names the name first.
std::string Refusal(NameDialog dialog, std::string_view name, std::string_view reason) {
  if (dialog != NameDialog::kComponentAttributes) return std::string(reason);
  return Format("Problem with InstName: %s\n\n%s", name, reason);
}

}  // namespace

// With isInstName false only the '§' rule applies. The order of the checks decides which message a
// name with several faults gets.
std::optional<std::string> InstanceNameObjection(std::string_view name, NameDialog dialog, bool isInstName) {
  if (isInstName) {
    if (name.find_first_of("()") != kNotFound) return "Parenthesis characters are not\nallowed in an instance name.";
    if (name.empty()) {
      switch (dialog) {
        case NameDialog::kAttributeText: return "An instance name can not be blank!\n";
        case NameDialog::kComponentAttributes: return "The InstName can not be an empty string.\n";
        case NameDialog::kBlock: return "The instance name can not be an empty string.";
      }
    }
    if (name.find(' ') != kNotFound)
      return Refusal(dialog, name, "The space character, ' ', is not\nallowed in an instance name.");
  }
  if (name.find(kSectionSign) != kNotFound)
    return Refusal(dialog, name, "The chapter character, '§', is not\nallowed in an instance name.");
  // In a name with bus syntax, colons and braces are part of the notation, so the remaining checks
  // are for plain names only.
  if (!isInstName || HasBusSyntax(name)) return std::nullopt;

  const char* colon = "The colon character, ':', is not allowed in an\ninstance name unless it is a BUS'ed instance.";
  const char* opening =
      "The opening curly brace character, '{', is not allowed\nin an instance name unless it is a BUS'ed instance.";
  const char* closing =
      "The closing curly brace character, '}', is not allowed\nin an instance name unless it is a BUS'ed instance.";
  if (name.find(':') != kNotFound) return Refusal(dialog, name, colon);
  // This one dialog has always looked for the closing brace first.
  const bool closingFirst = dialog == NameDialog::kAttributeText;
  for (const char brace : closingFirst ? std::string_view("}{") : std::string_view("{}")) {
    if (name.find(brace) != kNotFound) return Refusal(dialog, name, brace == '{' ? opening : closing);
  }
  return std::nullopt;
}

NameMembers ExpandNameMembers(std::string_view name) {
  // The width is tested before expanding, so an enormous range is refused without its members ever
  // being built.
  if (IsBusTooWide(name)) return {{}, Format("\"%s\" has more than %d members.", name, kMaxBusWidth)};
  return {ExpandNetNames(name), {}};
}

std::string MemberConfirmation(std::string heading, const std::vector<std::string>& members) {
  std::string text = std::move(heading);
  size_t listed = 0;
  // The length is tested before each member, so the text may run past the limit by one member but
  // never cuts a name in half.
  for (; listed < members.size() && text.size() < kLongestConfirmation; ++listed) {
    // Two members read "R1 and R2", three read "R1, R2, and R3"; a single one gets neither comma
    // nor "and".
    if (listed > 0 && members.size() != 2) text += ',';
    text += ' ';
    if (listed + 1 == members.size() && members.size() > 1) text += "and ";
    text += members[listed];
  }
  if (listed < members.size()) text += "  ...";
  return text + "\n\n Is this what you want?";
}

Confirmation ConfirmMembers(std::string_view name, const char* heading) {
  const NameMembers members = ExpandNameMembers(name);
  if (!members.objection.empty()) {
    // The objection quotes the user's name, so it goes in as an argument; as the format itself, a
    // '%' in the name would be misread.
    MsgBoxF("%s", members.objection);
    return Confirmation::kBackToDialog;
  }
  const std::string text = MemberConfirmation(Format(heading, name, members.names.size()), members.names);
  switch (ShowMessage({text, MessageKind::kQuestion, MessageButtons::kYesNoCancel, Answer::kCancel})) {
    case Answer::kYes: return Confirmation::kAccepted;
    case Answer::kNo: return Confirmation::kBackToDialog;
    default: return Confirmation::kCancelDialog;
  }
}

}  // namespace orvane
