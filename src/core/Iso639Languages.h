#pragma once

#include <QString>
#include <QStringView>

#include <span>

// One row of the ISO 639-2 table: a language under one of its English names. The table has a row
// per English name, ordered by that name without regard to case. Texts are UTF-8.
struct Iso639Language
{
    const char *name;         // this row's English name ("Castilian")
    const char *englishNames; // all of them, "; " between ("Spanish; Castilian")
    const char *frenchNames;
    const char *code;  // "spa"; "chi/zho" where bibliographic and terminology codes differ
    const char *code2; // the ISO 639-1 code, or empty
};

// The whole table, constant. Any thread.
std::span<const Iso639Language> Iso639Languages();

// The English name of the first row whose code equals the code (case-sensitive); a joined code
// also matches either of its halves, so "chi", "zho" and "chi/zho" all give "Chinese". Empty when
// no row matches. Any thread.
QString FindIso639Language(QStringView code);
// The English name of a stream's ISO 639-2 language code; empty when the code is unknown.
QString LanguageNameFromCode(const QString &code);
