/*
 * Checks fw::StrToInt with two tables, each entry running as a test of its own. A text is accepted
 * if it is wholly a decimal number with an optional sign and fits a 32-bit int; the refused ones
 * must raise EConvertError with the text quoted unchanged.
 */
#include "StrToInt.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Exception.h"

namespace {

struct Accepted {
  const char* text;
  int value;
};

// Shown as text and value, not as raw bytes (which would include the padding).
void PrintTo(const Accepted& a, std::ostream* out) {
  *out << '"' << a.text << "\" -> " << a.value;
}

class StrToIntAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(StrToIntAccepts, GivesTheValue) {
  EXPECT_EQ(fw::StrToInt(GetParam().text), GetParam().value);
}

// Leading zeros do not mean octal: "050000" is 50000, not 20480, and a long run of them is no
// overflow. The lowest value is written as a subtraction because 2147483648 by itself does not fit
// an int.
INSTANTIATE_TEST_SUITE_P(Table, StrToIntAccepts,
                         testing::Values(Accepted{"0", 0}, Accepted{"050000", 50000},
                                         Accepted{"+050000", 50000}, Accepted{"-050000", -50000},
                                         Accepted{"-0", 0}, Accepted{"2147483647", 2147483647},
                                         Accepted{"-2147483648", -2147483647 - 1},
                                         Accepted{"0000000000000000012", 12}));

class StrToIntRefuses : public testing::TestWithParam<const char*> {};

// FAIL() returns from the test instead of throwing, so the catch below cannot swallow it. An
// exception of another type is not caught here and fails the test.
TEST_P(StrToIntRefuses, RaisesTheConversionErrorNamingTheText) {
  const std::string text = GetParam();
  try {
    fw::StrToInt(text);
    FAIL() << "accepted '" << text << "'";
  } catch (const fw::EConvertError& e) {
    EXPECT_EQ(e.Message(), "'" + text + "' は整数ではありません");
  }
}

// The two numbers of ten digits lie one past either end of the range. "%1" would come out altered
// if the message were built by replacing placeholders. The last literal is split because "\xfe0"
// would be read as a single hex escape.
INSTANTIATE_TEST_SUITE_P(Table, StrToIntRefuses,
                         testing::Values("", " ", "+", "-", " 12", "12 ", "1 2", "0x10", "$10",
                                         "12a", "+-1", "1.5", "2147483648", "-2147483649",
                                         "99999999999999999999", "０５", "+05000a",
                                         // kept byte for byte: placeholders, no UTF-8
                                         "%1", "1%2",
                                         "\xff\xfe"
                                         "0"));

}  // namespace
