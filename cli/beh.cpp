// SPDX-License-Identifier: MIT
#include "cli/beh.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "cli/kluc.h"
#include "konzola/hlasky.h"
#include "nahravka/nahravka.h"
#include "protokol/protokol.h"

Nedostupny::Nedostupny(std::string p, std::string ch, Sklad z)
    : preco(std::move(p)), chyba_(std::move(ch)), zaloha(std::move(z)) {}
std::string Nedostupny::novy(uint32_t &, bool) {
    return preco;
}
Sklad Nedostupny::sklad(std::function<std::string()>) {
    return zaloha;
}
std::string Nedostupny::chyba() const {
    return chyba_;
}
std::string Nedostupny::odovzdaj(const std::string &, const std::string &, std::optional<Tabulka> &,
                                 std::optional<Miesto> &) {
    return preco;
}
std::string Nedostupny::zive(std::vector<ZivaHra> &) {
    return preco;
}
Svet::Sledovanie Nedostupny::sleduj(long long) {
    return [p = preco](std::string &, std::string &, std::string &chyba) {
        chyba = p;
        return false;
    };
}

std::shared_ptr<Svet> nedostupny(std::string preco, std::string chyba, Sklad zaloha) {
    return std::make_shared<Nedostupny>(std::move(preco), std::move(chyba), std::move(zaloha));
}

