// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An INI text that reads the way the Windows profile reader does and changes nothing it was not
// asked to: section and key names match without regard to case, values lose the blanks and one
// pair of enclosing quotes around them, the first of several equal sections or keys wins. Lines
// are kept as they came, byte for byte (line ends, BOM, comments, unknown keys and sections,
// lines that mean nothing), and only a written key's line is replaced.
//
// Each line is read as UTF-8; a line that is not valid UTF-8 is read as Latin-1, so every byte
// still stands for one character and nothing is lost when the line is written back unchanged.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class TIniFile {
 public:
  TIniFile() = default;
  explicit TIniFile(const QByteArray& data);

  QByteArray ToBytes() const;

  std::optional<QString> ReadValue(const QString& section, const QString& key) const;
  QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
  // Through the program-wide text-to-integer conversion; anything else gives the fallback.
  std::int32_t ReadInteger(const QString& section, const QString& key, std::int32_t fallback) const;
  // An integer: 0 is false, any other is true.
  bool ReadBool(const QString& section, const QString& key, bool fallback) const;

  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, std::int64_t value);
  void WriteBool(const QString& section, const QString& key, bool value);

 private:
  enum class TKind : std::uint8_t { Other, Section, Key };
  enum class TEol : std::uint8_t { None, Lf, CrLf };  // None: a last line without a line end
  struct TLine {
    QByteArray Raw;  // without its line end
    TEol Eol = TEol::None;
    TKind Kind = TKind::Other;
    bool Blank = false;
    QString Name;  // section name or key
    QString Value;
  };
  // A header line and the lines up to the next one. The first section has no header and holds
  // what stands before the first header line.
  struct TSection {
    std::optional<TLine> Header;
    QList<TLine> Lines;
    QHash<QString, qsizetype> Keys;  // case-folded key: its first line
    qsizetype LastKey = -1;
  };

  static TLine ParseLine(QByteArray raw, TEol eol);
  void Append(TLine line);
  TSection* FindSection(const QString& section);
  const TSection* FindSection(const QString& section) const;

  QList<TSection> FSections{TSection()};
  QHash<QString, qsizetype> FSectionIndex;  // case-folded name: its first section
  bool FBom = false;
  TEol FEol = TEol::Lf;  // for new lines: the file's own line end
};
