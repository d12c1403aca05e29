#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    // Every test that depends on separators sets or passes them itself; the
    // rest run under the C locale, whatever the machine's environment says.
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
