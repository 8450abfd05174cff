/*
 * Checks how a processor's vendor, signature and brand string turn into a name, and how tick
 * counts turn into the text of a report. The naming tests feed chosen signatures to CpuNameFromId,
 * then ask GetCpuName about the real machine. The report tests give FormatProfileReport fixed
 * ticks and a fixed rate, so its output can be compared byte for byte. The last test runs a real
 * counter and a real rate measurement, where only bounds can be checked.
 */
#include "profile/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Packs the fields as a CPUID signature holds them: model in bits 4-7, family in bits 8-11, and
// the top nibble in bits 28-31. For example sig(6, 0xE) is 0x6E0 and sig(15, 2, 1) is 0x10000F20.
uint32_t sig(uint32_t family, uint32_t model, uint32_t top = 0) { return (top << 28) | (family << 8) | (model << 4); }

TEST(CpuName, Table) {
    struct Case {
        const char* vendor;
        uint32_t signature;
        const char* expected;
    };
    const Case cases[] = {
        {"GenuineIntel", sig(5, 2), "Intel P5"},
        {"GenuineIntel", sig(6, 0xE), "Intel P6"},
        {"GenuineIntel", sig(7, 0), "Intel Itanium"},
        {"GenuineIntel", sig(15, 2), "Intel Pentium 4"},
        {"GenuineIntel", sig(15, 2, 1), "GenuineIntel"},  // non-zero top nibble
        {"GenuineIntel", sig(4, 0), "GenuineIntel"},
        {"AuthenticAMD", sig(5, 0), "AMD K5"},
        {"AuthenticAMD", sig(5, 3), "AMD K5"},
        {"AuthenticAMD", sig(5, 4), "AMD K6"},
        {"AuthenticAMD", sig(5, 9), "AMD K6"},
        {"AuthenticAMD", sig(5, 13), "AMD K6"},
        {"AuthenticAMD", sig(5, 10), "AuthenticAMD"},
        {"AuthenticAMD", sig(5, 11), "AuthenticAMD"},
        {"AuthenticAMD", sig(5, 12), "AuthenticAMD"},
        {"AuthenticAMD", sig(5, 14), "AuthenticAMD"},
        {"AuthenticAMD", sig(6, 5), "AMD K7"},
        {"AuthenticAMD", sig(15, 1), "AMD K8"},
        {"AuthenticAMD", sig(15, 1, 8), "AuthenticAMD"},
        {"AuthenticAMD", sig(7, 0), "AuthenticAMD"},  // Itanium row is Intel's only
        {"CyrixInstead", sig(6, 0), "CyrixInstead"},
        {"GenuineIntex", sig(6, 0), "GenuineIntex"},
    };
    // Families 8 to 14 lie between two that have names, 7 and 15, so a range check that is too
    // wide on either side would show here.
    for (int f = 8; f <= 14; ++f)
        EXPECT_STREQ(CpuNameFromId("GenuineIntel", sig(f, 0)), "GenuineIntel") << "family " << f;
    for (const Case& c : cases) {
        char vendor[13];
        // Thirteen bytes are the twelve letters of a vendor and the terminator; every vendor in
        // the table is exactly that long.
        std::memcpy(vendor, c.vendor, 13);
        const char* name = CpuNameFromId(vendor, c.signature);
        EXPECT_STREQ(name, c.expected) << c.vendor << " " << std::hex << c.signature;
        if (std::strcmp(c.expected, c.vendor) == 0) {
            // The fallback returns the caller's own pointer, so such a name lives only as long as
            // the buffer passed in.
            EXPECT_EQ(name, vendor);  // the vendor buffer itself
        }
    }
}

// Family 15 with an extended family (bits 20-27) is a later processor: it is named by its
// brand string, or by the vendor without one; the table's family-15 rows stay for a zero
// extended family.
TEST(CpuName, ExtendedFamilyIsNamedByTheBrandString) {
    const char brand[] = "AMD EPYC 9654 96-Core Processor";
    struct Case {
        const char* vendor;
        uint32_t signature;
        const char* brand;
        const char* expected;
    } cases[] = {
        {"AuthenticAMD", sig(15, 1) | (11u << 20), brand, brand},  // family 26
        {"AuthenticAMD", sig(15, 1) | (8u << 20), brand, brand},   // family 23
        {"AuthenticAMD", sig(15, 1) | (11u << 20), "", "AuthenticAMD"},
        {"AuthenticAMD", sig(15, 1) | (11u << 20), nullptr, "AuthenticAMD"},
        {"GenuineIntel", sig(15, 2) | (1u << 20), "Intel(R) Itanium(R) 2", "Intel(R) Itanium(R) 2"},
        {"AuthenticAMD", sig(15, 1), brand, "AMD K8"},
        {"GenuineIntel", sig(15, 2), brand, "Intel Pentium 4"},
        {"AuthenticAMD", sig(6, 5) | (11u << 20), brand, "AMD K7"},  // only family 15 extends
        {"CyrixInstead", sig(15, 0) | (2u << 20), brand, brand},
    };
    // A null and an empty brand must give the same result, and a brand passed with a zero extended
    // family must not displace the table's name.
    for (const Case& c : cases) {
        char vendor[13];
        std::memcpy(vendor, c.vendor, 13);
        EXPECT_STREQ(CpuNameFromId(vendor, c.signature, c.brand), c.expected)
            << c.vendor << " " << std::hex << c.signature;
    }
}

