#pragma once
// File names as the system holds them: bytes, which need not be UTF-8.
// Qt's file classes (QFile, QFileInfo, QSaveFile) turn each byte that is no
// part of valid UTF-8 into U+FFFD, and the name then no longer reaches its
// file. So the program keeps a name as "path text": UTF-8 read as usual,
// and each byte that is no UTF-8 as the lone surrogate U+DC00 + byte, which
// no UTF-8 text decodes to. A name is shown with U+FFFD there, and reaches
// its file through its bytes alone (POSIX calls, uo_regularfile,
// uf_replacefile), never through Qt's file classes. A name that is valid
// UTF-8 is the same text either way.
//
// Qt Core only: the command line uses it before any application exists.

#include <QByteArray>
#include <QString>

#include <string>

class QUrl;

namespace flumo {

// A file name or argument as the system gives it, in bytes, made path text
// without losing a byte.
QString uf_decodearg(const QByteArray& as_bytes);
// The bytes back: uf_encodearg(uf_decodearg(b)) == b for any b.
QByteArray uf_encodearg(const QString& as_text);

// The same, for the bytes the program's own file code takes.
std::string uf_pathbytes(const QString& as_path);
QString uf_pathtext(const std::string& as_bytes);

// as_path as a person reads it: U+FFFD for each byte that is no UTF-8, and
// the system's separators.
QString uf_shownpath(const QString& as_path);

// as_path when it is absolute, else the current folder's name (its bytes)
// and as_path joined. Not cleaned: ".." stays, as a shell would pass it.
QString uf_absolutepath(const QString& as_path);

// What is there, links followed.
enum class ge_pathkind { none, file, folder, other };
ge_pathkind uf_pathkind(const QString& as_path);
// The process may read the file (access(2)).
bool uf_pathreadable(const QString& as_path);

// The file a name given as Qt decodes it stands for. Qt's own chooser
// lists a name whose bytes are no UTF-8 with U+FFFD for them, and gives
// that back: as_path itself when it names something or holds no U+FFFD,
// else the one entry of its folder that is shown as its last part; as_path
// when there is none or more than one.
QString uf_fromshown(const QString& as_path);

// The path of a local file URL as path text: the URL's percent escapes are
// the name's bytes (a file manager's drag gives "file:///a/in_%FF.flm" for
// a name with byte 0xFF). Empty for a URL that is no local file.
QString uf_urlpath(const QUrl& ao_url);

// The recent list is kept as text, which cannot carry a lone surrogate: a
// name that is UTF-8 is kept as itself, any other as a "file://" URL whose
// percent escapes are its bytes. uf_unstoredpath(uf_storedpath(p)) == p for
// every p that does not itself begin with "file://", as no absolute path does.
QString uf_storedpath(const QString& as_path);
QString uf_unstoredpath(const QString& as_stored);

} // namespace flumo
