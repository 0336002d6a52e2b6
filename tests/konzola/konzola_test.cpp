// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>

#include "konzola/hlasky.h"
#include "tests/spolocne/hrac.h"

namespace {

// One case for the number reader: the typed text, the value expected back, with nullopt where no
// number can be read, and the bytes that must be left for the next read.
struct Citanie {
    const char *vstup;
    std::optional<long> hodnota;
    const char *zvysok; // pending after the number
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. It prints the input with its line ends escaped, which keeps a case's description on
// one line.
void PrintTo(const Citanie &c, std::ostream *os) {
    *os << ::testing::PrintToString(c.vstup);
}

class Cislo : public ::testing::TestWithParam<Citanie> {};

} // namespace

TEST_P(Cislo, ReadsLikeFormattedInputAndSaturates) {
    const Citanie &c = GetParam();
    Hra h;
    Terminal t{c.vstup};
    pripoj(h.k, t);
    EXPECT_EQ(cislo(h.k, INT16_MIN, INT16_MAX), c.hodnota);
    // The rest matters as much as the value: a byte taken too many or too few would change what
    // the next prompt reads as its answer.
    EXPECT_EQ(nevycitane(h, t), c.zvysok);
}

// Values outside the limits clamp instead of wrapping: 65536 gives 32767, not 0. Without digits
// the result is nullopt, but a sign already read is gone: "- 5" leaves " 5", while "x5" is left
// whole because x cannot start a number.
INSTANTIATE_TEST_SUITE_P(
    Odpovede, Cislo,
    ::testing::Values(Citanie{"5 kilometrov\n", 5, " kilometrov\n"},
                      Citanie{"\n\n  \t7\n", 7, "\n"}, Citanie{"-3\n", -3, "\n"},
                      Citanie{"+4x\n", 4, "x\n"}, Citanie{"007\n", 7, "\n"},
                      Citanie{"65536\n", 32767, "\n"}, Citanie{"-99999\n", -32768, "\n"},
                      Citanie{"99999999999999999999999\n", 32767, "\n"},
                      Citanie{"x5\n", std::nullopt, "x5\n"}, Citanie{"-\n", std::nullopt, "\n"},
                      Citanie{"- 5\n", std::nullopt, " 5\n"}));

TEST(Konzola, LongAmountsSaturateToThirtyTwoBits) {
    Hra h;
    Terminal t{"99999999999999999999\n-99999999999\n"};
    pripoj(h.k, t);
    EXPECT_EQ(cislo(h.k, INT32_MIN, INT32_MAX), INT32_MAX);
    // The first call stops at its line end, so this one must skip that newline as leading white
    // space before it reaches the minus sign.
    EXPECT_EQ(cislo(h.k, INT32_MIN, INT32_MAX), INT32_MIN);
}

TEST(Konzola, OneLetterAnswersAndTheDiscard) {
    Hra h;
    // Enter alone answers with a line end; the discard then swallows a whole line.
    Terminal t{"ano\n\nzjedene\nN\n"};
    // znak takes the 'a' and freebuff drops "no" with its newline. The bare Enter is then consumed
    // as an answer, so the next freebuff finds no line end of its own left and eats "zjedene"
    // whole.
    pripoj(h.k, t);
    EXPECT_TRUE(ano(h.k, znak(h.k)));
    freebuff(h.k);
    EXPECT_EQ(znak(h.k), '\n');
    freebuff(h.k);
    EXPECT_EQ(znak(h.k), 'N');
    EXPECT_EQ(nevycitane(h, t), "\n");
}

TEST(Konzola, YesIsOnlyAOrCapitalAAndInEnglishY) {
    Konzola sk, en;
    en.jazyk = jazyk("en");
    ASSERT_NE(en.jazyk, nullptr);
    // Just the first byte of each string is passed, so "á" tests the lead byte of its UTF-8 form.
    // The cast keeps that byte from turning negative where char is signed.
    for (std::string odpoved : {"á", "n", "x", "1", " a", "\n", "y", "Y"})
        EXPECT_FALSE(ano(sk, static_cast<unsigned char>(odpoved[0]))) << odpoved;
    for (std::string odpoved : {"a", "A", "n", "ý", " y", "\n"})
        EXPECT_FALSE(ano(en, static_cast<unsigned char>(odpoved[0]))) << odpoved;
    EXPECT_TRUE(ano(sk, 'a') && ano(sk, 'A'));
    EXPECT_TRUE(ano(en, 'y') && ano(en, 'Y'));
}

// A catalog's letters: one lowercase letter each, the three means apart;
// a catalog that fails this does not build.
TEST(Konzola, APromptsLettersNeverCollide) {
    EXPECT_TRUE(katalog::dobre(Pismena{}));
    // The English letters pass although B serves both the bus and the bank: those are separate
    // prompts, so a letter may repeat between them but not among the means of transport.
    EXPECT_TRUE(katalog::dobre(jazyk("en")->pismena));
    EXPECT_FALSE(katalog::dobre(Pismena{'y', 't', 't', 'f', 'b'}));
    EXPECT_FALSE(katalog::dobre(Pismena{'y', 't', 'b', 'b', 'b'}));
    EXPECT_FALSE(katalog::dobre(Pismena{0, 't', 'b', 'f', 'b'}));
    EXPECT_EQ(jazyk("sk"), &slovencina);
    EXPECT_EQ(jazyk("de"), nullptr);
    EXPECT_EQ(jazyky(), "sk, en");
}

namespace {

// A .po string's C escapes undone.
std::string bez_uvodzoviek(std::string_view r) {
    std::string s;
    // Starts after the opening quote and stops before the closing one. Writing i + 1 < size
    // instead of subtracting from the size keeps an empty view from underflowing. Escapes other
    // than n, t and a yield the character itself, which covers the quote and the backslash.
    for (size_t i = 1; i + 1 < r.size(); ++i) {
        if (r[i] != '\\') {
            s += r[i];
            continue;
        }
        const char c = r[++i];
        s += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'a' ? '\a' : c;
    }
    return s;
}

} // namespace

// A catalog finds a text by its original's 32-bit key: no two texts of the
// template (translated anywhere or not) share one, so no text not yet
// translated is ever shown as another's translation.
TEST(Konzola, NoTwoTextsShareAKey) {
    std::ifstream f(SABLONA);
    ASSERT_TRUE(f) << SABLONA;
    std::map<uint32_t, std::string> kluce;
    // pole points at the string that a following quoted line continues, or is null when such lines
    // are to be ignored.
    std::string riadok, kontext, original, *pole = nullptr;
    size_t textov = 0;
    // Closes one entry. An empty original, as in the template's header or after repeated blank
    // lines, is not counted. emplace keeps the earlier text on a clash, so the failure names both.
    // The context is cleared too, or it would leak into the next entry's key.
    auto koniec = [&] {
        if (!original.empty()) {
            ++textov;
            const auto [i, nove] = kluce.emplace(kluc_vety(kontext, original), original);
            EXPECT_TRUE(nove) << original << " and " << i->second;
        }
        kontext.clear();
        original.clear();
        pole = nullptr;
    };
    while (std::getline(f, riadok)) {
        if (riadok.empty()) koniec();
        if (riadok.starts_with("msgctxt ")) {
            kontext = bez_uvodzoviek(riadok.substr(8));
            pole = &kontext;
        } else if (riadok.starts_with("msgid ")) {
            original = bez_uvodzoviek(riadok.substr(6));
            pole = &original;
        } else if (riadok.starts_with("\"") && pole) {
            *pole += bez_uvodzoviek(riadok);
        } else if (!riadok.starts_with("#")) {
            // Any other keyword, such as msgstr, ends the collecting; otherwise its continuation
            // lines would be appended to the original and change the key.
            pole = nullptr;
        }
    }
    // The last entry may have no blank line after it. If it had one, this call finds an empty
    // original and adds nothing.
    koniec();
    // Guards against passing on a template that was opened but hardly parsed.
    EXPECT_GT(textov, 150u);
}

// gettext's variables, in its order: the catalog of the messages.
TEST(Konzola, TheMessagesLanguageIsGettexts) {
    const Jazyk *sk = jazyk_hlasok(nullptr, nullptr, nullptr, "sk_SK.UTF-8");
    ASSERT_NE(sk, nullptr);
    EXPECT_STREQ(sk->kod, "sk");
    // A null result means the messages stay in their original English. LC_ALL outranks
    // LC_MESSAGES, which outranks LANG; the LANGUAGE list comes before them unless the locale they
    // give is C or POSIX. So "de:sk" passes over de to reach sk, "en:sk" stops at en, and "de"
    // alone does not fall back to LANG.
    const struct {
        const char *language, *lc_all, *lc_messages, *lang;
        const Jazyk *j;
    } pripady[] = {
        {nullptr, nullptr, nullptr, nullptr, nullptr},
        {"", "", "", "", nullptr},
        {nullptr, nullptr, nullptr, "sk", sk},
        {nullptr, nullptr, nullptr, "sk_SK@euro", sk},
        {nullptr, nullptr, "sk_SK.UTF-8", "en_US.UTF-8", sk},
        {nullptr, "C", "sk_SK.UTF-8", nullptr, nullptr},
        {nullptr, "C.UTF-8", nullptr, "sk_SK.UTF-8", nullptr},
        {"sk", nullptr, nullptr, "POSIX", nullptr},
        {"sk", nullptr, nullptr, "de_DE.UTF-8", sk},
        {"de:sk", nullptr, nullptr, "en_US.UTF-8", sk},
        {"en:sk", nullptr, nullptr, "sk_SK.UTF-8", nullptr},
        {"de", nullptr, nullptr, "sk_SK.UTF-8", nullptr},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", nullptr},
    };
    for (const auto &p : pripady)
        EXPECT_EQ(jazyk_hlasok(p.language, p.lc_all, p.lc_messages, p.lang), p.j)
            << (p.language ? p.language : "-") << " " << (p.lc_all ? p.lc_all : "-") << " "
            << (p.lc_messages ? p.lc_messages : "-") << " " << (p.lang ? p.lang : "-");
    hovor(sk);
    EXPECT_EQ(hlaska("unexpected argument '%s'", "x"), "nečakaný argument 'x'");
    // The chosen language outlives the call, so it is reset here, which also keeps it from
    // reaching tests run later in the same process.
    hovor(nullptr);
    EXPECT_STREQ(hl("unexpected argument '%s'"), "unexpected argument '%s'");
}

TEST(Konzola, PushedBackByteIsReadFirst) {
    Hra h;
    Terminal t{"b\n"};
    pripoj(h.k, t);
    EXPECT_EQ(znak(h.k), 'b');
    // Two newlines are now waiting, the returned one and the terminal's own. freebuff must use up
    // the first and leave the second, which the last check sees.
    vrat(h.k, '\n');
    freebuff(h.k); // stops at the byte put back
    EXPECT_EQ(nevycitane(h, t), "\n");
}

// Each kind of read ends at the end of input, and every read after it at
// once, without asking for more.
TEST(Konzola, EndOfInputEndsEveryKindOfRead) {
    const std::pair<const char *, std::function<void(Konzola &)>> citania[] = {
        {"a", [](Konzola &k) { znak(k); }},
        {"bez konca riadku", [](Konzola &k) { freebuff(k); }},
        {"  \n\n", [](Konzola &k) { cislo(k, 0, 10); }},
        {"-", [](Konzola &k) { cislo(k, 0, 10); }},
    };
    for (const auto &[vstup, citaj] : citania) {
        Hra h;
        Terminal t{vstup};
        pripoj(h.k, t);
        // One read may return the last byte without noticing the end: with "a", the second znak is
        // what sets dosiel. The limit of 10 turns a read that misses the end into a failure
        // instead of a hang.
        for (int i = 0; i < 10 && !h.k.dosiel; ++i) citaj(h.k);
        ASSERT_TRUE(h.k.dosiel) << vstup;
        // Once the end is seen this count must stand still, as a further request could make a
        // player at a real terminal end the input again.
        const long long citani = t.citani;
        EXPECT_EQ(znak(h.k), EOF) << vstup;
        freebuff(h.k);
        EXPECT_EQ(cislo(h.k, 0, 10), std::nullopt) << vstup;
        EXPECT_EQ(t.citani, citani) << vstup;
    }
}

TEST(Konzola, OutputIsWrittenOnceBeforeEachWait) {
    Hra h;
    Terminal t{"a\nb\n"};
    pripoj(h.k, t);
    // text and pis only collect output; it reaches the terminal when a read has to wait for input.
    // Three reads here therefore make two writes.
    text(h.k, "prvá ");
    pis(h.k, "%d > ", 1);
    EXPECT_EQ(t.von, "");
    znak(h.k);
    EXPECT_EQ(t.von, "prvá 1 > ");
    text(h.k, "druhá > ");
    znak(h.k); // '\n' is still pending: no wait, nothing written
    EXPECT_EQ(t.von, "prvá 1 > ");
    znak(h.k);
    EXPECT_EQ(t.von, "prvá 1 > druhá > ");
    EXPECT_EQ(h.k.zapisy, 2);
}

TEST(Konzola, ClearScreenOnATerminalAndOffIt) {
    Hra h;
    Terminal t;
    pripoj(h.k, t);
    zmaz(h.k);
    h.k.terminal = true;
    zmaz(h.k);
    // No read follows that would write the output out, so it is flushed by hand. The form feed
    // comes from the first zmaz, the escape sequences from the second.
    vyprazdni(h.k);
    EXPECT_EQ(t.von, "\f\x1b[H\x1b[2J");
}

TEST(Konzola, HourWord) {
    // Slovak has one form for 1, another for 2 to 4 and a third for the rest, which here includes
    // zero, 21 and the negative counts.
    const std::pair<int, const char *> tvary[] = {{0, "hodín"},  {1, "hodinu"}, {2, "hodiny"},
                                                  {4, "hodiny"}, {5, "hodín"},  {21, "hodín"},
                                                  {-1, "hodín"}, {-2, "hodín"}};
    const Konzola sk;
    for (auto [pocet, slovo] : tvary) EXPECT_STREQ(cas(sk, pocet), slovo) << pocet;
    // English by its catalog's rule: one is singular, any other count plural.
    Konzola en;
    en.jazyk = jazyk("en");
    // Here -1 takes the singular, unlike in the Slovak table, where it shares the form of zero.
    const std::pair<int, const char *> anglicky[] = {{1, "hour"},   {2, "hours"}, {5, "hours"},
                                                     {21, "hours"}, {0, "hours"}, {-1, "hour"}};
    for (auto [pocet, slovo] : anglicky) EXPECT_STREQ(cas(en, pocet), slovo) << pocet;
}

TEST(Konzola, BytesFromElsewhereAreShownAsAnEchoOrAsOneLineThatSteersNothing) {
    // The echo keeps tabs and newlines and shows other ASCII controls in caret form, so 0x1b
    // becomes ^[; the one-line form puts ? for each of them. A well-formed C1 control gives one ?
    // for its two bytes, while malformed input gives one per byte, hence six for the overlong form
    // and the surrogate.
    const struct {
        std::string dnu, ozvena, riadok;
    } pripady[] = {
        {"Ľudo a\tb\n", "Ľudo a\tb\n", "Ľudo a?b?"},
        {"\x1b]0;T\x07", "^[]0;T^G", "?]0;T?"},
        {"\x01\r\x7f", "^A^M^?", "???"},
        {"\xc2\x80\xc2\x9f\xc2\xa0", "??\xc2\xa0", "??\xc2\xa0"}, // C1 controls; NBSP stays
        {"\x9b\xff\xc3", "???", "???"},                           // malformed, cut short
        {"\xe0\x80\xaf\xed\xa0\x80", "??????", "??????"},         // overlong, a surrogate
        {"\xf0\x9f\x9a\x8c", "\xf0\x9f\x9a\x8c", "\xf0\x9f\x9a\x8c"},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.dnu);
        EXPECT_EQ(ozvena(p.dnu), p.ozvena);
        EXPECT_EQ(bez_riadiacich(p.dnu), p.riadok);
    }
}
