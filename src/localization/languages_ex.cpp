// SPDX-License-Identifier: GPL-3.0-or-later
#include "languages_ex.h"

#include <QLocale>

#include <algorithm>
#include <map>

#include "gnugettext.h"

namespace {

// With script and territory below 1000, each keeps its own three decimal digits in LocaleId. The
// largest possible result, 4293 * 1000000 + 999 * 1000 + 999 = 4293999999, is still below 2^32 =
// 4294967296.
static_assert(QLocale::LastTerritory < 1000 && QLocale::LastScript < 1000 &&
                  QLocale::LastLanguage < 4294,
              "locale identifiers must stay unique and fit 32 bits");

constexpr int kMaxCodeLength = 3;

TLocaleId LocaleId(const QLocale& locale) {
  return static_cast<TLocaleId>(locale.language()) * 1000000u +
         static_cast<TLocaleId>(locale.script()) * 1000u +
         static_cast<TLocaleId>(locale.territory());
}

bool CodeFits(const QString& code) { return !code.isEmpty() && code.size() <= kMaxCodeLength; }

bool LessNoCase(const std::pair<QString, TLocaleId>& entry, const QString& code) {
  return QString::compare(entry.first, code, Qt::CaseInsensitive) < 0;
}

QString Unknown() { return TranslateResourceString("<unknown>"); }

}  // namespace

std::vector<TLocaleRecord> SystemLocales() {
  std::vector<QLocale::Language> languages;
  std::map<QLocale::Language, QList<QLocale>> byLanguage;
  for (const QLocale& locale :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    const auto language = locale.language();
    if (language == QLocale::AnyLanguage || language == QLocale::C) continue;
    auto& group = byLanguage[language];
    // An empty group marks the first sight of a language. The vector keeps that order, which the
    // map, sorted by enum value, would lose.
    if (group.isEmpty()) languages.push_back(language);
    group.push_back(locale);
  }

  std::vector<TLocaleRecord> records;
  for (const auto language : languages) {
    auto& group = byLanguage[language];
    const QLocale primary(language);
    // Moves the primary locale to the front and leaves the rest in their order. AddCode keeps the
    // first locale that claims a code, so this step decides that en means en_US.
    std::stable_partition(group.begin(), group.end(), [&](const QLocale& locale) {
      return locale.script() == primary.script() && locale.territory() == primary.territory();
    });
    const QString name = QLocale::languageToString(language);
    const QString languageCode = QLocale::languageToCode(language);
    for (const QLocale& locale : group)
      records.push_back(
          {LocaleId(locale), languageCode, QLocale::territoryToCode(locale.territory()), name});
  }
  return records;
}

TLanguagesEx::TLanguagesEx() : TLanguagesEx(SystemLocales()) {}

TLanguagesEx::TLanguagesEx(const std::vector<TLocaleRecord>& locales) {
  FNames.reserve(locales.size());
  for (const auto& locale : locales) {
    if (CodeFits(locale.LanguageCode) && CodeFits(locale.CountryCode)) {
      // Each locale offers its bare language code, but only the first one gets it. From de_DE
      // followed by de_AT come de and de_DE for the first and de_AT for the second.
      AddCode(locale.LanguageCode, locale.Id);
      AddCode(locale.LanguageCode + QLatin1Char('_') + locale.CountryCode, locale.Id);
    }
    if (!locale.EnglishName.isEmpty()) FNames.emplace_back(locale.EnglishName, locale.Id);
  }
}

void TLanguagesEx::AddCode(const QString& code, TLocaleId id) {
  auto it = std::lower_bound(FCodes.begin(), FCodes.end(), code, LessNoCase);
  if (it != FCodes.end() && QString::compare(it->first, code, Qt::CaseInsensitive) == 0) return;
  FCodes.emplace(it, code, id);
}

TLocaleId TLanguagesEx::GetLocaleIdByCode(const QString& code) const {
  auto it = std::lower_bound(FCodes.begin(), FCodes.end(), code, LessNoCase);
  if (it != FCodes.end() && QString::compare(it->first, code, Qt::CaseInsensitive) == 0)
    return it->second;
  return 0;
}

QString TLanguagesEx::GetCodeByLocaleId(TLocaleId id) const {
  // FCodes is sorted by code, not by identifier, hence the linear search. A bare code sorts before
  // its longer form, so the locale that owns both de and de_DE comes back as de.
  for (const auto& [code, entryId] : FCodes)
    if (entryId == id) return code;
  return Unknown();
}

QString TLanguagesEx::GetNameByLocaleId(TLocaleId id) const {
  // The identifier 0 of an unknown code matches no entry from SystemLocales and ends in the
  // fallback text.
  for (const auto& [name, entryId] : FNames)
    if (entryId == id) return name;
  return Unknown();
}
