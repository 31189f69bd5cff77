// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The table of the system's locales. The records come from the CLDR data that Qt carries, not
// from the locales installed on the machine, so a fresh system knows every language too.
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

using TLocaleId = std::uint32_t;  // 0 is never a locale

struct TLocaleRecord {
  TLocaleId Id = 0;
  QString LanguageCode;  // ISO 639, two or three letters: "ru"
  QString CountryCode;   // ISO 3166 or UN M.49, two or three characters: "RU", "419"
  QString EnglishName;   // of the language: "Russian"
};

// The system's locales, each language's primary locale first (its likely script and territory:
// en_US, de_DE, ru_RU, sr_Cyrl_RS, zh_Hans_CN), then the language's other locales in CLDR order;
// languages in Qt's order. The identifier is language * 1000000 + script * 1000 + territory,
// from Qt's enum values: unique, non-zero and the same on every run of one build. Identifiers are
// never stored, so a Qt upgrade that renumbers its enums does no harm. Script variants share the
// language_COUNTRY code of their locale (sr_Latn_RS and sr_Cyrl_RS are both sr_RS); the first
// of them, the primary one where it is among them, keeps the code.
std::vector<TLocaleRecord> SystemLocales();

// Maps a code ("ru" or "ru_RU", any case) to a locale, a locale back to its code, and a locale to
// the English name of its language. A bare language code belongs to the first locale of that
// language, which comes back as the bare code; the others come back as language_COUNTRY.
class TLanguagesEx {
 public:
  TLanguagesEx();  // SystemLocales()
  // Locales in table order. One whose codes are empty or longer than three characters adds no
  // code; one without a name adds no name.
  explicit TLanguagesEx(const std::vector<TLocaleRecord>& locales);

  TLocaleId GetLocaleIdByCode(const QString& code) const;  // 0 when unknown
  // The first code of the sorted index that belongs to id, or "<unknown>" (translated).
  QString GetCodeByLocaleId(TLocaleId id) const;
  // The English name of id's language, or "<unknown>" (translated).
  QString GetNameByLocaleId(TLocaleId id) const;

 private:
  void AddCode(const QString& code, TLocaleId id);

  std::vector<std::pair<QString, TLocaleId>> FCodes;  // sorted case-insensitively, first kept
  std::vector<std::pair<QString, TLocaleId>> FNames;  // in order of addition
};
