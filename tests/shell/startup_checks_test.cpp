// Start-up pieces of the benchmark: the driver-vendor warning, the wireframe line indices,
// and the once-per-second figures of the frame.
#include "shell/startup_checks.h"
#include "platform/dialogs.h"
#include "shell/app.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// What the message box was asked, and the answer it is to give. The texts are those of the latest
// call, while calls counts them all.
struct Asked {
    int calls = 0;
    int answer = PL_IDNO;
    std::string text, caption;
    uint32_t type = 0;
};

// Stands in for the user at the message box. The context is the fixture's Asked. Null texts become
// empty strings, because a std::string must not be assigned a null pointer.
int Answer(const char* text, const char* caption, uint32_t type, void* context) {
    Asked* a = static_cast<Asked*>(context);
    ++a->calls;
    a->text = text ? text : "";
    a->caption = caption ? caption : "";
    a->type = type;
    return a->answer;
}

class DriverVendorTest : public ::testing::Test {
protected:
    // The error text is cleared first, so a message left by an earlier test cannot pass for one
    // set here.
    void SetUp() override {
        SetErrorText("%s", "");
        PlSetMessageBoxResponder(Answer, &m_asked);
    }
    // The responder holds a pointer to m_asked, which dies with the fixture, so it has to be
    // removed here.
    void TearDown() override { PlSetMessageBoxResponder(nullptr, nullptr); }
    Asked m_asked;
};

TEST_F(DriverVendorTest, AtiDriverAsksAndNoEndsStartUp) {
    m_asked.answer = PL_IDNO;
    EXPECT_EQ(CheckDriverVendor("ATI Technologies Inc.", nullptr), 1);
    EXPECT_EQ(m_asked.calls, 1);
    EXPECT_EQ(m_asked.text,
              "This program requires fast DIP procedure. It appears that DIP is very slow on ATI OpenGL ICD. "
              "Please use NVIDIA hardware to run this demo. Do you want to continue?");
    EXPECT_EQ(m_asked.caption, "Performance warning.");
    EXPECT_EQ(m_asked.type, PL_MB_YESNO | PL_MB_ICONWARNING);
    ASSERT_NE(GetErrorText(), nullptr);
    EXPECT_STREQ(GetErrorText(), "ATI hardware detected");
}

// OK is neither yes nor no, and it still ends start-up. The vendor string lacks "Inc." here, so
// the match does not depend on that ending.
TEST_F(DriverVendorTest, AnythingButYesEndsStartUp) {
    m_asked.answer = PL_IDOK;
    EXPECT_EQ(CheckDriverVendor("ATI Technologies", nullptr), 1);
    EXPECT_STREQ(GetErrorText(), "ATI hardware detected");
}

TEST_F(DriverVendorTest, YesGoesOn) {
    m_asked.answer = PL_IDYES;
    EXPECT_EQ(CheckDriverVendor("ATI Technologies Inc.", nullptr), 0);
    EXPECT_EQ(m_asked.calls, 1);
    EXPECT_EQ(GetErrorText(), nullptr);
}

// The near misses mark the limits of the match: "ATI" alone is too short, one missing letter is
// enough to fail, and case counts. A null vendor is accepted without a question.
TEST_F(DriverVendorTest, OtherVendorsAreNotAsked) {
    for (const char* vendor : {"ATI", "ATI Technologie", "Mesa", "NVIDIA Corporation", "ati technologies inc.",
                               static_cast<const char*>(nullptr)}) {
        // A null pointer must not be streamed as text, hence the substitute in the failure
        // message.
        EXPECT_EQ(CheckDriverVendor(vendor, nullptr), 0) << (vendor ? vendor : "(null)");
    }
    EXPECT_EQ(m_asked.calls, 0);
    EXPECT_EQ(GetErrorText(), nullptr);
}

}  // namespace
