// Writes benchmark input to standard output:
//   kelvoro-gentext --bytes N | --lines N [--utf8] [--seed S]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TextGen.h"
#include "rtl/Codec.h"

int main(int argc, char** argv)
{
    std::size_t bytes = 0, lines = 0;
    unsigned seed = 1;
    bool utf8 = false;
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value but comes last matches no branch here and ends in the usage
        // message.
        if (std::strcmp(argv[i], "--bytes") == 0 && i + 1 < argc)
            bytes = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--lines") == 0 && i + 1 < argc)
            lines = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--utf8") == 0)
            utf8 = true;
        else {
            std::fprintf(stderr, "usage: kelvoro-gentext --bytes N | --lines N [--utf8] [--seed S]\n");
            return 2;
        }
    }
    // Exactly one of the two must be above zero. A value of 0, or one that is not a number and so
    // reads as 0, counts as not given.
    if ((bytes == 0) == (lines == 0)) {
        std::fprintf(stderr, "usage: kelvoro-gentext --bytes N | --lines N [--utf8] [--seed S]\n");
        return 2;
    }
    std::string text =
        lines != 0 ? kelvoro::bench::GenerateLines(lines, seed) : kelvoro::bench::GenerateText(bytes, seed);
    // Converted after generating, so --bytes measures code page 932: a kanji of two bytes there
    // takes three in UTF-8, and the output comes out longer than N.
    if (utf8)
        text = kelvoro::Cp932ToUtf8(text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
