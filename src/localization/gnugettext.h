// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The translation layer over GNU libintl: text domains bound to a catalog directory or to one
// catalog file, the current language, translation of single texts.
//
// The current language is handed to libintl through the LANGUAGE variable. libintl ignores that
// variable while LC_MESSAGES is "C", so the layer keeps LC_MESSAGES at "C.UTF-8" whenever it
// would be "C"; no other locale category is ever touched, so number formatting never changes.
// Catalog texts are always delivered in UTF-8, whatever the machine's locale is.
//
// Call from the main thread. The state lives for the whole process.
#include <QLocale>
#include <QString>
#include <QStringList>

class QMetaObject;

// The translation of one English text in the current language, or the text itself. Looks the
// text up in the selected text domain.
QString Translate(const char* english);

// The translation of a text with a count in it, in the form the current language uses for n
// (English: the singular for 1, else the plural). Looks the text up in the selected text domain.
QString TranslatePlural(const char* singular, const char* plural, unsigned long n);

// The same for the texts that the program and the toolkit keep as resource strings (message
// box titles, dialog buttons, "<unknown>"): looked up in the resource-string domains in
// registration order; the first catalog that changes the text wins.
QString TranslateResourceString(const char* english);

// The same for the texts of windows: looked up in the component domains in registration order.
QString TranslateComponentText(const QString& english);

// Marks a window text for the catalog without translating it. Windows are built with their
// English texts; TranslateComponent translates them once, after the stored language has been
// applied.
inline QString N_(const char* english) { return QString::fromUtf8(english); }

// Domains whose catalogs TranslateComponentText and TranslateResourceString consult, after
// "default", which the layer registers first. A domain registered twice is consulted once.
void RegisterComponentDomain(const QString& domain);
void RegisterResourceStringDomain(const QString& domain);

// The catalog for language c is <directory>/c/LC_MESSAGES/<domain>.mo; when it is missing,
// the first two letters of c are tried. Replaces a file binding of the domain.
void BindDomainToDirectory(const QString& domain, const QString& directory);

// From now on the domain's texts come from this one MO file, whatever the language.
void BindDomainToFile(const QString& domain, const QString& moFile);

// The domain that Translate uses ("default" until changed).
void SelectTextDomain(const QString& domain);

// The current language code. Until SetLanguage is called: LANG up to its first ".", or when
// that is empty the user's locale as language_COUNTRY.
QString GetLanguage();
// Later look-ups use the catalogs of this code; GetLanguage returns the code as passed.
void SetLanguage(const QString& code);
// The locale whose numbers go with a language's texts ("ru": 2 257); the system's for a code
// that names no language.
QLocale LocaleOfLanguage(const QString& code);

// Lowercased names of the subdirectories c of the domain's catalog directory that hold
// c/LC_MESSAGES/<domain>.mo. Clears the list first.
void ListDomainLanguages(const QString& domain, QStringList& list);

// Objects of these classes (or of classes derived from them), and these properties of them,
// are left alone by TranslateComponent. Names are the toolkit's class names ("QFileDialog").
void IgnoreClass(const QString& className);
void IgnoreClassProperty(const QString& className, const QString& property);
bool IsClassIgnored(const QMetaObject* type);
bool IsClassPropertyIgnored(const QMetaObject* type, const QString& property);

// The directory that holds the running program.
QString ExecutableDirectory();

// Forgets every registration, binding, exclusion and the chosen language, and picks the
// start-up language again, as if the process had just started. For tests.
void ResetTranslationLayer();
