// SPDX-License-Identifier: MIT
#include "nahravka/nahravka.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

#include "konzola/text.h"
#include "protokol/protokol.h"
#include "topten/pamat.h"

namespace {

// Turns a played game into a recording of one record a line, reads recordings back and plays games
// again from them. Recording wraps the hooks of a console and of a table store, so that each read
// and table passes on unchanged and also goes to `zapis` as a line. Reading takes the lines in
// order into a `Nahravka`, stopping at the first bad one, and the replaying hooks then hand its
// reads and tables back. Apart from that, a seed and plain input can be run through a muted game,
// for its result or its days, and output can be written as terminal cast events.
const char MAGIA[] = "vandrola-nahravka";

// A whole decimal number within 0..hi, nothing else.
bool cislo(std::string_view s, long long hi, long long &von) {
    // On failure `von` keeps the value it had.
    const auto v = cele(s, 0, hi);
    if (v) von = *v;
    return v.has_value();
}

// The text after "KEY " on a line, if the line is that record.
bool je(std::string_view riadok, std::string_view kluc, std::string_view &zvysok) {
    // The space after the key is required, so "vlak" is no "v" record, and a bare "t" is none
    // either, while "t " is one with an empty rest.
    if (riadok.size() <= kluc.size() || !riadok.starts_with(kluc) || riadok[kluc.size()] != ' ')
        return false;
    zvysok = riadok.substr(kluc.size() + 1);
    return true;
}

Citanie zle(size_t riadok, const std::string &preco) {
    return {std::nullopt, "line " + std::to_string(riadok) + ": " + preco};
}

// A reason on one line of its own, whatever a path in it holds.
std::string riadok(const std::string &kluc, std::string text) {
    // A line end ends a record, so one left inside a reason would make the rest of it a line of
    // its own, which the reader would refuse.
    for (char &c : text)
        if (c == '\n') c = ' ';
    return kluc + " " + text + "\n";
}

std::string riadok_tabulky(const Nacitanie &n) {
    // The failure is looked at first: a table that could not be read is recorded by its reason
    // alone. The three forms written here are the ones the `t` branch of `riadok_nahravky` tells
    // apart.
    if (!n.ok) return riadok("t chyba", n.chyba);
    if (n.novy) return "t nova\n";
    return "t " + hex(obraz(n.t)) + "\n";
}

} // namespace

std::string hlavicka(long long seed, bool terminal, const Jazyk &j) {
    // Languages are compared by address, as there is one `slovencina` in the program. A Slovak
    // game gets no language line, and `jazyk_nahravky` reads that absence back as Slovak.
    return hlavicka(seed, terminal, verzia_pravidiel,
                    &j == &slovencina ? std::nullopt : std::optional<std::string>(j.kod));
}

std::string hlavicka(long long seed, bool terminal, std::optional<long long> pravidla,
                     const std::optional<std::string> &jazyk) {
    // The order is fixed, as the reader knows the first three lines by their number. With seed 7,
    // no terminal, rules 3 and language "en", the lines after the first are "seed 7", "terminal
    // 0", "pravidla 3" and "jazyk en"; either of the last two may be left out.
    return std::string(MAGIA) + " " + std::to_string(verzia_nahravky) + "\nseed " +
           std::to_string(seed) + "\nterminal " + (terminal ? "1" : "0") + "\n" +
           (pravidla ? "pravidla " + std::to_string(*pravidla) + "\n" : "") +
           (jazyk ? "jazyk " + *jazyk + "\n" : "");
}

const Jazyk &jazyk_nahravky(const Nahravka &n) {
    const Jazyk *j = n.jazyk ? jazyk(*n.jazyk) : nullptr;
    return j ? *j : slovencina;
}

