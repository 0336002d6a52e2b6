// SPDX-License-Identifier: MIT
#include "server/databaza.h"

#include <chrono>

Databaza otvor(const std::string &db) {
    if (db.starts_with("postgresql://") || db.starts_with("postgres://")) {
#ifdef VANDROLA_POSTGRES
        return postgres(db);
#else
        throw Vypadok("PostgreSQL is not built into this server");
#endif
    }
    return sqlite(db);
}

Databaza merana(Databaza d, std::function<void(double sekundy)> cas) {
    // Each call timed, whatever it returns.
    auto zmeraj = [cas](auto f) {
        return [f = std::move(f), cas](auto &&...a) {
            const auto od = std::chrono::steady_clock::now();
            struct Koniec {
                std::chrono::steady_clock::time_point od;
                const std::function<void(double)> &cas;
                ~Koniec() {
                    cas(std::chrono::duration<double>(std::chrono::steady_clock::now() - od)
                            .count());
                }
            } k{od, cas};
            return f(std::forward<decltype(a)>(a)...);
        };
    };
    Databaza m;
    m.novy_listok = zmeraj(d.novy_listok);
    m.listok = zmeraj(d.listok);
    m.uloz = zmeraj(d.uloz);
    m.spotrebuj = zmeraj(d.spotrebuj);
    m.poradie = zmeraj(d.poradie);
    m.pocet = zmeraj(d.pocet);
    m.vysledok = zmeraj(d.vysledok);
    m.podany = zmeraj(d.podany);
    m.miesto = zmeraj(d.miesto);
    m.zije = zmeraj(d.zije);
    m.uprac = zmeraj(d.uprac);
    m.pripis = zmeraj(d.pripis);
    m.ziva_listka = zmeraj(d.ziva_listka);
    m.ziva = zmeraj(d.ziva);
    m.zive = zmeraj(d.zive);
    m.pocet_zivych = zmeraj(d.pocet_zivych);
    m.zive_z_adresy = zmeraj(d.zive_z_adresy);
    m.ohlas = d.ohlas;
    m.pocuvaj = d.pocuvaj;
    return m;
}
