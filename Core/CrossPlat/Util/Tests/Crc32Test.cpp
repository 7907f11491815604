/*
 * Checks the CRC calculator against known results for both polynomials, then its behaviour with
 * split input, with several threads and with an unknown selector.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Core/CrossPlat/Util/Crc32.h"

using QZCore::Util::Crc32;

namespace {
u32 Crc(Crc32::Polynomial polynomial, const char* text) {
    Crc32 crc(polynomial);
    // The length comes from strlen, so the terminating NUL is not part of the sum.
    crc.Update(reinterpret_cast<const unsigned char*>(text), static_cast<u32>(std::strlen(text)));
    return crc.GetValue();
}
}  // namespace

TEST(Crc32, KnownValuesOfBothPolynomials) {
    struct Case {
        Crc32::Polynomial polynomial;
        const char* text;
        u32 expected;
    } cases[] = {
        {Crc32::CRC32_KOOPMAN, "", 0x00000000u},
        {Crc32::CRC32_IEEE_802_3, "", 0x00000000u},
        {Crc32::CRC32_KOOPMAN, "abc", 0xBA2322ACu},
        {Crc32::CRC32_IEEE_802_3, "abc", 0x352441C2u},
        {Crc32::CRC32_IEEE_802_3, "123456789", 0xCBF43926u},
        {Crc32::CRC32_IEEE_802_3, "The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Crc(c.polynomial, c.text)) << c.polynomial << " " << c.text;
}

TEST(Crc32, UpdatesInPiecesEqualOneUpdateAndMayGoOnAfterGetValue) {
    const char* text = "123456789";
    Crc32 crc(Crc32::CRC32_KOOPMAN);
    crc.Update(reinterpret_cast<const unsigned char*>(text), 4);
    (void)crc.GetValue();
    // Four bytes, a read and then five more must equal one pass over all nine, which holds only if
    // GetValue leaves the register alone.
    crc.Update(reinterpret_cast<const unsigned char*>(text) + 4, 5);
    EXPECT_EQ(Crc(Crc32::CRC32_KOOPMAN, text), crc.GetValue());
    // Would fail if both selectors led to the same table.
    EXPECT_NE(Crc(Crc32::CRC32_IEEE_802_3, text), crc.GetValue());
}

TEST(Crc32, FirstUseFromSeveralThreadsGivesOneTable) {
    std::vector<u32> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        // Each thread writes its own element and the vector is not resized meanwhile, so no lock
        // is needed; the joins come before the results are read.
        threads.emplace_back([&results, i] { results[i] = Crc(Crc32::CRC32_IEEE_802_3, "123456789"); });
    }
    for (std::thread& t : threads) t.join();
    for (u32 r : results) EXPECT_EQ(0xCBF43926u, r);
}

TEST(Crc32DeathTest, UnknownPolynomialIsAFatalAssertion) {
    // The value 2 is the first past the two selectors. The statement runs in a child process,
    // which must exit with code 1 and print the message to stderr.
    EXPECT_EXIT(Crc32 crc(static_cast<Crc32::Polynomial>(2)), ::testing::ExitedWithCode(1), "unknown polynomial 2");
}