namespace {

// A read's line added to `s` in place: a server writes hundreds a
// recording, so no line is built apart first.
void pridaj_vstup(std::string &s, int64_t ms, std::string_view bajty) {
    static const char c[] = "0123456789abcdef";
    // The longest 64-bit number takes 20 characters with its sign, so `to_chars` always has room
    // and its error needs no look.
    char cislo[24];
    const auto k = std::to_chars(cislo, cislo + sizeof cislo, ms).ptr;
    s += "v ";
    s.append(cislo, k);
    s += ' ';
    // Unsigned, so that the shift gives 0..15 for bytes from 0x80 up too. The bytes "a" and a line
    // end at 1500 ms become "v 1500 610a".
    for (unsigned char x : bajty) {
        s += c[x >> 4];
        s += c[x & 15];
    }
    s += '\n';
}

} // namespace

std::string riadok_vstupu(int64_t ms, std::string_view bajty) {
    std::string s;
    pridaj_vstup(s, ms, bajty);
    return s;
}

namespace {

std::string chyba(size_t riadok, const std::string &preco) {
    return "line " + std::to_string(riadok) + ": " + preco;
}

// Line `cislo_riadku` of a recording (without its line end) into `n`: why
// it makes the recording none, or nothing.
std::string riadok_nahravky(Nahravka &n, size_t cislo_riadku, std::string_view r) {
    // What follows the key in the record just matched; a view into `r`, so whatever `n` keeps of
    // it is copied.
    std::string_view z;
    long long x = 0;
    if (cislo_riadku == 1) {
        if (!je(r, MAGIA, z)) return "not a recording of this game";
        if (!cislo(z, 1000000, x)) return chyba(1, "not a version number");
        if (x != verzia_nahravky)
            return chyba(1, "version " + std::to_string(x) + ", this program reads version " +
                                std::to_string(verzia_nahravky));
    } else if (cislo_riadku == 2) {
        // The bound is the largest 32-bit number, as the game's seed is a `uint32_t`.
        if (!je(r, "seed", z) || !cislo(z, 4294967295LL, n.seed)) return chyba(2, "no seed");
    } else if (cislo_riadku == 3) {
        if (r != "terminal 0" && r != "terminal 1") return chyba(3, "no terminal line");
        n.terminal = r == "terminal 1";
    } else if (cislo_riadku == 4 && je(r, "pravidla", z)) {
        long long p = 0;
        if (!cislo(z, 1000000, p)) return chyba(4, "not a version of the rules");
        if (p != verzia_pravidiel)
            return chyba(4, "rules version " + std::to_string(p) + ", this program plays version " +
                                std::to_string(verzia_pravidiel));
        n.pravidla = p;
    } else if (cislo_riadku == (n.pravidla ? 5u : 4u) && je(r, "jazyk", z)) {
        // The code as the reason shows it: a short one, whatever the line holds.
        if (!jazyk(z))
            return chyba(cislo_riadku, "a game in language '" + bez_riadiacich(z.substr(0, 16)) +
                                           "', this program plays " + jazyky());
        n.jazyk = std::string(z);
    } else if (je(r, "v", z)) {
        // The first space parts the time from the bytes: in "1500 610a" it is at 4, which gives
        // 1500 ms and two bytes.
        const size_t medzera = z.find(' ');
        Vstup v;
        long long ms = 0;
        // A record without bytes is refused because a replay would hand it over as a read of
        // length 0, which the console takes for the end of the input.
        if (medzera == std::string_view::npos || !cislo(z.substr(0, medzera), INT64_MAX, ms) ||
            !z_hex(z.substr(medzera + 1), v.bajty) || v.bajty.empty())
            return chyba(cislo_riadku, "a bad input record");
        // Equal times pass: two reads may come within one millisecond.
        if (!n.vstupy.empty() && ms < n.vstupy.back().ms)
            return chyba(cislo_riadku, "time runs backwards");
        v.ms = ms;
        n.vstupy.push_back(std::move(v));
    } else if (je(r, "t", z)) {
        if (n.tab != Nahravka::Tab::ziadna) return chyba(cislo_riadku, "a second table");
        if (z == "nova") {
            n.tab = Nahravka::Tab::nova;
        } else if (z.starts_with("chyba ")) {
            // 6 is the length of "chyba ", so the bound is on the reason alone.
            if (z.size() - 6 > najviac_dovodu) return chyba(cislo_riadku, "a reason too long");
            n.tab = Nahravka::Tab::chyba;
            // `tabulka` holds the reason here and the table's bytes when loaded; `tab` says which.
            n.tabulka = z.substr(6);
        } else if (z_hex(z, n.tabulka) && n.tabulka.size() == dlzka_suboru) {
            n.tab = Nahravka::Tab::nacitana;
        } else {
            return chyba(cislo_riadku, "a bad table");
        }
    } else if (je(r, "u", z)) {
        std::string b;
        // A save follows a load, so a `u` before any `t` is refused; `kanonicka` relies on this
        // when it stops early for a recording without a table.
        if (n.tab == Nahravka::Tab::ziadna || !z_hex(z, b) || b.size() != dlzka_suboru)
            return chyba(cislo_riadku, "a bad saved table");
        // A later `u` replaces an earlier one, and so does a later `z` below; only `t` and `l` are
        // held to one.
        n.cerstva = b;
    } else if (je(r, "z", z)) {
        if (n.tab == Nahravka::Tab::ziadna) return chyba(cislo_riadku, "a save before a table");
        if (z.size() > najviac_dovodu) return chyba(cislo_riadku, "a reason too long");
        n.ulozenie = std::string(z);
    } else if (je(r, "l", z)) {
        if (n.listok || !listok_klienta(z)) return chyba(cislo_riadku, "a bad ticket");
        n.listok = std::string(z);
    } else {
        return chyba(cislo_riadku, "not a record of this version");
    }
    // An empty reason means the line was taken.
    return {};
}

} // namespace

