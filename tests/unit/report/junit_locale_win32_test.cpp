// Times in the report do not follow the process locale on Windows either: on
// a machine set to Portuguese, where the C library writes 1,5, the report
// still reads "1.500".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>

#include "comma_locale_check.h"

namespace report {
namespace {

class PortugueseLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names the C runtimes know Brazilian Portuguese by.
    for (const char* name : {"pt-BR", "Portuguese_Brazil.1252", "Portuguese_Brazil", "ptb"}) {
      if (std::setlocale(LC_NUMERIC, name) != nullptr) {
        set_ = name;
        break;
      }
    }
    ASSERT_NE(set_, nullptr) << "the C runtime knows no Portuguese locale";
    std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  }

  void TearDown() override {
    std::setlocale(LC_NUMERIC, "C");
    std::locale::global(std::locale::classic());
  }

 private:
  struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };

  const char* set_ = nullptr;
};

TEST_F(PortugueseLocaleTest, TimesKeepTheDecimalPoint) { testing_locale::expectTimesWithAPoint(); }

}  // namespace
}  // namespace report
