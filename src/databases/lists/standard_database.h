// Finds the file behind a list of parts or models. It is read at each use, so what is offered is never out of date.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvane {

struct DatabaseNames {
  const char* extension;
  const char* filter;  // As in "Bjt Files".
  const char* title;   // As in "Select Bipolar Transistor DataBase".
};

// The standard file, or the one that the user chose in its place.
std::string DatabasePathInUse(std::string_view extension);

// `read` tells whether a file has anything to offer. While none has, the user is asked for one, until Cancel.
void ReadStandardDatabase(const DatabaseNames& names, const std::function<bool(const std::string& path)>& read);

}  // namespace orvane