bool citaj_dalej(Citac &c, std::string_view riadky) {
    // The first error stays in `c`, so later calls read nothing more. The line count stays there
    // as well, which lets a recording come in pieces; each piece has to end at a line's end, since
    // a last line without one is read as if it were whole.
    for (size_t poz = 0; c.chyba.empty() && poz < riadky.size();) {
        size_t koniec = riadky.find('\n', poz);
        if (koniec == std::string_view::npos) koniec = riadky.size();
        c.chyba = riadok_nahravky(c.n, ++c.riadkov, riadky.substr(poz, koniec - poz));
        poz = koniec + 1;
    }
    return c.chyba.empty();
}

Citanie precitaj(std::string_view data) {
    if (data.empty()) return {std::nullopt, "empty, not a recording"};
    const std::string meno = std::string(MAGIA) + " ";
    // The second test lets through data shorter than the name that agrees with it so far: "vandr"
    // is reported as a header cut short, not as some other file.
    if (!data.starts_with(meno) && !meno.starts_with(data))
        return {std::nullopt, "not a recording of this game"};
    // A line cut short: the game was stopped while it was written.
    const size_t cele = data.rfind('\n') + 1; // 0 when there is no line end
    Citac c;
    // Nearly every line is a read (a journey's, at most; a hostile body of
    // line ends reserves no more).
    c.n.vstupy.reserve(
        std::min<size_t>(static_cast<size_t>(std::count(data.begin(), data.end(), '\n')), 8192));
    if (!citaj_dalej(c, data.substr(0, cele))) return {std::nullopt, c.chyba};
    // The unfinished tail is never parsed. After a whole header it only marks the recording as
    // cut; before that there is no game to replay.
    if (cele < data.size()) {
        if (c.riadkov < 3) return zle(c.riadkov + 1, "the header is cut short");
        c.n.odrezana = true;
    }
    if (c.riadkov < 3) return zle(c.riadkov + 1, "the header is cut short");
    return {std::move(c.n), {}};
}

// One order whatever order the records came in: header, reads, table, saved table, reason. The
// ticket and the mark of a cut recording are left out.
std::string kanonicka(const Nahravka &n) {
    std::string s = hlavicka(n.seed, n.terminal, n.pravidla, n.jazyk);
    // Only an estimate to save reallocations: two tables at two hex digits a byte, and some room
    // for keys. A long reason just makes the string grow.
    size_t dlzka = s.size() + 4 * dlzka_suboru + 64;
    // 24 covers "v ", up to 19 digits of time, a space and the line end.
    for (const Vstup &v : n.vstupy) dlzka += 24 + 2 * v.bajty.size();
    s.reserve(dlzka);
    for (const Vstup &v : n.vstupy) pridaj_vstup(s, v.ms, v.bajty);
    switch (n.tab) {
    case Nahravka::Tab::ziadna: return s;
    case Nahravka::Tab::nova: s += "t nova\n"; break;
    case Nahravka::Tab::chyba: s += riadok("t chyba", n.tabulka); break;
    case Nahravka::Tab::nacitana: s += "t " + hex(n.tabulka) + "\n"; break;
    }
    if (n.cerstva) s += "u " + hex(*n.cerstva) + "\n";
    if (n.ulozenie) s += riadok("z", *n.ulozenie);
    return s;
}

