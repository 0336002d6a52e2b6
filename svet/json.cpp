// SPDX-License-Identifier: MIT
#include "svet/json.h"

#include <cerrno>
#include <cstdlib>

namespace {

// A recursive descent goes once over the text with one shared position and builds a tree of
// `Hodnota`. `citaj_json` starts it at depth 0 and hands the tree out only when the whole text was
// used up. The lookups after it all go through `operator[]` and turn an absent member or one of
// another kind into none. A step that fails may leave the position moved and its value half
// filled, so a failure has to end the whole reading. The text is only viewed and must outlive the
// reading, while the values own their strings.
struct Citac {
    std::string_view t;
    size_t i = 0;

    void medzery() {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
    }
    // Moves on only at a match, so a failed try leaves the place for the next alternative. Near
    // the end `substr` gives fewer bytes, which compare unequal.
    bool je(std::string_view s) {
        if (t.substr(i, s.size()) != s) return false;
        i += s.size();
        return true;
    }
    // Four hex digits of a \u escape.
    std::optional<uint32_t> hex4() {
        if (i + 4 > t.size()) return std::nullopt;
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = t[i++];
            // Each digit moves the earlier ones up four bits: "00e9" goes 0, 0, 14, then 14 * 16 +
            // 9 = 233.
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return v;
    }
    // `c` is at most 0x10FFFF and no half of a pair, as `retazec` sees to it. 0xE9 becomes the
    // bytes 0xC3 0xA9.
    static void utf8(std::string &s, uint32_t c) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    bool retazec(std::string &s) {
        if (!je("\"")) return false;
        while (i < t.size()) {
            const char c = t[i++];
            if (c == '"') return true;
            // Compared unsigned: where `char` is signed, the bytes of UTF-8 from 0x80 up would be
            // negative and refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                s += c;
                continue;
            }
            if (i >= t.size()) return false;
            switch (t[i++]) {
            case '"': s += '"'; break;
            case '\\': s += '\\'; break;
            case '/': s += '/'; break;
            case 'b': s += '\b'; break;
            case 'f': s += '\f'; break;
            case 'n': s += '\n'; break;
            case 'r': s += '\r'; break;
            case 't': s += '\t'; break;
            case 'u': {
                auto c1 = hex4();
                if (!c1) return false;
                uint32_t z = *c1;
                if (z >= 0xD800 && z < 0xDC00) { // a pair's first half: its second must follow
                    if (!je("\\u")) return false;
                    const auto c2 = hex4();
                    if (!c2 || *c2 < 0xDC00 || *c2 >= 0xE000) return false;
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    z = 0x10000 + ((z - 0xD800) << 10) + (*c2 - 0xDC00);
                } else if (z >= 0xDC00 && z < 0xE000) {
                    return false;
                }
                utf8(s, z);
                break;
            }
            default: return false;
            }
        }
        return false;
    }
    bool cislo(Hodnota &h) {
        const size_t od = i;
        je("-");
        const size_t cifry = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        // At least one digit, and no zero before others: "0" and "-0" pass, "-" and "01" do not.
        if (i == cifry || (t[cifry] == '0' && i > cifry + 1)) return false;
        bool cele = true;
        if (je(".")) {
            cele = false;
            const size_t z = i;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
            if (i == z) return false;
        }
        if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
            cele = false;
            ++i;
            if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
            const size_t z = i;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
            if (i == z) return false;
        }
        h.druh = Hodnota::Druh::cislo;
        if (cele) {
            // `strtoll` sets `errno` on overflow but never clears it. 9223372036854775808 is thus
            // still a number, with `cele` left empty, as it is for 1.0 and 1e3.
            errno = 0;
            const long long v =
                std::strtoll(std::string(t.substr(od, i - od)).c_str(), nullptr, 10);
            if (errno == 0) h.cele = v;
        }
        return true;
    }
    bool hodnota(Hodnota &h, int hlbka) {
        // The outermost value is at depth 0, so a value inside 64 arrays is refused; this bounds
        // the recursion's stack.
        if (hlbka >= 64) return false; // 64 levels at most
        medzery();
        if (i >= t.size()) return false;
        const char c = t[i];
        if (c == '{') {
            ++i;
            h.druh = Hodnota::Druh::objekt;
            medzery();
            // An empty object ends here: after a comma the loop demands another key, so {"a":1,}
            // is refused.
            if (je("}")) return true;
            for (;;) {
                medzery();
                std::string k;
                if (!retazec(k)) return false;
                medzery();
                if (!je(":")) return false;
                Hodnota v;
                if (!hodnota(v, hlbka + 1)) return false;
                h.polozky.emplace_back(std::move(k), std::move(v));
                medzery();
                if (je("}")) return true;
                if (!je(",")) return false;
            }
        }
        if (c == '[') {
            ++i;
            h.druh = Hodnota::Druh::pole;
            medzery();
            if (je("]")) return true;
            for (;;) {
                Hodnota v;
                if (!hodnota(v, hlbka + 1)) return false;
                h.prvky.push_back(std::move(v));
                medzery();
                if (je("]")) return true;
                if (!je(",")) return false;
            }
        }
        if (c == '"') {
            h.druh = Hodnota::Druh::text;
            return retazec(h.text);
        }
        // What follows the word is left to the caller, which finds neither a comma, a bracket nor
        // the end in "truex".
        if (je("true")) return h.druh = Hodnota::Druh::pravda, true;
        if (je("false")) return h.druh = Hodnota::Druh::nepravda, true;
        if (je("null")) return h.druh = Hodnota::Druh::nic, true;
        return cislo(h);
    }
};

} // namespace

const Hodnota *Hodnota::operator[](std::string_view k) const {
    const Hodnota *r = nullptr;
    // Goes on to the end, so that of {"a":1,"a":2} the 2 is found. A value that is no object has
    // no members and gives null. The pointer holds only while this value lives unchanged.
    for (const auto &[meno, v] : polozky)
        if (meno == k) r = &v;
    return r;
}

Hodnota citaj_json(std::string_view t) {
    Citac c{t};
    Hodnota h;
    if (!c.hodnota(h, 0)) return {};
    c.medzery();
    // Anything left after the blanks spoils the whole: "1 2" gives `zla`, not 1.
    if (c.i != t.size()) return {};
    return h;
}

std::optional<int64_t> cislo(const Hodnota &j, std::string_view k) {
    const Hodnota *v = j[k];
    // No look at the kind is needed, since the reader sets `cele` for numbers alone.
    return v ? v->cele : std::nullopt;
}

std::optional<bool> pravda(const Hodnota &j, std::string_view k) {
    const Hodnota *v = j[k];
    // None is kept apart from false, so that the caller picks what an absent member means.
    if (!v || (v->druh != Hodnota::Druh::pravda && v->druh != Hodnota::Druh::nepravda))
        return std::nullopt;
    return v->druh == Hodnota::Druh::pravda;
}

std::optional<std::string> retazec(const Hodnota &j, std::string_view k) {
    const Hodnota *v = j[k];
    if (!v || v->druh != Hodnota::Druh::text) return std::nullopt;
    return v->text;
}

// Points into `j`, which must outlive its use; an empty array gives a pointer, not null.
const std::vector<Hodnota> *pole(const Hodnota &j, std::string_view k) {
    const Hodnota *v = j[k];
    return v && v->druh == Hodnota::Druh::pole ? &v->prvky : nullptr;
}
