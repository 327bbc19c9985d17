#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Which character set a document's bytes are read in. Only two sets are told apart: UTF-8 and
// Windows-1252, which also stands for ISO-8859-1 and US-ASCII (it agrees with Latin-1 on every
// letter and gives 0x80-0x9F their printable meaning). A declared set that is neither is treated
// as undeclared.
namespace Charset {

enum class Set { Utf8, Windows1252 };

// META charset declarations count only within this many leading bytes, as in an HTML parser's
// prescan; a pane can then settle its set while the rest of a large document still arrives.
constexpr qsizetype metaWindow = 1024;

// The set a label names (case-insensitive, surrounding blanks ignored); none when unknown.
std::optional<Set> fromLabel(QByteArrayView label);
// The charset parameter of a Content-Type value ("text/html; charset=ISO-8859-1"); empty if none.
QByteArray labelOfContentType(QByteArrayView contentType);
// The charset of the first META element that declares one within the leading metaWindow bytes
// (<meta charset=...> or a content="...; charset=..." attribute); empty if none.
QByteArray labelOfMeta(QByteArrayView document);

// Length of the longest prefix made of whole, valid UTF-8 sequences. When it is shorter than the
// bytes, `invalid` tells whether the rest starts with a fault (true) or with a sequence that is
// merely cut short at the end (false).
qsizetype validUtf8Prefix(QByteArrayView bytes, bool *invalid = nullptr);
bool isValidUtf8(QByteArrayView bytes);

// The rule: the Content-Type's charset, else the document's META charset, else UTF-8 when the
// bytes are valid UTF-8, else Windows-1252.
Set decide(QByteArrayView contentType, QByteArrayView document);

// The bytes as Unicode text. Windows-1252 maps every byte (the five it leaves unassigned become
// the C1 controls of the same value), so a single-byte text never gets replacement characters.
QString decode(QByteArrayView bytes, Set set);
// Unicode text as bytes of the set. A character Windows-1252 lacks becomes an HTML numeric
// character reference ("&#8364;" style), which keeps its meaning in a web page.
QByteArray encode(QStringView text, Set set);

} // namespace Charset