void nahravaj(Konzola &k, std::function<int64_t()> ms, Zapis zapis) {
    // The old reader is moved into the new one before the assignment, so the wrapper calls it and
    // not itself. The clock is read after the wait, so the time is when the input came; an end or
    // an error leaves no line.
    k.citaj = [citaj = std::move(k.citaj), ms = std::move(ms), zapis](char *b, size_t n) {
        long r = citaj(b, n);
        if (r > 0) zapis(riadok_vstupu(ms(), std::string_view(b, static_cast<size_t>(r))));
        return r;
    };
}

Sklad nahravany(Sklad s, Zapis zapis) {
    // Starts as a copy, so the hooks not replaced below work as in `s`.
    Sklad v = s;
    v.nacitaj = [s, zapis](bool len_citat) {
        Nacitanie n = s.nacitaj(len_citat);
        zapis(riadok_tabulky(n));
        return n;
    };
    v.uprav = [s, zapis](Tabulka &t, const Zmena &zmen) {
        std::string e = s.uprav(t, [&](Tabulka &f) {
            // Written before `zmen` runs, so `u` holds the table as the save found it, not as it
            // left it. A save that fails before this point leaves no `u`, only its reason.
            zapis("u " + hex(obraz(f)) + "\n");
            return zmen(f);
        });
        if (!e.empty()) zapis(riadok("z", e));
        return e;
    };
    return v;
}

long Citania::daj(char *b, size_t kolko, const std::function<void(const Vstup &)> &pred) {
    // 0 is the end of the input to the console, so a replay ends where its recorded reads do.
    if (minute()) return 0;
    const Vstup &v = vstupy[dalsi];
    // The first part at the recorded time.
    if (odovzdane == 0 && pred) pred(v);
    // A recorded read larger than the buffer goes out in parts: 10 bytes asked for by 4 come as 4,
    // 4 and 2. `odovzdane` goes 4, 8 and back to 0, and only then does `dalsi` move on.
    const size_t n = std::min(kolko, v.bajty.size() - odovzdane);
    std::copy_n(v.bajty.data() + odovzdane, n, b);
    odovzdane += n;
    if (odovzdane == v.bajty.size()) {
        odovzdane = 0;
        ++dalsi;
    }
    return static_cast<long>(n);
}

void prehravaj(Konzola &k, const Nahravka &n, std::function<void(const Vstup &)> pred) {
    // Shared, as a `std::function` may be copied and its copies must go on from one position.
    auto m = std::make_shared<Citania>(Citania{n.vstupy});
    k.citaj = [m, pred = std::move(pred)](char *b, size_t kolko) { return m->daj(b, kolko, pred); };
}

Sklad prehravany(const Nahravka &n) {
    Sklad s;
    s.over = [] { return std::string(); };
    // The recording is captured by value, so the store may outlive `n`.
    s.nacitaj = [n](bool) {
        Nacitanie r;
        r.ok = n.tab != Nahravka::Tab::chyba;
        // A recording that never reached the table counts as a new one.
        r.novy = n.tab == Nahravka::Tab::nova || n.tab == Nahravka::Tab::ziadna;
        if (!r.ok) r.chyba = n.tabulka;
        r.t = z_obrazu(n.tab == Nahravka::Tab::nacitana ? n.tabulka : std::string());
        return r;
    };
    s.uprav = [n](Tabulka &t, const Zmena &zmen) {
        // The table a save found: the one recorded at the save, else the one loaded, else that of
        // an empty image.
        t = z_obrazu(n.cerstva                          ? *n.cerstva
                     : n.tab == Nahravka::Tab::nacitana ? n.tabulka
                                                        : std::string());
        zmen(t);
        // The recorded outcome, whatever the change did: a save that failed then fails now with
        // the same reason.
        return n.ulozenie.value_or("");
    };
    return s;
}

