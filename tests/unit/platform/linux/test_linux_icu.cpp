// ICU is opened on first use through a table of versioned names: a name that
// does not resolve would leave the no-emoji input type and currency formats
// without it.
#include "Vex_LinuxICU.h"

#include <gtest/gtest.h>

TEST(LinuxICU, OpensOnFirstUseAndAnswersCharacterTypes)
{
    const Vex::LinuxICU* icu = Vex::LinuxICU::Get();
    ASSERT_NE(nullptr, icu);
    EXPECT_EQ(icu, Vex::LinuxICU::Get());
    EXPECT_EQ(U_OTHER_SYMBOL, icu->charType(0x1F600)); // an emoji
    EXPECT_EQ(U_LOWERCASE_LETTER, icu->charType('a'));
    EXPECT_EQ(U_DECIMAL_DIGIT_NUMBER, icu->charType('7'));
}
