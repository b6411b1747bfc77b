// The fixture every stand-in test uses: a clean fault plan and code pages
// before, and the accounting back where it started after.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/standin.h"

namespace standintest {

// For messages only; the names the tests use are ASCII.
inline std::string Ascii(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

class StandinTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin::ResetForTest();
        before_ = standin::TakeSnapshot();
    }

    void TearDown() override {
        standin::ResetForTest();
        standin::AccountSnapshot after = standin::TakeSnapshot();
        EXPECT_EQ(before_, after) << standin::DescribeDifference(before_, after);
    }

    standin::AccountSnapshot before_{};
};

}  // namespace standintest
