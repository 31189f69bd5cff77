// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnugettext.h"

#include <libintl.h>
#include <unistd.h>

#include <QByteArray>
#include <QLocale>
#include <QMetaObject>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "global_language_manager.h"

// libintl's catalog generation counter: raising it makes every cached look-up stale. Needed
// after LANGUAGE changes, which libintl cannot notice by itself.
extern "C" int _nl_msg_cat_cntr;

namespace fs = std::filesystem;

namespace {

const QString kDefaultDomain = QStringLiteral("default");

// A domain served from one MO file. libintl only reads catalogs laid out as
// <dir>/<language>/LC_MESSAGES/<domain>.mo, so the domain is bound to a private directory of
// that shape whose entry for the current language is a link to the file. Every language change
// lays out a fresh directory: libintl remembers the entries it found missing for good.
struct TFileBinding {
  fs::path File;
  fs::path Directory;  // the private directory the domain is bound to now; empty when none
};

struct TLayerState {
  QString Language;
  QString TextDomain = kDefaultDomain;
  QStringList ComponentDomains{kDefaultDomain};
  QStringList ResourceDomains{kDefaultDomain};
  std::map<QString, QString> Directories;
  std::map<QString, TFileBinding> Files;
  QStringList IgnoredClasses;
  std::vector<std::pair<QString, QString>> IgnoredProperties;
  fs::path PrivateRoot;  // made when the first file is bound
  unsigned PrivateSerial = 0;

  TLayerState() { Start(); }
  ~TLayerState() { DropPrivateRoot(); }

