// SPDX-License-Identifier: MIT
#include "game/hra.h"

// Prints the title, the story of the bet and the rules, then waits for Enter and clears the screen
// for the game. It draws no chance and changes nothing in `Stav` or `Den`.
void uvod(Hra &h) {
    // N_ only marks each line for extraction into the catalogs, because the literals reach `text`
    // through a variable. Each entry is a message of its own, so changing one orphans its
    // translations.
    static const char *const riadky[] = {
        N_("                     VANDROLA ver.1.2\n\n"),
        N_("Jedného pekného dňa si sa v šenku stavil s piatimi chlapíkmi, o päť tácov, že\n"),
        N_("sa zahráš na Trundolfa a za 80 dní v pohode zmákneš 40000 km, čo je zhruba\n"),
        N_("obvod našej matičky Zeme. Na moria som sa v tejto hre vykašľal (alebo vysral?)\n"),
        N_("takže sa môžeš pohybovať iba autobusom, vlakom, alebo po svojich. To posledné\n"),
        N_("je síce najspoľahlivejšie a aj najlacnejšie, ale tak by ti to trvalo minimálne\n"),
        N_("tri roky. Vlaky bývajú zvyčajne drahšie, ale vôbec ťa nevyčerpávajú, nie je to\n"),
        N_("to pravidlom, ale bývajú rýchlejšie a dá sa v nich cestovať na čierno. Keď už\n"),
        N_("sa tu točí o tých peniazoch, tak na začiatku máš 20 tisíc a máš ich v banke.\n"),
        N_("V banke sú relatívne v bezpečí. Ale na platby cestovného potrebuješ hotovosť.\n"),
        N_("Ako to budeš riešiť je tvoja vec. Ja ti len môžem popriať šťastnú a hlavne\n"),
        N_("rýchlu cestu. Keď už sme pri tej rýchlosti. Cena dop. prostriedku nezávisí od\n"),
        N_("jeho rýchlosti! Tak ešte raz, šťastnú cestu...\n\n"),
        N_("                    <Treskni do klávesy s nápisom Enter>\n\n\n\n\n\n"),
        N_("PS: Ak potrebuješ súrne ukončiť hru, tak 'Ctrl-Pause'"),
    };
    for (const char *r : riadky) text(h.k, r);
    freebuff(h.k);
    // When the input has ended, nobody pressed Enter, so the intro stays on screen.
    if (h.k.dosiel) return;
    zmaz(h.k);
}