namespace {

// An argument as a shell takes it back whole: as it is when nothing in it
// is the shell's, else in single quotes.
std::string do_shellu(const std::string &a) {
    if (!a.empty() && a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_@%+=:,./-") == std::string::npos)
        return a;
    std::string q = "'";
    for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A command for the person to paste: this program, as it was invoked.
std::string prikaz(const Volby &v, std::initializer_list<std::string> argumenty) {
    std::string p = do_shellu(v.program);
    for (const std::string &a : argumenty) {
        p += ' ';
        p += do_shellu(a);
    }
    return p;
}

// A mode that only prints: its output must have reached its reader.
int vypisane(Hra &h, const Hlas &hlas) {
    vyprazdni(h.k);
    if (!h.k.chyba_vystupu) return 0;
    hlas("vandrola: " + hlaska("standard output: %s", std::strerror(h.k.chyba_vystupu)) + "\n");
    return 1;
}

// Each line of the recording as the game goes; the first failure to write
// one is kept for the end.
Zapis nahravka(const Zapisovac &z, const std::string &cesta, std::shared_ptr<std::string> chyba) {
    return [z, cesta, chyba](const std::string &riadok) {
        if (chyba->empty() && !z(riadok)) *chyba = cesta + ": " + std::strerror(errno);
    };
}

// The recording in the file at `cesta`, or why there is none.
Citanie zo_suboru(const Sluzby &sl, const std::string &cesta) {
    std::string data;
    if (std::string e = sl.nacitaj(cesta, data); !e.empty()) return {std::nullopt, e};
    return precitaj(data);
}

// The recording played back at its pace (pauses cut to two seconds), the
// answers echoed where a terminal would show them, and as a cast.
// A recording played back at `rychlost` (0: at once), its answers also to
// `cast` (if any) at the cast's clock `cas`.
void prehraj(Hra &h, const Nahravka &n, double rychlost_, const Sluzby &sl, const Zapis &cast,
             const std::shared_ptr<double> &cas) {
    auto posledny = std::make_shared<int64_t>(0);
    prehravaj(h.k, n, [=, &sl](const Vstup &x) {
        const int64_t krok = std::min<int64_t>(x.ms - *posledny, 2000);
        *posledny = x.ms;
        const double rychlost = rychlost_ > 0 ? rychlost_ : 1;
        if (rychlost_ > 0) sl.spi(static_cast<int64_t>(static_cast<double>(krok) / rychlost));
        *cas += static_cast<double>(krok) / 1000 / rychlost;
        // The answers are the recording author's bytes, not the game's: shown
        // as an echo shows them, so that none of them acts on the terminal.
        const std::string echo = ozvena(x.bajty);
        sl.ozvena(echo);
        if (cast) cast(cast_udalost(*cas, echo));
    });
    h.sklad = prehravany(n);
    h.semienko = static_cast<uint32_t>(n.seed);
    h.k.jazyk = &jazyk_nahravky(n);
    hraj(h); // the recorded game's own failures are part of its screen, not this run's
}

int prehraj(Hra &h, const Volby &v, const Sluzby &sl, const Hlas &hlas) {
    Citanie c = zo_suboru(sl, v.prehraj);
    std::string e = c.chyba;
    if (!e.empty()) {
        hlas("vandrola: " + v.prehraj + ": " + e + "\n");
        return 1;
    }
    const Nahravka &n = *c.n;
    auto chyba = std::make_shared<std::string>();
    Zapis cast;
    if (!v.cast.empty()) {
        Zapisovac z;
        if (e = sl.vytvor(v.cast, z); !e.empty()) {
            hlas("vandrola: " + v.cast + ": " + e + "\n");
            return 1;
        }
        cast = nahravka(z, v.cast, chyba);
        cast(cast_hlavicka());
    }
    auto cas = std::make_shared<double>(0); // the cast's clock, in seconds
    const auto von = h.k.zapis;
    // A cast is a terminal's view, whatever this replay's own output is: a
    // screen cleared by a form feed off a terminal is cleared by its codes.
    const bool terminal = h.k.terminal;
    h.k.zapis = [von, cast, cas, terminal](const char *b, size_t m) {
        if (cast) {
            std::string t(b, m);
            for (size_t i = 0; !terminal && (i = t.find('\f', i)) != std::string::npos;
                 i += sizeof kody_zmazania - 1)
                t.replace(i, 1, kody_zmazania);
            cast(cast_udalost(*cas, t));
        }
        return von(b, m);
    };
    prehraj(h, n, v.rychlost, sl, cast, cas);
    if (chyba->empty()) return 0;
    hlas("vandrola: " + *chyba + "\n");
    return 1;
}

// One game followed to its end on `h`: the game so far at once, then each
// answer as it comes, echoed as a replay echoes them.
int sleduj_hru(Hra &h, Svet &svet, long long id, const Volby &v, const Sluzby &sl,
               const Hlas &hlas) {
    struct Zdroj {
        Svet::Sledovanie dalej;
        std::string cast, koniec, chyba; // `cast`: a line not yet whole
        size_t bajtov = 0;
        bool skoncila = false;
        Citac r;   // the recording so far, read a part at a time as it comes
        Citania c; // its reads as they come
        bool hlava() const { return r.riadkov >= 3 && r.chyba.empty(); }
        // Waits for more of the game: false once it has ended.
        bool viac() {
            if (skoncila) return false;
            std::string s;
            if (!dalej(s, koniec, chyba)) return !(skoncila = true);
            // A recording's bound holds for one followed, whatever the server sends.
            if (bajtov + s.size() > najviac_nahravky) {
                chyba = hl("the game is over the bound of a recording");
                return !(skoncila = true);
            }
            bajtov += s.size();
            cast += s;
            const size_t cele = cast.rfind('\n') + 1; // 0 when no line is whole
            if (!citaj_dalej(r, std::string_view(cast).substr(0, cele))) {
                chyba = "not a recording: " + r.chyba;
                return !(skoncila = true);
            }
            cast.erase(0, cele);
            for (size_t i = c.vstupy.size(); i < r.n.vstupy.size(); ++i)
                c.vstupy.push_back(r.n.vstupy[i]);
            return true;
        }
    };
    auto z = std::make_shared<Zdroj>();
    z->dalej = svet.sleduj(id);
    while (!z->hlava() && z->viac()) {
    }
    const std::string ktora = "vandrola: " + v.server + ": game " + std::to_string(id) + ": ";
    if (!z->hlava()) {
        hlas(ktora + bez_riadiacich(z->chyba.empty() ? hl("it could not be followed") : z->chyba) +
             "\n");
        return 1;
    }
    h.semienko = static_cast<uint32_t>(z->r.n.seed);
    h.k.jazyk = &jazyk_nahravky(z->r.n);
    const auto echo = [&sl](const Vstup &x) { sl.ozvena(ozvena(x.bajty)); };
    h.k.citaj = [z, echo](char *b, size_t kolko) -> long {
        while (z->c.minute())
            if (!z->viac()) return 0;
        return z->c.daj(b, kolko, echo);
    };
    // The table as the game read it and saved it, once those lines have come.
    Sklad s;
    s.over = [] { return std::string(); };
    s.nacitaj = [z](bool len_citat) {
        while (z->r.n.tab == Nahravka::Tab::ziadna && z->viac()) {
        }
        return prehravany(z->r.n).nacitaj(len_citat);
    };
    s.uprav = [z](Tabulka &t, const Zmena &zmen) {
        while (!z->r.n.cerstva && !z->r.n.ulozenie && z->viac()) {
        }
        return prehravany(z->r.n).uprav(t, zmen);
    };
    h.sklad = s;
    hraj(h); // the followed game's own failures are part of its screen
    // Its server lost before the game's end: what was shown is not all.
    if (!z->chyba.empty()) {
        vypisane(h, hlas);
        hlas(ktora + hlaska("the server was lost: %s", bez_riadiacich(z->chyba).c_str()) + "\n");
        return 1;
    }
    return 0;
}

// The most watched game followed, then the next, on and on; when none is
// being played, a recording of the world top ten played back. Each on a
// game of its own (the game clears its screen as it begins), until the
// output is lost or the server can't be had.
int televizia(Hra &h, Svet &svet, const Volby &v, const Sluzby &sl, const Hlas &hlas) {
    for (;;) {
        Hra g;
        g.k.zapis = h.k.zapis;
        g.k.terminal = h.k.terminal;
        g.hodinky = h.hodinky;
        std::vector<ZivaHra> hry;
        if (std::string e = svet.zive(hry); !e.empty()) {
            hlas("vandrola: " + v.server + ": " + e + "\n");
            return 1;
        }
        std::string n;
        Citanie c;
        if (!hry.empty()) {
            if (sleduj_hru(g, svet, hry.front().id, v, sl, hlas) != 0) sl.spi(1000);
        } else if (svet.z_desiatky(n).empty() && (c = precitaj(n)).chyba.empty()) {
            auto cas = std::make_shared<double>(0);
            prehraj(g, *c.n, 1, sl, {}, cas);
        } else {
            sl.spi(10000); // nothing to show yet (or nothing it can): asked again in a while
        }
        vyprazdni(g.k);
        if (g.k.chyba_vystupu) {
            hlas("vandrola: " + hlaska("standard output: %s", std::strerror(g.k.chyba_vystupu)) +
                 "\n");
            return 1;
        }
    }
}

// The games being played at the server, a line each; or one of them
// followed to its end: the game so far at once, then each answer as it
// comes, echoed as a replay echoes them.
int sleduj(Hra &h, const Volby &v, const Sluzby &sl, const Hlas &hlas) {
    const std::shared_ptr<Svet> svet = sl.svet(v.server, h.sklad);
    if (!svet) {
        hlas("vandrola: " + v.server + ": " + hl("this build has no network client") + "\n");
        return 1;
    }
    if (!v.ziva && !v.tv) {
        std::vector<ZivaHra> hry;
        if (std::string e = svet->zive(hry); !e.empty()) {
            hlas("vandrola: " + v.server + ": " + e + "\n");
            return 1;
        }
        if (hry.empty()) {
            text(h.k, "Práve sa nehrá žiadna hra.\n");
            return vypisane(h, hlas);
        }
        text(h.k, "Hry, ktoré sa práve hrajú:\n  číslo     deň  ostáva km  divákov\n");
        for (const ZivaHra &z : hry) {
            char r[80];
            std::snprintf(r, sizeof r, "%7lld %7lld %11lld %8lld\n", z.id, z.den, z.ostava,
                          z.divaci);
            text(h.k, r);
        }
        surovo(h.k, "Sleduj jednu: " + prikaz(v, {"--server", v.server, "--watch"}) + " ČÍSLO\n");
        return vypisane(h, hlas);
    }
    if (v.tv) return televizia(h, *svet, v, sl, hlas);
    return sleduj_hru(h, *svet, *v.ziva, v, sl, hlas);
}

// A kept world game handed over again: the world table's screen as the
// game's end shows it, and the file removed once the world has the game.
int odovzdaj(Hra &h, const Volby &v, const Sluzby &sl, const Hlas &hlas) {
    const std::shared_ptr<Svet> svet = sl.svet(v.server, h.sklad);
    if (!svet) {
        hlas("vandrola: " + v.server + ": " + hl("this build has no network client") + "\n");
        return 1;
    }
    const Citanie c = zo_suboru(sl, v.odovzdaj);
    std::string e = c.chyba;
    if (e.empty() && !c.n->listok) e = hl("no ticket in it: not a game kept for the world");
    if (e.empty() && c.n->odrezana) e = hl("its last line is cut short");
    if (!e.empty()) {
        hlas("vandrola: " + v.odovzdaj + ": " + e + "\n");
        return 1;
    }
    std::optional<Tabulka> t;
    std::optional<Miesto> m;
    if (e = svet->odovzdaj(kanonicka(*c.n), *c.n->listok, t, m); !e.empty()) {
        hlas("vandrola: " + v.server + ": " + e + "\n");
        return 1;
    }
    if (sl.odklad().zmaz) sl.odklad().zmaz(v.odovzdaj);
    if (t) ukaz(h.k, *t, h.k.terminal);
    ukaz_miesto(h.k, m);
    return vypisane(h, hlas);
}

// The player's key for a server, printed as the line to copy by hand; made
// first if there is none, so that it can be taken elsewhere before a game.
int kluc_von(Hra &h, const Volby &v, const Sluzby &sl, const Hlas &hlas) {
    const Odklad &o = sl.odklad();
    if (!o.kluc) {
        hlas("vandrola: " + v.server + ": " + hl("this platform keeps no player's keys") + "\n");
        return 1;
    }
    std::string e;
    const std::string k = o.kluc(v.server, true, e);
    if (k.empty()) {
        hlas("vandrola: " + e + "\n");
        return 1;
    }
    surovo(h.k, riadok_kluca(k) + "\n");
    return vypisane(h, hlas);
}

// A key's line read from the input and kept for the server. A different
// key kept is replaced only when asked to, and printed first, so that it
// is not lost with its name if the new one was a mistake.
int kluc_dnu(Hra &h, const Volby &v, const Sluzby &sl, const Hlas &hlas) {
    const Odklad &o = sl.odklad();
    if (!o.kluc || !o.vloz_kluc) {
        hlas("vandrola: " + v.server + ": " + hl("this platform keeps no player's keys") + "\n");
        return 1;
    }
    std::string riadok;
    for (int c; riadok.size() <= 1000 && (c = znak(h.k)) != EOF && c != '\n';)
        riadok += static_cast<char>(c);
    if (h.k.chyba_vstupu) {
        hlas("vandrola: " + hlaska("standard input: %s", std::strerror(h.k.chyba_vstupu)) + "\n");
        return 1;
    }
    std::string e;
    const std::string k = z_riadku_kluca(riadok, e);
    if (k.empty()) {
        hlas("vandrola: " + hlaska("standard input: not a player's key: %s", e.c_str()) + "\n");
        return 1;
    }
    const std::string stary = o.kluc(v.server, false, e);
    if (!e.empty()) {
        hlas("vandrola: " + e + "\n");
        return 1;
    }
    if (stary == k) return 0;
    if (!stary.empty()) {
        if (!v.nahrad) {
            hlas("vandrola: " + v.server + ": " +
                 hl("another key is kept for this server; --force replaces it (printing it "
                    "first)") +
                 "\n");
            return 1;
        }
        surovo(h.k, riadok_kluca(stary) + "\n");
        if (const int r = vypisane(h, hlas); r != 0) return r; // kept, not lost unseen
    }
    if (e = o.vloz_kluc(v.server, k); !e.empty()) {
        hlas("vandrola: " + e + "\n");
        return 1;
    }
    return 0;
}

// Until when a ticket counts, as the person running the program reads it.
std::string do_kedy(long long plati_do) {
    if (plati_do <= 0) return hl("before its ticket expires");
    const std::time_t t = static_cast<std::time_t>(plati_do);
    std::tm tm{};
    char b[64];
    // TRANSLATORS: a strftime format: the date and time in UTC.
    if (!gmtime_r(&t, &tm) || !std::strftime(b, sizeof b, hl("by %Y-%m-%d %H:%M UTC"), &tm))
        return hl("before its ticket expires");
    return b;
}

} // namespace

int beh(Hra &h, const Volby &v, const std::string &predvolena, const Sluzby &sluzby,
        const Hlas &hlas) {
    switch (v.co) {
    case Volby::Co::zle:
        hlas("vandrola: " + v.chyba + "\n" + hl("Try 'vandrola --help'.\n"));
        return 2;
    case Volby::Co::pomoc: surovo(h.k, pomoc(predvolena)); return vypisane(h, hlas);
    case Volby::Co::verzia: surovo(h.k, verzia()); return vypisane(h, hlas);
    case Volby::Co::prehraj: return prehraj(h, v, sluzby, hlas);
    case Volby::Co::odovzdaj: return odovzdaj(h, v, sluzby, hlas);
    case Volby::Co::sleduj: return sleduj(h, v, sluzby, hlas);
    case Volby::Co::kluc_von: return kluc_von(h, v, sluzby, hlas);
    case Volby::Co::kluc_dnu: return kluc_dnu(h, v, sluzby, hlas);
    case Volby::Co::hraj:
    case Volby::Co::skore: break;
    }
    if (v.seed) h.semienko = static_cast<uint32_t>(*v.seed);
    if (v.jazyk) h.k.jazyk = v.jazyk;
    // A game resumed: its recording so far, played at once, then the
    // keyboard, its file added to. A journey that reached its end is not.
    std::optional<Nahravka> stara;
    size_t nechaj = 0;
    std::string stare; // its whole lines
    if (!v.pokracuj.empty()) {
        std::string data;
        std::string e = sluzby.nacitaj(v.pokracuj, data);
        Citanie c = e.empty() ? precitaj(data) : Citanie{std::nullopt, e};
        if (c.n) {
            std::string vstup;
            for (const Vstup &x : c.n->vstupy) vstup += x.bajty;
            const Overenie o = over(c.n->seed, vstup, jazyk_nahravky(*c.n));
            if (c.n->tab != Nahravka::Tab::ziadna || o.ako == Overenie::Ako::dohrana)
                c.chyba = hl("the journey in it has ended");
            else if (o.ako == Overenie::Ako::basa)
                c.chyba = hl("the journey in it ended in jail");
            else if (o.ako == Overenie::Ako::strop)
                c.chyba = hlaska("the journey in it is over the bounds: %s", o.chyba.c_str());
        }
        if (!c.n || !c.chyba.empty()) {
            hlas("vandrola: " + v.pokracuj + ": " + c.chyba + "\n");
            return 1;
        }
        // A last line cut short (the game killed as it wrote it) is dropped.
        nechaj = c.n->odrezana ? data.rfind('\n') + 1 : data.size();
        stare = data.substr(0, nechaj);
        stara = std::move(*c.n);
        h.semienko = static_cast<uint32_t>(stara->seed);
        h.k.jazyk = &jazyk_nahravky(*stara);
    }
    // For the world's table: the server's game, recorded to be handed over.
    std::shared_ptr<Svet> svet; // none: an offline game
    std::shared_ptr<std::string> pre_svet;
    if (!v.server.empty()) {
        svet = sluzby.svet(v.server, h.sklad);
        if (!svet) {
            hlas("vandrola: " + v.server + ": " + hl("this build has no network client") + "\n");
            return 1;
        }
        pre_svet = std::make_shared<std::string>(stare);
        if (stara) {
            // Played on for the ticket it was played for, kept by its seed.
            const auto l =
                sluzby.odklad().listok ? sluzby.odklad().listok(stara->seed) : std::nullopt;
            // "URL TICKET", and a day's journey's day after them.
            const std::string url = v.server + " ";
            const std::string kept = l && l->starts_with(url) ? l->substr(url.size()) : "";
            const size_t medzera = kept.find(' ');
            const std::string listok = kept.substr(0, medzera),
                              den = medzera == std::string::npos ? "" : kept.substr(medzera + 1);
            if (!listok_klienta(listok)) {
                hlas("vandrola: " + v.pokracuj + ": " +
                     hlaska("no ticket of %s is kept for this game", v.server.c_str()) + "\n");
                return 1;
            }
            svet->pokracuj(listok, stare, den);
        } else if (uint32_t seed = 0; svet->novy(seed, v.denna).empty()) {
            h.semienko = seed; // else played, and told at the end
            // A recorded game may be played on later, for this ticket (and
            // a day's for its day's table).
            const std::string den = svet->den();
            if (!v.nahraj.empty() && sluzby.odklad().drz) {
                if (std::string e = sluzby.odklad().drz(seed, v.server + " " + svet->listok() +
                                                                  (den.empty() ? "" : " " + den));
                    !e.empty())
                    hlas("vandrola: " +
                         hlaska("the ticket could not be kept to resume the game: %s", e.c_str()) +
                         "\n");
            }
        } else if (v.denna) {
            // The day's journey or none: played offline it would be no one's.
            hlas("vandrola: " + v.server + ": " + svet->chyba() + "\n");
            return 1;
        }
        h.sklad = svet->sklad([pre_svet] { return *pre_svet; });
    } else {
        h.chyba = h.sklad.over(); // before a journey played for nothing
    }
    auto chyba_nahravky = std::make_shared<std::string>();
    Zapis zapis;
    if (h.chyba.empty() && (!v.nahraj.empty() || stara)) {
        const std::string &kam = stara ? v.pokracuj : v.nahraj;
        Zapisovac z;
        if (std::string e = stara ? sluzby.pokracuj(kam, nechaj, z) : sluzby.vytvor(kam, z);
            !e.empty()) {
            hlas("vandrola: " + kam + ": " + e + "\n");
            return 1;
        }
        zapis = nahravka(z, kam, chyba_nahravky);
    }
    if (pre_svet)
        zapis = [pre_svet, subor = zapis, ziva = svet](const std::string &riadok) {
            *pre_svet += riadok;
            ziva->riadok(riadok);
            if (subor) subor(riadok);
        };
    if (zapis) {
        // The seed the game will take, taken now, so that it heads the recording.
        const uint32_t seed = h.semienko ? *h.semienko : h.hodinky() & 0xFFFF;
        h.semienko = seed;
        if (!stara) zapis(hlavicka(seed, h.k.terminal, *h.k.jazyk));
        // A resumed game's clock goes on from its last read.
        const int64_t zaciatok =
            sluzby.ms() - (stara && !stara->vstupy.empty() ? stara->vstupy.back().ms : 0);
        nahravaj(
            h.k, [&sluzby, zaciatok] { return sluzby.ms() - zaciatok; }, zapis);
        h.sklad = nahravany(h.sklad, zapis);
    }
    if (stara) {
        // Its recorded answers first, echoed as a terminal showed them.
        auto m = std::make_shared<Citania>(Citania{std::move(stara->vstupy)});
        const auto echo = [&sluzby](const Vstup &x) { sluzby.ozvena(ozvena(x.bajty)); };
        h.k.citaj = [m, zive = h.k.citaj, echo](char *b, size_t kolko) -> long {
            return m->minute() ? zive(b, kolko) : m->daj(b, kolko, echo);
        };
    }
    bool vypis = true; // the output of a mode that only prints reached its reader
    if (h.chyba.empty()) {
        if (v.co == Volby::Co::skore) {
            h.chyba = skore(h.k, h.sklad);
            vypis = vypisane(h, hlas) == 0;
        } else {
            hraj(h);
            // A world journey that reached its end is played on no more.
            if (pre_svet && (h.dohrana || h.basa) && h.semienko && sluzby.odklad().pusti)
                sluzby.odklad().pusti(*h.semienko);
            if (h.dohrana || h.basa) sluzby.dohrana();
        }
    }
    // Each failure told on a line of its own; the exit status from them all.
    if (!h.chyba.empty()) hlas("vandrola: " + h.chyba + "\n");
    if (h.k.chyba_vstupu)
        hlas("vandrola: " + hlaska("standard input: %s", std::strerror(h.k.chyba_vstupu)) + "\n");
    if (!chyba_nahravky->empty()) hlas("vandrola: " + *chyba_nahravky + "\n");
    const std::string svetova = svet ? svet->chyba() : std::string();
    if (!svetova.empty()) hlas("vandrola: " + v.server + ": " + svetova + "\n");
    if (svet && !svet->odlozena().empty()) {
        const std::string kde = svet->odlozena();
        // TRANSLATORS: where the game is kept, until when, and the command.
        hlas("vandrola: " + v.server + ": " +
             hlaska("the game is kept in %s; submit it %s with: %s", kde.c_str(),
                    do_kedy(svet->plati_do()).c_str(),
                    prikaz(v, {"--server", v.server, "--submit", kde}).c_str()) +
             "\n");
    } else if (svet && !svet->chyba_odkladu().empty() && !svetova.empty()) {
        hlas("vandrola: " + v.server + ": " +
             hlaska("the game could not be kept: %s", svet->chyba_odkladu().c_str()) + "\n");
    }
    const bool zlyhalo = !h.chyba.empty() || !vypis || h.k.chyba_vstupu ||
                         !chyba_nahravky->empty() || !svetova.empty();
    return zlyhalo ? 1 : 0;
}