  void Start();
  void DropPrivateRoot() {
    if (PrivateRoot.empty()) return;
    std::error_code ec;
    fs::remove_all(PrivateRoot, ec);
    PrivateRoot.clear();
  }
};

std::mutex& LayerMutex() {
  static std::mutex mutex;
  return mutex;
}

TLayerState& State() {
  static TLayerState state;
  return state;
}

QByteArray Native(const QString& text) { return text.toUtf8(); }

// libintl honours LANGUAGE only while LC_MESSAGES is not "C". The toolkit sets every category
// from the environment when it starts, which on a machine without locales means "C" again, so
// this runs before every look-up. C.UTF-8 exists on every current glibc system.
void EnsureMessagesLocale() {
  const char* current = std::setlocale(LC_MESSAGES, nullptr);
  if (current != nullptr && std::strcmp(current, "C") != 0 && std::strcmp(current, "POSIX") != 0)
    return;
  if (std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) std::setlocale(LC_MESSAGES, "C.utf8");
}

void BindNative(const QString& domain, const fs::path& directory) {
  const QByteArray name = Native(domain);
  bindtextdomain(name.constData(), directory.c_str());
  bind_textdomain_codeset(name.constData(), "UTF-8");
}

// A language code usable as a directory name in a private catalog directory.
bool IsPlainName(const QString& code) {
  return !code.isEmpty() && code != QLatin1String(".") && code != QLatin1String("..") &&
         !code.contains(QLatin1Char('/')) && !code.contains(QLatin1Char(':'));
}

fs::path PrivateRoot(TLayerState& s) {
  if (!s.PrivateRoot.empty()) return s.PrivateRoot;
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  std::string pattern = (temp / "vantoview-catalogs-XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) s.PrivateRoot = pattern;
  return s.PrivateRoot;
}

// Lays out a fresh private directory for the domain's file under the current language and
// binds the domain to it. The previous directory goes.
void LayOutFileBinding(TLayerState& s, const QString& domain, TFileBinding& binding) {
  std::error_code ec;
  if (!binding.Directory.empty()) fs::remove_all(binding.Directory, ec);
  binding.Directory.clear();

  const fs::path root = PrivateRoot(s);
  if (root.empty()) return;
  const fs::path directory = root / std::to_string(++s.PrivateSerial);
  fs::create_directories(directory, ec);
  if (ec) return;
  binding.Directory = directory;
  if (IsPlainName(s.Language)) {
    const fs::path messages = directory / Native(s.Language).constData() / "LC_MESSAGES";
    fs::create_directories(messages, ec);
    if (!ec) fs::create_symlink(binding.File, messages / (Native(domain) + ".mo").constData(), ec);
  }
  // Bound even when the entry could not be made: the file binding replaces the directory
  // binding either way, and the domain then translates nothing.
  BindNative(domain, directory);
}

// The folder in which a directory-bound domain keeps the catalogs of code. libintl takes the
// name as given, while codes are kept lower-case and gettext's own layout spells the country
// upper-case ("pt_BR"): a folder that differs from the code only by case is the one meant.
QString CatalogFolderName(const TLayerState& s, const QString& code) {
  if (!IsPlainName(code)) return code;
  for (const auto& [domain, directory] : s.Directories) {
    const fs::path base(Native(directory).constData());
    const std::string catalog = (Native(domain) + ".mo").toStdString();
    std::error_code ec;
    if (fs::is_regular_file(base / Native(code).constData() / "LC_MESSAGES" / catalog, ec))
      return code;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
      const QString name = QString::fromUtf8(it->path().filename().c_str());
      std::error_code probe;
      if (name.compare(code, Qt::CaseInsensitive) == 0 &&
          fs::is_regular_file(it->path() / "LC_MESSAGES" / catalog, probe))
        return name;
    }
  }
  return code;
}

// LANGUAGE for a code: the code, then its first two letters, which libintl would not try on its
// own for a code like "deu"; each as the catalog folder spells it.
QByteArray LanguageVariable(const TLayerState& s, const QString& code) {
  const QString first = code.section(QLatin1Char(':'), 0, 0);
  if (first.isEmpty()) return QByteArrayLiteral("C");
  QString value = CatalogFolderName(s, first);
  if (first.size() > 2) value += QLatin1Char(':') + CatalogFolderName(s, first.left(2));
  return Native(value);
}

void ApplyLanguage(TLayerState& s) {
  for (auto& [domain, binding] : s.Files) LayOutFileBinding(s, domain, binding);
  ::setenv("LANGUAGE", LanguageVariable(s, s.Language).constData(), 1);
  EnsureMessagesLocale();
  ++_nl_msg_cat_cntr;
}

QString StartupLanguage() {
  QString lang = qEnvironmentVariable("LANG");
  lang = lang.left(lang.indexOf(QLatin1Char('.')));
  if (!lang.isEmpty()) return lang;
  return QLocale::system().name();
}

void TLayerState::Start() {
  Language = StartupLanguage();
  const QString directory = CatalogDirectory(ExecutableDirectory());
  Directories[kDefaultDomain] = directory;
  BindNative(kDefaultDomain, Native(directory).constData());
  ApplyLanguage(*this);
}

// The translation from the first domain whose catalog changes the text, or the text itself.
QString Lookup(const QStringList& domains, const QByteArray& english) {
  if (english.isEmpty()) return QString();  // the empty identifier is the catalog's header
  EnsureMessagesLocale();
  for (const QString& domain : domains) {
    const char* translated = dgettext(Native(domain).constData(), english.constData());
    if (translated != nullptr && translated != english.constData() &&
        std::strcmp(translated, english.constData()) != 0)
      return QString::fromUtf8(translated);
  }
  return QString::fromUtf8(english);
}

void AddOnce(QStringList& list, const QString& domain) {
  if (!domain.isEmpty() && !list.contains(domain)) list.append(domain);
}

}  // namespace

QString Translate(const char* english) {
  if (english == nullptr) return QString();
  std::lock_guard lock(LayerMutex());
  return Lookup({State().TextDomain}, QByteArray(english));
}

QString TranslatePlural(const char* singular, const char* plural, unsigned long n) {
  if (singular == nullptr || plural == nullptr) return QString();
  std::lock_guard lock(LayerMutex());
  EnsureMessagesLocale();
  // Without a catalog libintl hands back one of the two texts it was given, by the English rule.
  return QString::fromUtf8(dngettext(Native(State().TextDomain).constData(), singular, plural, n));
}

QString TranslateResourceString(const char* english) {
  if (english == nullptr) return QString();
  std::lock_guard lock(LayerMutex());
  return Lookup(State().ResourceDomains, QByteArray(english));
}

QString TranslateComponentText(const QString& english) {
  std::lock_guard lock(LayerMutex());
  return Lookup(State().ComponentDomains, english.toUtf8());
}

void RegisterComponentDomain(const QString& domain) {
  std::lock_guard lock(LayerMutex());
  AddOnce(State().ComponentDomains, domain);
}

void RegisterResourceStringDomain(const QString& domain) {
  std::lock_guard lock(LayerMutex());
  AddOnce(State().ResourceDomains, domain);
}