Overenie over(long long seed, std::string_view vstup, const Jazyk &j) {
    // A throwaway `Postup`, so the game runs from its first day and nothing is kept for a later
    // call.
    Postup p;
    return over(seed, vstup, p, j);
}

namespace {

// A replay's machinery: a game whose hooks reach it through one pointer,
// made once a thread and set afresh for each replay.
struct Replay {
    Hra h;
    // A view only: the input has to outlive the run.
    std::string_view vstup;
    size_t poz = 0;
    bool strop = false;
    Postup *p = nullptr;
    std::optional<Sklad> sklad;
    Replay() {
        // The hooks hold this address, so a `Replay` must stay where it was made: a copy's hooks
        // would still reach the original.
        Replay *q = this;
        h.sklad.over = [] { return std::string(); };
        h.sklad.nacitaj = [q](bool len_citat) { return q->stol().nacitaj(len_citat); };
        h.sklad.uprav = [q](Tabulka &t, const Zmena &zmen) { return q->stol().uprav(t, zmen); };
        h.stoj = [q] { q->stoj(); };
        h.k.citaj = [q](char *b, size_t n) { return q->citaj(b, n); };
        h.k.zapis = [](const char *, size_t) { return true; };
        h.k.nemy = true;
    }
    // Every field of the game as a new one has it, the hooks kept: set
    // one by one, which costs a part of a day's replay less than a new
    // game (a field added to `Hra` is set here too).
    void znova(std::string_view v, Postup &pp, const Jazyk &j) {
        vstup = v;
        poz = 0;
        strop = false;
        p = &pp;
        sklad.reset();
        h.s = Stav{};
        h.d = Den{};
        h.r.stav = 0;
        h.k.dosiel = false;
        h.k.chyba_vstupu = h.k.chyba_vystupu = 0;
        h.k.von.clear();
        h.k.vstup.clear();
        h.k.poz = 0;
        h.k.zapisy = 0;
        h.k.jazyk = &j;
        h.semienko.reset();
        h.basa = h.dohrana = false;
        h.meno.reset();
        h.chyba.clear();
        h.cast = Cast::rano;
        h.pokracuj = false;
    }
    // The table a journey's end reads: a new one, made once one does.
    Sklad &stol() {
        if (!sklad) sklad = pamatovy(std::make_shared<std::optional<std::string>>());
        return *sklad;
    }
    // Kept only where the last read ended where more input would end it
    // too: at a line end, or short of the input's end.
    void stoj() {
        // With input "a", line end, "b", a stop at position 2 is kept, but not one at 3, as more
        // input could still lengthen that last line. Each kept stop replaces the one before.
        if (poz == vstup.size() && (poz == 0 || vstup[poz - 1] != '\n')) return;
        p->ma = true;
        p->s = h.s;
        p->d = h.d;
        p->cast = h.cast;
        p->nahoda = h.r.stav;
        // Bytes the console already took but the game has not read. `poz` counts them as
        // delivered, so resuming needs both.
        p->cakajuce.assign(h.k.vstup, h.k.poz);
        p->poz = poz;
        p->jazyk = h.k.jazyk;
    }
    long citaj(char *b, size_t n) {
        // Answering with the end of input makes the game stop by itself; `strop` lets `over` tell
        // this from input that really ran out.
        if (h.s.den > strop_dni) {
            strop = true;
            return 0;
        }
        // A line a read at most: the bound is looked at every answer, not
        // every block of input, which could hold days past it.
        const size_t riadok = vstup.find('\n', poz);
        // The line end is counted in; at the end of the input this is 0, which ends it.
        const size_t do_konca =
            (riadok == std::string_view::npos ? vstup.size() : riadok + 1) - poz;
        const size_t kolko = std::min(n, do_konca);
        std::copy_n(vstup.data() + poz, kolko, b);
        poz += kolko;
        return static_cast<long>(kolko);
    }
};

} // namespace

