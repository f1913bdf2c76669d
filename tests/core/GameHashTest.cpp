#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"

#include <gtest/gtest.h>

#include <string>

using namespace tallowmere;

namespace {

// Expected values were worked out apart from this code (a few lines of Python over the bytes),
// and the short ones by hand: "a" folds to 0x41; "\x80" as a signed char adds 0xFFFFFF80, whose
// high nibble is folded back in (0xFFFFFF80 ^ 0xF0, top four bits cleared: 0xFFFFF70).
struct HashCase
{
    const char* what;
    std::string text;
    std::uint32_t typeForm;
    std::uint32_t nameForm;
};

class GameHash : public ::testing::TestWithParam<HashCase>
{};

TEST_P(GameHash, BothForms)
{
    const HashCase& c = GetParam();
    EXPECT_EQ(typeNameHash(c.text), c.typeForm) << hashText(typeNameHash(c.text));
    EXPECT_EQ(fileNameHash(c.text), c.nameForm) << hashText(fileNameHash(c.text));
    EXPECT_LT(typeNameHash(c.text), 0x10000000u);
    EXPECT_LT(fileNameHash(c.text), 0x10000000u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(KnownValues, GameHash, ::testing::Values(
    //        what                             text                                     type form     name form
    HashCase{"empty",                          "",                                      0x0u,         0x0u},
    HashCase{"one capital",                    "A",                                     0x41u,        0x41u},
    HashCase{"one small letter folds",         "a",                                     0x61u,        0x41u},
    HashCase{"a dot folds to 0x0E",            ".",                                     0x2Eu,        0x0Eu},
    HashCase{"MISCDATA",                       "MISCDATA",                              0xE778391u,   0xE778391u},
    HashCase{"mixed-case name",                "Game.map",                              0x8385750u,   0x61635D0u},
    HashCase{"byte 0x80",                      "\x80",                                  0xFFFFF70u,   0x80u},
    HashCase{"byte 0xFF",                      "\xff",                                  0xFFFFF0Fu,   0xDFu},
    HashCase{"Latin-1 name",                   "caf\xe9.txt",                           0x74C5D64u,   0x62A3DA4u},
    HashCase{"high bytes around a letter",     "\xe9t\xe9",                             0xFFF2FD9u,   0xCF09u},
    HashCase{"long text folds high bits back", "abcdefghijklmnopqrstuvwxyz0123456789",  0x67D7F09u,   0xE3D2289u}));
// clang-format on

TEST(GameHashKey, KeysHaveAtMostSevenDigits)
{
    EXPECT_EQ(hashKey(typeNameHash("MISCDATA")), "e778391");
    EXPECT_EQ(hashKey(fileNameHash("GAME.MAP")), hashKey(fileNameHash("game.map")));
}

} // namespace
