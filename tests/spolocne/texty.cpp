// SPDX-License-Identifier: MIT
#include "tests/spolocne/texty.h"

#include <cstdio>

// Builds the exact texts and bytes that tests expect: the intro, the top-ten screen and the table
// file's records. tabulka formats rows as the screen shows them, while zaznam takes its bytes from
// zakoduj, so they follow that encoder and not a second copy of the layout.
const std::string UVOD =
    "                     VANDROLA ver.1.2\n\n"
    "Jedného pekného dňa si sa v šenku stavil s piatimi chlapíkmi, o päť tácov, že\n"
    "sa zahráš na Trundolfa a za 80 dní v pohode zmákneš 40000 km, čo je zhruba\n"
    "obvod našej matičky Zeme. Na moria som sa v tejto hre vykašľal (alebo vysral?)\n"
    "takže sa môžeš pohybovať iba autobusom, vlakom, alebo po svojich. To posledné\n"
    "je síce najspoľahlivejšie a aj najlacnejšie, ale tak by ti to trvalo minimálne\n"
    "tri roky. Vlaky bývajú zvyčajne drahšie, ale vôbec ťa nevyčerpávajú, nie je to\n"
    "to pravidlom, ale bývajú rýchlejšie a dá sa v nich cestovať na čierno. Keď už\n"
    "sa tu točí o tých peniazoch, tak na začiatku máš 20 tisíc a máš ich v banke.\n"
    "V banke sú relatívne v bezpečí. Ale na platby cestovného potrebuješ hotovosť.\n"
    "Ako to budeš riešiť je tvoja vec. Ja ti len môžem popriať šťastnú a hlavne\n"
    "rýchlu cestu. Keď už sme pri tej rýchlosti. Cena dop. prostriedku nezávisí od\n"
    "jeho rýchlosti! Tak ešte raz, šťastnú cestu...\n\n"
    "                    <Treskni do klávesy s nápisom Enter>\n\n\n\n\n\n"
    "PS: Ak potrebuješ súrne ukončiť hru, tak 'Ctrl-Pause'";

// Taken by value because it is padded here: two given rows gain eight nobodies.
std::string tabulka(std::vector<Riadok> riadky) {
    while (riadky.size() < 10) riadky.push_back({"    nobody", 999, 0});
    std::string von = FF + HLAVICKA;
    for (size_t i = 0; i < riadky.size(); ++i) {
        char r[200];
        // The name is printed without padding, so the caller must supply its full ten columns, as
        // "    nobody" does.
        std::snprintf(r, sizeof r, "           %2d. %s  za %3d dní a ostalo mu %5ld peňazí...\n\n",
                      static_cast<int>(i + 1), riadky[i].meno.c_str(), riadky[i].dni,
                      riadky[i].penazi);
        von += r;
    }
    return von;
}

std::string zaznam(const std::string &meno, int dni, long penazi) {
    Tabulka t;
    t.meno[0] = meno;
    t.dni[0] = static_cast<int16_t>(dni);
    // Days are narrowed to 16 bits and money to 32, so days above 32767 would not survive.
    t.penazi[0] = static_cast<int32_t>(penazi);
    Zaznam z = zakoduj(t, 0);
    // The length is passed explicitly, so a zero byte inside the record does not cut it short.
    return std::string(reinterpret_cast<const char *>(z.data()), z.size());
}

std::string predvoleny() {
    std::string s;
    // Ten records of 15 bytes make the 150.
    for (int i = 0; i < 10; ++i) s += zaznam("nobody", 999, 0);
    return s;
}
