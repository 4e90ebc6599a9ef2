#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class QSaveFile;

// Text for files in the Windows ANSI code page of Japanese workstations (932).
//
// ICU's converter follows the JIS mapping for a handful of characters that
// Windows maps differently (〜 − ‖ — ¢ £ ¬); text typed on a workstation uses
// the Windows forms, so those are mapped first. A character that still has no
// code is written as "?" and reported, never written as garbage bytes.
namespace Cp932 {
// The text with the JIS-style characters replaced by their code page 932 forms.
QString MapJisStyle(const QString& text);

// Encodes the text; each character without a code becomes "?" and is added
// to `unencodable` (when given).
QByteArray Encode(const QString& text, QStringList* unencodable = nullptr);
// The same, appended to `out`.
void AppendEncoded(QByteArray& out, QStringView text, QStringList* unencodable = nullptr);

// Number of bytes the text takes in code page 932.
int ByteLength(const QString& text);

// The longest beginning of the text that fits into maxBytes bytes, cut only
// between characters (never inside a double-byte character or a surrogate pair).
QString LeftBytes(const QString& text, int maxBytes);

// Collects the lines of a file and writes them whole: every line followed by
// CR LF, the file replaced only once everything is written. Kept in memory
// and written by Save, or, after Open, streamed to a temporary file beside
// the target that takes the target's place at Commit.
class TWriter {
public:
    TWriter();
    TWriter(TWriter&&) noexcept;
    TWriter& operator=(TWriter&&) noexcept;
    ~TWriter();

    // `context` says where the following lines come from (e.g. a patient
    // number); it is reported with each character that has no code.
    void SetContext(const QString& context) { m_context = context; }
    void AddLine(const QString& line);
    // The lines kept in memory (those not yet streamed after Open).
    const QByteArray& Bytes() const { return m_bytes; }
    // "context: characters" per place where characters had no code, each
    // place and each of its characters named once, in the order first met;
    // lines without a context give just the characters.
    QStringList Unencodable() const;
    // Writes the file; false with `error` set when it cannot be written.
    bool Save(const QString& path, QString* error) const;

    // Streams the following lines towards `path`; the target itself stays as
    // it is until Commit. A writer dropped without Commit leaves no file.
    bool Open(const QString& path, QString* error);
    // Writes what is left and puts the file in place; false with `error`
    // set when any part of it could not be written.
    bool Commit(QString* error);

private:
    void Flush();
    QByteArray m_bytes;
    std::unique_ptr<QSaveFile> m_file;
    QString m_context;
    // Places met with characters without a code, and those characters.
    QStringList m_places;
    QStringList m_characters;
    QHash<QString, qsizetype> m_placeIndex;
};
}
