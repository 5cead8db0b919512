#include "waveform/rawdata/variable_names.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace orvane {
namespace {

// The form that may keep the name shows what the copying form shows, and keeps only a name shown as it is.
TEST(VariableNames, DisplayInstanceNameKeepsOnlyANameShownAsItIs) {
  struct Case {
    std::string_view name;
    std::string_view shown;
    bool kept;
  };
  for (const Case& c :
       {Case{"r5", "r5", true}, Case{"m", "m", true}, Case{"", "", true}, Case{"r:x1:x2:5", "x1:x2:r5", false},
        Case{"x§u1", "u1", false}, Case{"r:x§u1:5", "u1:r5", false}}) {
    SCOPED_TRACE(c.name);
    std::string scratch = "left from before";
    const std::string_view shown = DisplayInstanceName(c.name, scratch);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(shown, DisplayInstanceName(c.name));
    EXPECT_EQ(shown.data() == c.name.data(), c.kept);
  }
}

}  // namespace
}  // namespace orvane