std::vector<DenCesty> cesta(long long seed, std::string_view vstup, const Jazyk &j) {
    std::vector<DenCesty> dni;
    if (vstup.size() > strop_bajtov) return dni;
    // Its own, not the thread's one in `over`: the hooks set below refer to locals of this call,
    // and `znova` would not put the old ones back.
    Replay r;
    Postup p;
    r.znova(vstup, p, j);
    Hra &h = r.h;
    h.semienko = static_cast<uint32_t>(seed);
    // A day begins where the game shows its number, the kilometres and the cash.
    h.stoj = [&] {
        // `den` counts from 0 and the game shows it from 1. The game may stop more than once in a
        // morning, so a day already listed is not added again.
        if (h.cast == Cast::rano && (dni.empty() || dni.back().den != h.s.den + 1))
            dni.push_back({h.s.den + 1, h.s.ostava, h.s.hotovost, {}});
    };
    h.udalost = [&](Udalost u) {
        // An event before the first listed day has no day to belong to and is dropped.
        if (!dni.empty()) dni.back().udalosti.push_back(u);
    };
    hraj(h);
    return dni;
}

Overenie over(long long seed, std::string_view vstup, Postup &p, const Jazyk &j) {
    Overenie o;
    // Checked before anything runs, so `p` stays as it was.
    if (vstup.size() > strop_bajtov) {
        o.ako = Overenie::Ako::strop;
        o.chyba = "more than " + std::to_string(strop_bajtov) + " bytes of input";
        return o;
    }
    thread_local Replay r;
    r.znova(vstup, p, j);
    Hra &h = r.h;
    h.semienko = static_cast<uint32_t>(seed);
    // After `znova`, which would clear what is set here. The input has to begin with the same
    // `p.poz` bytes, and the seed be the same, as when `p` was kept; another language starts from
    // the beginning.
    if (p.ma && p.poz <= vstup.size() && p.jazyk == &j) {
        h.s = p.s;
        h.d = p.d;
        h.r.stav = p.nahoda;
        h.cast = p.cast;
        h.k.vstup = p.cakajuce;
        r.poz = p.poz;
        h.pokracuj = true;
    }
    hraj(h);
    o.dni = h.s.den;
    o.ostava = h.s.ostava;
    o.penazi = h.s.hotovost + h.s.banka;
    o.meno = h.meno;
    // Looked at first, as the bound also ends the game through its input. When none of the three
    // holds, `ako` keeps its initial value.
    if (r.strop) {
        o.ako = Overenie::Ako::strop;
        o.chyba = "more than " + std::to_string(strop_dni) + " days";
    } else if (h.basa) {
        o.ako = Overenie::Ako::basa;
    } else if (h.dohrana) {
        o.ako = Overenie::Ako::dohrana;
    }
    return o;
}

std::string cast_hlavicka() {
    return "{\"version\": 2, \"width\": 80, \"height\": 25, \"title\": \"Vandrola\"}\n";
}

// At 1.5 seconds, "a" and a line end give [1.500000, "o", "a\r\n"].
std::string cast_udalost(double sekundy, std::string_view data) {
    std::string s;
    char cas[32];
    std::snprintf(cas, sizeof cas, "%.6f", sekundy);
    s = std::string("[") + cas + ", \"o\", \"";
    for (size_t i = 0; i < data.size();) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c >= 0x80) {
            // The line is JSON and has to be well-formed UTF-8, so a sequence goes through whole,
            // and a byte that starts none becomes U+FFFD, one byte at a time.
            if (const size_t n = utf8(data, i)) {
                s.append(data.substr(i, n));
                i += n;
            } else {
                s += "\\ufffd";
                ++i;
            }
            continue;
        }
        if (c == '\n') {
            // A player acts as a raw terminal, where a line feed alone moves down without going
            // back to the first column.
            s += "\\r\\n";
        } else if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", c);
            s += u;
        } else {
            s += static_cast<char>(c);
        }
        ++i;
    }
    return s + "\"]\n";
}
