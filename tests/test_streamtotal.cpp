// The total of a stream against the total of the same text computed whole.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "calc/StreamTotal.h"
#include "calc/iCalc.h"
#include "rtl/Codec.h"

using namespace kelvoro;

namespace {

// What the report tool computes for the whole text.
Number WholeTotal(const std::string& bytes, TTextEncoding encoding)
{
    if (encoding == TTextEncoding::Auto)
        encoding = DetectEncoding(bytes);
    const std::string cp932 = encoding == TTextEncoding::Utf8 ? Utf8ToCp932(DecodeText(bytes, encoding)) : bytes;
    std::string report;
    return CalcReport(cp932, report, TFormatSettings{});
}

Number StreamedTotal(const std::string& bytes, TTextEncoding encoding, std::size_t piece)
{
    TStreamTotal stream(encoding);
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        stream.Feed(std::string_view(bytes).substr(at, piece));
    return stream.Finish();
}

// Lines of the sorts a pipe brings, `bytes` long at least: more than one of the
// stream's blocks, so the splitting at line breaks is exercised.
std::string Lines(std::size_t bytes, const std::string& alphabet, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < bytes) {
        const std::size_t len = rng() % 60;
        for (std::size_t k = 0; k < len; ++k)
            text += alphabet[rng() % alphabet.size()];
        text += rng() % 3 == 0 ? "\r\n" : rng() % 2 ? "\n" : "\r";
    }
    return text;
}

TEST(StreamTotal, EqualsTheWholeTextsTotal)
{
    const std::string ascii = "0123456789+-*/(). x,";
    const std::string utf8 = "１２３＋（）．円 7.5*2 ｶﾞ";
    const std::string big = Lines(3 << 20, ascii, 1);
    const std::string cp932 = Lines(3 << 20, Utf8ToCp932("１２＋－（）．ｶﾞﾊﾟ漢字 1.-()*/") + "\x81\n\x82", 2);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"short, no break at the end", "1 2\n3+4"},
        {"ascii over several blocks", big},
        {"code page 932, lead bytes before line feeds", cp932},
        {"utf-8 only after the first block", big + utf8 + "\n" + big},
        {"valid utf-8, then an invalid byte in a later block", utf8 + "\n" + big + "\xFF 9\n" + big},
        {"byte-order mark and invalid bytes", "\xEF\xBB\xBF" + utf8 + "\n\xC3 5\n" + big},
        {"a line longer than a block", "1+" + std::string(3 << 20, '0') + "1 2\n3"},
        {"additions past the range", std::string("1") + std::string(4932, '0') + "\n" + big + "\n" + std::string("1") +
                                         std::string(4932, '0') + " -1\n"},
    };
    for (const Case& c : cases)
        for (TTextEncoding encoding : {TTextEncoding::Auto, TTextEncoding::Cp932, TTextEncoding::Utf8}) {
            const Number whole = WholeTotal(c.bytes, encoding);
            for (std::size_t piece : {std::size_t{1} << 16, std::size_t{4093}, c.bytes.size() + 1}) {
                if (piece < 4096 && c.bytes.size() > (1 << 20))
                    continue;  // byte-sized pieces of megabytes prove nothing more
                EXPECT_EQ(StreamedTotal(c.bytes, encoding, piece), whole)
                    << c.name << ", encoding " << static_cast<int>(encoding) << ", pieces of " << piece;
            }
        }
    // Tiny pieces on short texts: a line break may come alone.
    for (const std::string& text : {std::string("1\r\n2 ３\r4"), Utf8ToCp932("１０円\n５"), utf8 + "\n" + utf8})
        EXPECT_EQ(StreamedTotal(text, TTextEncoding::Auto, 1), WholeTotal(text, TTextEncoding::Auto)) << text;
}

}  // namespace
