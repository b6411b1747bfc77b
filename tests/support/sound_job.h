// What a printed job must be, whatever settings it was printed with: a
// PCL5e stream the reader takes without an error, framed by universal
// exits, with at least one sheet fed; a PCL XL job the decoder takes whole,
// with at least one page.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/renderer.h"
#include "pcl_tokenizer.h"
#include "pclxl_decoder.h"
#include "platform/types.h"

namespace testsupport {

inline void ExpectSoundPcl5eJob(const std::vector<BYTE>& bytes) {
    pclreader::TokenStream stream = pclreader::Tokenize(bytes);
    ASSERT_TRUE(stream.ok()) << pclreader::Describe(stream.errors);
    ASSERT_GE(stream.tokens.size(), 2u);
    EXPECT_EQ(stream.tokens.front().kind, pclreader::TokenKind::UniversalExit);
    EXPECT_EQ(stream.tokens.back().kind, pclreader::TokenKind::UniversalExit);
    EXPECT_TRUE(std::any_of(stream.tokens.begin(), stream.tokens.end(), [](const pclreader::Token& t) {
        return t.kind == pclreader::TokenKind::Control && t.text == "\f";
    })) << "no sheet was fed";
}

inline void ExpectSoundXlJob(const std::vector<BYTE>& bytes) {
    xlcheck::Decoded job = xlcheck::DecodeJob(bytes);
    EXPECT_TRUE(job.ok()) << job.Report();
    EXPECT_GE(job.pages, 1u);
}

// The check of the driver the test is linked with.
inline void ExpectSoundJob(const std::vector<BYTE>& bytes) {
    if (vdra::gRenderer.language == vdra::DriverLanguage::Pcl5e) {
        ExpectSoundPcl5eJob(bytes);
    } else {
        ExpectSoundXlJob(bytes);
    }
}

}  // namespace testsupport
