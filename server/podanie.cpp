// SPDX-License-Identifier: MIT
#include "server/podanie.h"

#include <sys/random.h>

#include <cerrno>

#include "konzola/text.h"
#include "protokol/protokol.h"
#include "server/denne.h"
#include "server/hraci.h"

std::string nahodne(size_t n) {
    std::string b(n, '\0');
    size_t mam = 0;
    while (mam < n) {
        ssize_t r = ::getrandom(b.data() + mam, n - mam, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) throw Vypadok("no random source");
        mam += static_cast<size_t>(r);
    }
    return b;
}

std::string hra_nahravky(Nahravka n) {
    n.tab = Nahravka::Tab::ziadna;
    n.cerstva.reset();
    n.ulozenie.reset();
    return kanonicka(n);
}

namespace {

Verdikt odmietnuty(int kod, std::string ako, std::string preco) {
    Verdikt v;
    v.kod = kod;
    v.ako = std::move(ako);
    v.preco = std::move(preco);
    return v;
}

// A ticket counts once. Its own recording sent again (an answer lost on the
// way) is told where its result is.
Verdikt uz_podany(const Databaza &db, const std::string &listok, const std::string &nahravka) {
    Verdikt v = odmietnuty(409, "reused_ticket", "this ticket's game was submitted already");
    const auto p = db.podany(listok);
    // The same game: the same header and reads (the table its end showed is
    // the server's in what is stored).
    const Citanie c = precitaj(nahravka);
    if (p && c.n) {
        const std::string h = hra_nahravky(*c.n);
        if (p->nahravka.compare(0, h.size(), h) == 0 && p->nahravka.size() > h.size() &&
            p->nahravka[h.size()] == 't')
            v.id = p->id;
    }
    return v;
}

} // namespace

Listok novy_listok(const Databaza &db, int64_t teraz, int64_t platnost,
                   const std::string &vlastnik) {
    Listok l;
    l.vlastnik = vlastnik;
    l.id = hex(nahodne(dlzka_listka / 2));
    const std::string b = nahodne(4);
    for (unsigned char x : b) l.seed = l.seed << 8 | x;
    l.plati_do = teraz + platnost;
    db.novy_listok(l);
    return l;
}

std::optional<Listok> listok_dna(const Databaza &db, int64_t teraz, const std::string &vlastnik,
                                 std::optional<Listok> &pokus) {
    const int64_t d = den(teraz);
    Listok l;
    l.tabulka = tabulka_dna(d);
    l.vlastnik = vlastnik;
    // One attempt a day: the first ticket is it, played to its end or not.
    if ((pokus = db.pokus(l.tabulka, vlastnik))) return std::nullopt;
    l.id = hex(nahodne(dlzka_listka / 2));
    uint32_t navrh = 0;
    for (unsigned char x : nahodne(4)) navrh = navrh << 8 | x;
    l.seed = db.seed_tabulky(l.tabulka, navrh);
    l.plati_do = (d + 1) * 86400 + hodina_navyse;
    if (db.novy_listok(l)) return l;
    pokus = db.pokus(l.tabulka, vlastnik); // asked twice at once: the other is it
    if (!pokus) throw Vypadok("the day's ticket was neither kept nor found");
    return std::nullopt;
}

Tabulka tabulka(const std::vector<Overeny> &v) {
    Tabulka t = z_obrazu({});
    for (size_t i = 0; i < v.size() && i < pocet_zaznamov; ++i) {
        t.meno[i] = v[i].meno;
        t.dni[i] = v[i].dni;
        t.penazi[i] = v[i].penazi;
    }
    return t;
}

Verdikt podaj(const Databaza &db, const std::string &id, const std::string &text, int64_t teraz,
              const Overovac &overuj, Postup od) {
    if (!listok_servera(id)) return odmietnuty(404, "unknown_ticket", "no such ticket");
    return podaj(db, db.listok(id), id, text, teraz, overuj, std::move(od));
}