void BindDomainToDirectory(const QString& domain, const QString& directory) {
  std::lock_guard lock(LayerMutex());
  TLayerState& s = State();
  if (auto file = s.Files.find(domain); file != s.Files.end()) {
    std::error_code ec;
    if (!file->second.Directory.empty()) fs::remove_all(file->second.Directory, ec);
    s.Files.erase(file);
  }
  s.Directories[domain] = directory;
  BindNative(domain, Native(directory).constData());
  ++_nl_msg_cat_cntr;
}

void BindDomainToFile(const QString& domain, const QString& moFile) {
  std::lock_guard lock(LayerMutex());
  TLayerState& s = State();
  std::error_code ec;
  fs::path file = fs::absolute(fs::path(Native(moFile).constData()), ec);
  if (ec) file = fs::path(Native(moFile).constData());
  TFileBinding& binding = s.Files[domain];
  binding.File = file;
  LayOutFileBinding(s, domain, binding);
  ++_nl_msg_cat_cntr;
}

void SelectTextDomain(const QString& domain) {
  std::lock_guard lock(LayerMutex());
  State().TextDomain = domain;
}

QString GetLanguage() {
  std::lock_guard lock(LayerMutex());
  return State().Language;
}

void SetLanguage(const QString& code) {
  std::lock_guard lock(LayerMutex());
  TLayerState& s = State();
  s.Language = code;
  ApplyLanguage(s);
}

void ListDomainLanguages(const QString& domain, QStringList& list) {
  list.clear();
  QString directory;
  {
    std::lock_guard lock(LayerMutex());
    const auto& directories = State().Directories;
    const auto it = directories.find(domain);
    if (it == directories.end()) return;
    directory = it->second;
  }
  const fs::path base(Native(directory).constData());
  const std::string catalog = (Native(domain) + ".mo").toStdString();
  std::error_code ec;
  QStringList found;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code probe;
    if (!it->is_directory(probe)) continue;
    if (!fs::is_regular_file(it->path() / "LC_MESSAGES" / catalog, probe)) continue;
    found.append(QString::fromUtf8(it->path().filename().c_str()).toLower());
  }
  // The system lists a directory in no particular order; offer the languages alphabetically.
  found.sort(Qt::CaseInsensitive);
  list = found;
}

void IgnoreClass(const QString& className) {
  std::lock_guard lock(LayerMutex());
  if (!State().IgnoredClasses.contains(className)) State().IgnoredClasses.append(className);
}

void IgnoreClassProperty(const QString& className, const QString& property) {
  std::lock_guard lock(LayerMutex());
  State().IgnoredProperties.emplace_back(className, property);
}

bool IsClassIgnored(const QMetaObject* type) {
  std::lock_guard lock(LayerMutex());
  const QStringList& ignored = State().IgnoredClasses;
  for (const QMetaObject* m = type; m != nullptr; m = m->superClass())
    if (ignored.contains(QLatin1String(m->className()))) return true;
  return false;
}

bool IsClassPropertyIgnored(const QMetaObject* type, const QString& property) {
  std::lock_guard lock(LayerMutex());
  for (const auto& [className, name] : State().IgnoredProperties) {
    if (name.compare(property, Qt::CaseInsensitive) != 0) continue;
    for (const QMetaObject* m = type; m != nullptr; m = m->superClass())
      if (className == QLatin1String(m->className())) return true;
  }
  return false;
}

QString ExecutableDirectory() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return QStringLiteral(".");
  return QString::fromUtf8(exe.parent_path().c_str());
}

void ResetTranslationLayer() {
  std::lock_guard lock(LayerMutex());
  TLayerState& s = State();
  for (const auto& [domain, binding] : s.Files) {
    std::error_code ec;
    if (!binding.Directory.empty()) fs::remove_all(binding.Directory, ec);
  }
  s.Files.clear();
  s.Directories.clear();
  s.TextDomain = kDefaultDomain;
  s.ComponentDomains = QStringList{kDefaultDomain};
  s.ResourceDomains = QStringList{kDefaultDomain};
  s.IgnoredClasses.clear();
  s.IgnoredProperties.clear();
  s.Start();
}

QLocale LocaleOfLanguage(const QString& code) {
  const QLocale locale(code);
  return locale.language() == QLocale::C ? QLocale::system() : locale;
}
