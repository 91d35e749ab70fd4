// Times in the report do not follow the process locale: a report written
// where the decimal separator is a comma still reads "1.500".
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <locale>
#include <sstream>
#include <string>

#include "comma_locale_check.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace report {
namespace {

/// A locale whose decimal separator is a comma, built with localedef from a
/// definition and a character map written here (no locale package needed),
/// and made the process's numeric locale, C and C++ alike, for the
/// fixture's life.
class CommaLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::writeTextFile(dir_.file("comma.def"),
                               "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
    std::string charmap = "<code_set_name> ASCII\n<escape_char> /\n<mb_cur_max> 1\n<mb_cur_min> 1\nCHARMAP\n";
    for (int code = 0; code < 128; ++code) {
      char line[32];
      std::snprintf(line, sizeof line, "<U%04X> /x%02x\n", code, code);
      charmap += line;
    }
    testsupport::writeTextFile(dir_.file("ascii.map"), charmap + "END CHARMAP\n");
    // -c: write the locale although the definition leaves the other categories out.
    const testsupport::ProcessOutcome made = testsupport::runProcess(
        "/usr/bin/localedef", {"-c", "-i", dir_.file("comma.def"), "-f", dir_.file("ascii.map"), dir_.file("xx_YY")});
    ASSERT_TRUE(std::filesystem::exists(dir_.file("xx_YY/LC_NUMERIC"))) << "localedef made no locale: " << made.err;
    ::setenv("LOCPATH", dir_.path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "xx_YY"), nullptr);
    localeSet_ = true;
    std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  }

  void TearDown() override {
    if (localeSet_) std::setlocale(LC_NUMERIC, "C");
    std::locale::global(std::locale::classic());
    ::unsetenv("LOCPATH");
  }

 private:
  struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };

  testsupport::TempDir dir_;
  bool localeSet_ = false;
};

TEST_F(CommaLocaleTest, TimesKeepTheDecimalPoint) { testing_locale::expectTimesWithAPoint(); }

}  // namespace
}  // namespace report