TEST(CpuName, ThisMachineHasAName) {
    const char* name = GetCpuName();
    ASSERT_NE(name, nullptr);
    EXPECT_GT(std::strlen(name), 0u);
    // The CPUID brand string is 48 bytes long, which bounds the longest name. Some processors pad
    // it with leading blanks, hence the check of the first character.
    EXPECT_LE(std::strlen(name), 48u);
    EXPECT_NE(name[0], ' ');
    std::printf("this processor: %s\n", name);
}

TEST(ProfileReport, ExactBytes) {
    // Slot 0 is the total and the other slots are shares of it, in the order of the report's
    // lines. The total is 4488000000 ticks, which at 2992 MHz is 1.50 sec; 299200000 of them are
    // 6.67%, printed as 6.7%. The LL suffix keeps the product in 64 bits.
    const int64_t acc[PROFILE_SLOT_COUNT] = {
        2992000000LL * 3 / 2, 299200000, 149600000, 448800000, 0, 44880000, 1495999999};
    const std::string report = FormatProfileReport("Intel P6", 2992000000.0L, acc);
    EXPECT_EQ(report,
              "Intel P6 2992Mhz execution time: 1.50 sec\r\n"
              "  SetupMorph:\t6.7%\r\n"
              "  SetupBase:\t3.3%\r\n"
              "  RenderMorph:\t10.0%\r\n"
              "  RenderBase:\t0.0%\r\n"
              "  UpdateTanks:\t1.0%\r\n"
              "  SwapBuffers:\t33.3%\r\n");
}

TEST(ProfileReport, RateIsRoundedToWholeMegahertz) {
    const int64_t acc[PROFILE_SLOT_COUNT] = {};
    struct Case {
        long double hz;
        const char* line;
    };
    // Truncation would fail the last two rows: 2991.6 MHz must print as 2992 and 0.999999 MHz as
    // 1, not 0.
    const Case cases[] = {
        {2992000000.0L, "X 2992Mhz execution time: 0.00 sec\r\n"},
        {2991600000.0L, "X 2992Mhz execution time: 0.00 sec\r\n"},
        {999999.0L, "X 1Mhz execution time: 0.00 sec\r\n"},
    };
    for (const Case& c : cases) {
        const std::string r = FormatProfileReport("X", c.hz, acc);
        // Keeps the text up to and including the first line end, since the share lines are not of
        // interest here.
        EXPECT_EQ(r.substr(0, r.find("\r\n") + 2), c.line);
    }
}

TEST(ProfileReport, ZeroTotalPrintsZeroShares) {
    // The other slots are non-zero on purpose: dividing them by the zero total would print
    // infinity instead of 0.0%.
    const int64_t acc[PROFILE_SLOT_COUNT] = {0, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(FormatProfileReport("AuthenticAMD", 1e9L, acc),
              "AuthenticAMD 1000Mhz execution time: 0.00 sec\r\n"
              "  SetupMorph:\t0.0%\r\n"
              "  SetupBase:\t0.0%\r\n"
              "  RenderMorph:\t0.0%\r\n"
              "  RenderBase:\t0.0%\r\n"
              "  UpdateTanks:\t0.0%\r\n"
              "  SwapBuffers:\t0.0%\r\n");
}

TEST(ProfileCounter, StartStopAccumulatesAndMeasuredRateIsPlausible) {
    ProfileCounter c{0, 0};
    ProfileStart(c);
    // The volatile sink forces the loop to be executed, so that ticks pass between start and stop.
    volatile unsigned sink = 0;
    for (unsigned i = 0; i < 100000; ++i) sink = sink + i;
    ProfileStop(c);
    const int64_t first = c.accumulated;
    EXPECT_GT(first, 0);
    // An empty interval may measure zero ticks, so the sum is only required not to shrink. A stop
    // that overwrote the sum instead of adding to it would normally leave far less than the loop
    // took.
    ProfileStart(c);
    ProfileStop(c);
    EXPECT_GE(c.accumulated, first);        // a second run adds to the first
    EXPECT_EQ(g_profTotal.accumulated, 0);  // process-wide counters start at zero

    cpu_set_t before;
    // The mask is taken before the measurement so that it can be compared afterwards; a changed
    // mask would leave the calling thread tied to other processors.
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    const long double hz = MeasureCpuHz();
    // The bounds are 100 MHz and 100 GHz, wide enough for any real machine yet able to catch a
    // result in the wrong unit.
    EXPECT_GT(hz, 1e8L);
    EXPECT_LT(hz, 1e11L);
    cpu_set_t after;
    ASSERT_EQ(sched_getaffinity(0, sizeof(after), &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &after));  // affinity restored
}

}  // namespace
