// SPDX-License-Identifier: GPL-3.0-or-later
#include "ini_file.h"

#include <QStringDecoder>

#include <algorithm>

#include "utils/utils.h"

namespace {

// Splits an INI text into sections of lines that each keep their raw bytes, and rebuilds the text
// from those bytes. The constructor cuts the lines, ParseLine classifies each one, and Append
// files it under the last section while filling case-folded indexes of list positions. Reads look
// names up in those indexes and writes replace or insert a line, so positions and indexes must
// stay in step. ToBytes joins the raw bytes and ignores the parsed names and values.
const QByteArray kBom = "\xEF\xBB\xBF";

QString DecodeLine(const QByteArray& raw) {
  if (std::all_of(raw.begin(), raw.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return QString::fromLatin1(raw);
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The conversion runs on assignment to QString, so hasError means something only after this
  // line. Stateless makes a sequence cut off at the line's end an error: the bytes 63 E9 fall back
  // to Latin-1 and read as "cé".
  QString text = utf8.decode(raw);
  if (utf8.hasError()) return QString::fromLatin1(raw);
  return text;
}

QString Folded(const QString& name) { return name.toCaseFolded(); }

// The first of several equal names is the one that counts.
void KeepFirst(QHash<QString, qsizetype>& index, const QString& name, qsizetype at) {
  const QString folded = Folded(name);
  if (!index.contains(folded)) index.insert(folded, at);
}

}  // namespace

TIniFile::TIniFile(const QByteArray& data) {
  qsizetype pos = 0;
  if (data.startsWith(kBom)) {
    FBom = true;
    pos = kBom.size();
  }
  bool eolKnown = false;
  while (pos < data.size()) {
    const qsizetype nl = data.indexOf('\n', pos);
    const qsizetype end = nl < 0 ? data.size() : nl;
    qsizetype length = end - pos;
    TEol eol = TEol::None;
    if (nl >= 0) {
      // The length test keeps an empty line from looking at the byte before it: "\r\n" has length
      // 1 here and ends as an empty CrLf line, a bare "\n" has length 0 and is Lf.
      eol = length > 0 && data.at(end - 1) == '\r' ? TEol::CrLf : TEol::Lf;
      if (eol == TEol::CrLf) --length;
      if (!eolKnown) {
        FEol = eol;
        eolKnown = true;
      }
    }
    Append(ParseLine(data.mid(pos, length), eol));
    pos = nl < 0 ? data.size() : nl + 1;
  }
}

TIniFile::TLine TIniFile::ParseLine(QByteArray raw, TEol eol) {
  TLine line;
  line.Eol = eol;
  const QString text = TrimText(DecodeLine(raw));
  line.Raw = std::move(raw);
  line.Blank = text.isEmpty();
  // An opening bracket without a closing one leaves the line Other, even with an equals sign in
  // it: "[a=b" is not a key.
  if (text.startsWith(u'[')) {
    const qsizetype close = text.indexOf(u']');
    if (close > 0) {
      line.Kind = TKind::Section;
      line.Name = TrimText(text.mid(1, close - 1));
    }
  } else if (!text.startsWith(u';')) {
    // The first equals sign splits the line, so "a=b=c" is key "a" with value "b=c". Quotes stay
    // in Value; ReadValue strips them.
    const qsizetype eq = text.indexOf(u'=');
    if (eq >= 0) {
      line.Kind = TKind::Key;
      line.Name = TrimText(text.left(eq));
      line.Value = TrimText(text.mid(eq + 1));
    }
  }
  return line;
}

void TIniFile::Append(TLine line) {
  if (line.Kind == TKind::Section) {
    // The size before the append is the new section's position, and the name must be used before
    // the line is moved. A repeated section is still stored and gets the lines below it, but
    // lookups never reach it.
    KeepFirst(FSectionIndex, line.Name, FSections.size());
    FSections.append(TSection{std::move(line), {}, {}, -1});
    return;
  }
  TSection& section = FSections.back();
  if (line.Kind == TKind::Key) {
    KeepFirst(section.Keys, line.Name, section.Lines.size());
    // Repeated keys count here too, so LastKey marks the last key line of any name.
    section.LastKey = section.Lines.size();
  }
  section.Lines.append(std::move(line));
}

QByteArray TIniFile::ToBytes() const {
  QByteArray out;
  if (FBom) out += kBom;
  const TLine* pending = nullptr;  // the line written last, still without its line end
  auto put = [&](const TLine& line) {
    if (pending) {
      // Only the file's last line may go without a line end.
      const TEol eol = pending->Eol == TEol::None ? FEol : pending->Eol;
      out += eol == TEol::CrLf ? "\r\n" : "\n";
    }
    out += line.Raw;
    pending = &line;
  };
  for (const TSection& section : FSections) {
    if (section.Header) put(*section.Header);
    for (const TLine& line : section.Lines) put(line);
  }
  // A last line that came without a line end is written without one.
  if (pending && pending->Eol != TEol::None) out += pending->Eol == TEol::CrLf ? "\r\n" : "\n";
  return out;
}

const TIniFile::TSection* TIniFile::FindSection(const QString& section) const {
  const auto it = FSectionIndex.constFind(Folded(section));
  return it == FSectionIndex.cend() ? nullptr : &FSections[*it];
}

TIniFile::TSection* TIniFile::FindSection(const QString& section) {
  const auto it = FSectionIndex.constFind(Folded(section));
  return it == FSectionIndex.cend() ? nullptr : &FSections[*it];
}

std::optional<QString> TIniFile::ReadValue(const QString& section, const QString& key) const {
  const TSection* found = FindSection(section);
  if (!found) return std::nullopt;
  const auto it = found->Keys.constFind(Folded(key));
  if (it == found->Keys.cend()) return std::nullopt;
  QString value = found->Lines[*it].Value;
  // The size test keeps a lone quote as it is, while a pair with nothing between gives an empty
  // value.
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front()) {
    value = value.mid(1, value.size() - 2);
  }
  return value;
}

QString TIniFile::ReadString(const QString& section, const QString& key,
                             const QString& fallback) const {
  // A key present with an empty value gives the empty string, not the fallback.
  return ReadValue(section, key).value_or(fallback);
}

std::int32_t TIniFile::ReadInteger(const QString& section, const QString& key,
                                   std::int32_t fallback) const {
  const auto value = ReadValue(section, key);
  return value ? TextToIntDef(*value, fallback) : fallback;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  // A line break inside a value would start a new line of the file.
  QString safe = value;
  safe.replace(u'\r', u' ').replace(u'\n', u' ').replace(QChar(u'\0'), u' ');

  TSection* found = FindSection(section);
  if (!found) {
    const TSection& last = FSections.back();
    const TLine* lastLine = !last.Lines.isEmpty() ? &last.Lines.back()
                            : last.Header         ? &*last.Header
                                                  : nullptr;
    // One blank line sets the new section apart, unless the text is empty or already ends in a
    // blank line.
    if (lastLine && !lastLine->Blank) Append(ParseLine(QByteArray(), FEol));
    Append(ParseLine("[" + section.toUtf8() + "]", FEol));
    found = &FSections.back();
  }

  const auto it = found->Keys.constFind(Folded(key));
  if (it != found->Keys.cend()) {
    TLine& line = found->Lines[*it];
    // Value still has its quotes, so writing abc over "abc" does replace the line, without them.
    if (line.Value == safe) return;  // leave its spacing as it is
    // Keep the spelling of the name found in the file.
    line = ParseLine(line.Name.toUtf8() + '=' + safe.toUtf8(), line.Eol);
    return;
  }
  // After the section's last key, so comments and blank lines before the next section stay there.
  // Only lines that are not keys follow it, so no key's place changes.
  const qsizetype at = found->LastKey + 1;
  found->Lines.insert(at, ParseLine(key.toUtf8() + '=' + safe.toUtf8(), FEol));
  found->Keys.insert(Folded(key), at);
  found->LastKey = at;
}

void TIniFile::WriteInteger(const QString& section, const QString& key, std::int64_t value) {
  WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
