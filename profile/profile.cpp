#include "profile/profile.h"

#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

// Static storage starts these at zero, which ProfileStop relies on because it only adds to
// accumulated.
ProfileCounter g_profTotal;
ProfileCounter g_profSetupMorph;
ProfileCounter g_profSetupBase;
ProfileCounter g_profRenderMorph;
ProfileCounter g_profRenderBase;
ProfileCounter g_profUpdateTanks;
ProfileCounter g_profSwapBuffers;

const char* CpuNameFromId(const char* vendor, uint32_t signature, const char* brand) {
    // Signature 0xF29 splits into family 15 and model 2, with both the extended family and the top
    // nibble zero, so an Intel vendor string yields the Pentium 4 row.
    const uint32_t family = (signature >> 8) & 0xF;
    const uint32_t model = (signature >> 4) & 0xF;
    const bool topNibbleZero = (signature >> 28) == 0;
    // Family 15 plus an extended family is a later processor than the table's family-15
    // rows mean (AMD family 26 is no K8): its brand string names it.
    const uint32_t extendedFamily = (signature >> 20) & 0xFF;
    // Signature 0x00A20F10 has family 15 and extended family 10, so it leaves here with the brand
    // string.
    if (family == 15 && extendedFamily != 0) return brand && *brand ? brand : vendor;
    if (std::strcmp(vendor, "GenuineIntel") == 0) {
        switch (family) {
        case 5: return "Intel P5";
        case 6: return "Intel P6";
        case 7: return "Intel Itanium";
        case 15:
            if (topNibbleZero) return "Intel Pentium 4";
            break;
        default: break;
        }
    } else if (std::strcmp(vendor, "AuthenticAMD") == 0) {
        switch (family) {
        case 5:
            if (model <= 3) return "AMD K5";
            if ((model >= 4 && model <= 9) || model == 13) return "AMD K6";
            break;
        case 6: return "AMD K7";
        case 15:
            if (topNibbleZero) return "AMD K8";
            break;
        default: break;
        }
    }
    // Reached by unknown vendors and by families or models without a row. The result may be the
    // caller's own vendor or brand pointer, so those buffers must outlive its use.
    return vendor;
}

const char* GetCpuBrand() {
#if defined(__x86_64__) || defined(__i386__)
    static char brand[49];
    // Cleared on each call, so the early return below yields an empty string.
    brand[0] = '\0';
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The first query returns the highest extended leaf in a; all three brand leaves must exist
    // before they are read.
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d) == 0 || a < 0x80000004u) return brand;
    // Three leaves of 16 bytes fill 48; the zeroed 49th byte guarantees a terminator for strlen.
    char raw[49] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        __cpuid(0x80000002u + leaf, a, b, c, d);
        const unsigned regs[4] = {a, b, c, d};
        std::memcpy(raw + 16 * leaf, regs, 16);
    }
    const char* p = raw;
    while (*p == ' ') ++p;
    size_t n = std::strlen(p);
    while (n > 0 && p[n - 1] == ' ') --n;
    // The trimmed text is at most 48 bytes, so the terminator fits. A text of spaces alone ends up
    // empty.
    std::memcpy(brand, p, n);
    brand[n] = '\0';
    return brand;
#else
    static const char none[1] = "";
    return none;
#endif
}

const char* GetCpuName() {
    static char vendor[13];
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(0, a, b, c, d);
    // Leaf 0 spreads the vendor text over EBX, EDX and ECX in that order, so the copies must not
    // follow the register names alphabetically.
    std::memcpy(vendor + 0, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    vendor[12] = '\0';
    uint32_t signature = 0;
    // Here a still holds the highest basic leaf. Without leaf 1 the signature stays 0, which
    // matches no family and yields the vendor text.
    if (a >= 1) {
        __cpuid(1, a, b, c, d);
        signature = a;
    }
    return CpuNameFromId(vendor, signature, GetCpuBrand());
#else
    // No CPUID on this processor family; the table does not apply.
    std::snprintf(vendor, sizeof(vendor), "%s", "unknown");
    return vendor;
#endif
}

std::string FormatProfileReport(const char* cpuName, long double hz, const int64_t accumulated[PROFILE_SLOT_COUNT]) {
    const double total = static_cast<double>(accumulated[PROFILE_TOTAL]);
    // With 6e9 ticks at 3e9 per second this gives 2.00 sec; a rate of zero gives 0 instead of
    // dividing.
    const double seconds =
        hz > 0 ? static_cast<double>(static_cast<long double>(accumulated[PROFILE_TOTAL]) / hz) : 0.0;
    // Filled from the slots after PROFILE_TOTAL, so the enum order must match the labels in the
    // format below. A phase of 50 ticks in a total of 200 prints 25.0%. Each share is taken
    // independently, so they need not add up to 100.
    double share[6];
    for (int i = 0; i < 6; ++i)
        share[i] = total != 0 ? static_cast<double>(accumulated[PROFILE_SETUP_MORPH + i]) * 100.0 / total : 0.0;
    char buf[512];
    int n = std::snprintf(buf, sizeof(buf), "%s %.0lfMhz execution time: %.2lf sec\r\n", cpuName,
                          static_cast<double>(hz * 0.000001L), seconds);
    // The return value of snprintf is the untruncated length, so it is capped at the 511
    // characters the buffer can hold; an error gives an empty line.
    std::string out(buf, n > 0 ? static_cast<size_t>(n) < sizeof(buf) ? n : sizeof(buf) - 1 : 0);
    n = std::snprintf(buf, sizeof(buf),
                      "  SetupMorph:\t%.1lf%%\r\n  SetupBase:\t%.1lf%%\r\n  RenderMorph:\t%.1lf%%\r\n"
                      "  RenderBase:\t%.1lf%%\r\n  UpdateTanks:\t%.1lf%%\r\n  SwapBuffers:\t%.1lf%%\r\n",
                      share[0], share[1], share[2], share[3], share[4], share[5]);
    out.append(buf, n > 0 ? static_cast<size_t>(n) < sizeof(buf) ? n : sizeof(buf) - 1 : 0);
    return out;
}

void PrintProfileReport() {
    const long double hz = MeasureCpuHz();
    // The order must follow ProfileSlot. Only accumulated is read, so a phase that was started but
    // not yet stopped does not contribute its current stretch.
    const int64_t acc[PROFILE_SLOT_COUNT] = {g_profTotal.accumulated,      g_profSetupMorph.accumulated,
                                             g_profSetupBase.accumulated,  g_profRenderMorph.accumulated,
                                             g_profRenderBase.accumulated, g_profUpdateTanks.accumulated,
                                             g_profSwapBuffers.accumulated};
    const std::string report = FormatProfileReport(GetCpuName(), hz, acc);
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
}
