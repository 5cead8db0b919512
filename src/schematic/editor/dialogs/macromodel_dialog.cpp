/*
 * Shows a part's description with buttons for its test fixture and its datasheet search page. The
 * site address is process-wide state that SetMakerWebSite must fill before the datasheet button
 * can lead anywhere useful.
 */
#include "schematic/editor/dialogs/macromodel_dialog.h"

#include <QByteArray>

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "platform/file_dialogs.h"
#include "platform/form.h"
#include "platform/message_boxes.h"
#include "platform/workspace.h"
#include "schematic/files/value_text.h"

namespace orvane {
namespace {

std::string& MakerWebSite() {
  static std::string address;
  return address;
}

}  // namespace

void SetMakerWebSite(std::string address) { MakerWebSite() = std::move(address); }

std::string DatasheetSearchUrl(std::string_view webSite, std::string_view partName) {
  // Percent-encoding keeps characters such as '&' or '/' in a part name from changing the query:
  // "AB 1/2" becomes "AB%201%2F2".
  const QByteArray escaped = QByteArray(partName.data(), static_cast<qsizetype>(partName.size())).toPercentEncoding();
  std::string site(webSite);
  while (site.ends_with('/')) site.pop_back();
  return site + "/search?q=" + escaped.toStdString();
}

void ShowMacromodel(const MacromodelPart& part) {
  const std::string fixture = part.partName.empty() ? "" : TestFixturePath(part.partName, false);
  const bool hasFixture = !fixture.empty() && FileExists(fixture);
  // The button is disabled when the fixture is the schematic that asked, as it is open already.
  const bool isCaller = EqualsNoCase(fixture, part.callerPath);

  FormDialog dialog(kProgramTitle);
  dialog.Label(part.description);
  dialog
      .Button("Open this macromodel's test fixture",
              [&] {
                // hasFixture was settled when the dialog was built; the file may have vanished
                // since, so it is looked for again at the click.
                if (!FileExists(fixture)) return MsgBoxF("Can't find jig file: %s", fixture);
                TheWorkspace().OpenDocumentFile(fixture);
                dialog.Accept();
              })
      .VisibleIf([hasFixture] { return hasFixture; })
      .EnabledIf([isCaller] { return !isCaller; });
  dialog.Button("Go to Brennick website for datasheet", [&] {
    if (!OpenWithDesktop(DatasheetSearchUrl(MakerWebSite(), part.partName))) MsgBoxF("Trouble finding web browser.");
    dialog.Accept();
  });
  dialog.SetButtons("", "Cancel");
  dialog.Run();
}

}  // namespace orvane
