// What the program offers for a part of the maker's own: its description, its data sheet on the maker's web site,
// and the example schematic that exercises it.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Where the maker's web site is; the application sets it from its settings.
void SetMakerWebSite(std::string address);

struct MacromodelPart {
  std::string partName;     // The Value of the component.
  std::string description;  // Its Description.
  std::string callerPath;   // The schematic that asks.
};

void ShowMacromodel(const MacromodelPart& part);

// The maker's search page for the part, with the name escaped as an address needs.
std::string DatasheetSearchUrl(std::string_view webSite, std::string_view partName);

}  // namespace orvane