Verdikt podaj(const Databaza &db, const std::optional<Listok> &l, const std::string &id,
              const std::string &text, int64_t teraz, const Overovac &overuj, Postup od) {
    if (!l || !listok_servera(id)) return odmietnuty(404, "unknown_ticket", "no such ticket");
    if (l->pouzity) return uz_podany(db, id, text);
    if (l->plati_do <= teraz) return odmietnuty(410, "expired_ticket", "this ticket has expired");
    Citanie c = precitaj(text);
    if (!c.n) return odmietnuty(400, "bad_recording", "not a recording: " + c.chyba);
    if (c.n->odrezana)
        return odmietnuty(400, "bad_recording", "not a recording: its last line is cut short");
    // The seed is the ticket's, whatever the recording says.
    if (c.n->seed != l->seed)
        return odmietnuty(422, "other_game", "the recording is of another game than its ticket's");
    std::string vstup;
    for (const Vstup &v : c.n->vstupy) vstup += v.bajty;
    const Overenie o = overuj(l->seed, vstup, od, jazyk_nahravky(*c.n));
    // A replay is paid for by its ticket, whatever it finds: one ticket buys
    // one, so that the costliest recording the bounds allow can't be sent
    // again and again.
    if (o.ako != Overenie::Ako::dohrana) db.spotrebuj(id);
    switch (o.ako) {
    case Overenie::Ako::vstup:
        return odmietnuty(422, "unfinished", "the journey is not finished in the recording");
    case Overenie::Ako::basa: return odmietnuty(422, "jail", "the journey ended in jail");
    case Overenie::Ako::strop:
        return odmietnuty(422, "too_long", "the recording is too long: " + o.chyba);
    case Overenie::Ako::dohrana: break;
    }
    // A journey that does not enter the ten as the player's game saw them
    // ends without a name typed; it is ranked among all the same.
    Verdikt v;
    v.kod = 201;
    v.ako = "accepted";
    v.vysledok.meno = o.meno.value_or("");
    v.vysledok.dni = o.dni;
    v.vysledok.penazi = o.penazi;
    v.vysledok.cas = teraz;
    v.vysledok.tabulka = l->tabulka;
    v.vysledok.vlastnik = l->vlastnik;
    if (!l->vlastnik.empty()) v.vysledok.hrac = hrac(l->vlastnik);
    if (!v.vysledok.meno.empty()) v.vysledok.zlozene = zlozene(v.vysledok.meno);
    // Stored in its one form, and with the world's table as it stood when
    // the result was ranked: what a viewer of the entry sees of the table is
    // the server's, never its author's.
    Nahravka &ulozena = *c.n;
    ulozena.tab = Nahravka::Tab::nacitana;
    ulozena.tabulka = obraz(tabulka(db.poradie(l->tabulka, 0, pocet_zaznamov)));
    ulozena.cerstva = ulozena.tabulka;
    ulozena.ulozenie.reset();
    v.vysledok.nahravka = kanonicka(ulozena);
    const std::optional<Ulozeny> nove = db.uloz(id, v.vysledok);
    if (!nove) return uz_podany(db, id, text);
    v.vysledok.id = nove->id;
    v.miesto = nove->miesto;
    if (nove->bez_mena) {
        v.vysledok.bez_mena = true;
        v.vysledok.meno = bez_mena;
    }
    return v;
}

Prepis prepis_mena(const Overeny &u) {
    const std::string ukazane = u.bez_mena ? std::string(bez_mena) : u.meno;
    return [u, ukazane](const std::string &text, bool vlastna) -> std::optional<std::string> {
        Citanie c = precitaj(text);
        if (!c.n) return std::nullopt;
        Nahravka &n = *c.n;
        bool zmena = false;
        auto v_tabulke = [&](std::string &obraz_) {
            if (obraz_.size() != dlzka_suboru) return;
            Tabulka t = z_obrazu(obraz_);
            for (size_t i = 0; i < pocet_zaznamov; ++i)
                if (t.meno[i] == ukazane && t.dni[i] == u.dni && t.penazi[i] == u.penazi &&
                    ukazane != bez_mena) {
                    t.meno[i] = bez_mena;
                    zmena = true;
                }
            obraz_ = obraz(t);
        };
        if (n.tab == Nahravka::Tab::nacitana) v_tabulke(n.tabulka);
        if (n.cerstva) v_tabulke(*n.cerstva);
        if (vlastna && !u.meno.empty()) {
            // The last read that began with the name as typed.
            const std::string napisane = z852(u.meno);
            for (size_t i = n.vstupy.size(); i-- > 0;) {
                std::string &b = n.vstupy[i].bajty;
                if (!b.starts_with(napisane) || b.size() < napisane.size() + 1) continue;
                const std::string bolo = b;
                b = std::string(bez_mena) + "\n";
                std::string vstup;
                for (const Vstup &x : n.vstupy) vstup += x.bajty;
                const Overenie o = over(n.seed, vstup, jazyk_nahravky(n));
                if (o.ako == Overenie::Ako::dohrana && o.meno == std::string(bez_mena) &&
                    o.dni == u.dni && o.penazi == u.penazi) {
                    zmena = true;
                    break;
                }
                b = bolo;
            }
        }
        if (!zmena) return std::nullopt;
        return kanonicka(n);
    };
}
