/*
 * Carries file names through QString without losing bytes that are no valid UTF-8. Decoding turns
 * each such byte into a lone low surrogate, 0xDC00 plus the byte, and encoding turns it back, so
 * paths handed to the system calls hold the bytes the folder listing gave. The form for display is
 * one-way, because every raw byte becomes U+FFFD; undoing it means searching the folder for a name
 * that looks the same. The form for storing is reversible: it percent-encodes a name holding raw
 * bytes behind a file URL prefix.
 */
#include "platform/qt/uo_bytepath.h"

#include <QDir>
#include <QUrl>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace flumo {

namespace {

// A lone low surrogate with a byte of 0x80 or more: a byte that was no
// UTF-8. A real pair's low half follows its high half.
bool uf_israwbyte(const QString& as_text, qsizetype ai_at) {
    const char16_t lc_unit = as_text[ai_at].unicode();
    const bool lb_paired = ai_at > 0 && as_text[ai_at - 1].isHighSurrogate();
    return lc_unit >= 0xDC80 && lc_unit <= 0xDCFF && !lb_paired;
}

bool uf_hasrawbyte(const QString& as_text) {
    for (qsizetype li_at = 0; li_at < as_text.size(); ++li_at) {
        if (uf_israwbyte(as_text, li_at)) {
            return true;
        }
    }
    return false;
}

const QString gs_fileurl = QStringLiteral("file://");

} // namespace

QString uf_decodearg(const QByteArray& as_bytes) {
    QString ls_text;
    ls_text.reserve(as_bytes.size());
    const auto* la_byte = reinterpret_cast<const unsigned char*>(as_bytes.constData());
    const qsizetype li_size = as_bytes.size();
    for (qsizetype li_at = 0; li_at < li_size;) {
        const unsigned char lc_lead = la_byte[li_at];
        // The length of a well-formed sequence from this lead byte, and the
        // range its second byte must lie in (no overlong forms, no
        // surrogates, nothing beyond U+10FFFF).
        int li_length = 0;
        unsigned char lc_low = 0x80, lc_high = 0xBF;
        if (lc_lead < 0x80) {
            li_length = 1;
        } else if (lc_lead >= 0xC2 && lc_lead <= 0xDF) {
            li_length = 2;
        } else if (lc_lead >= 0xE0 && lc_lead <= 0xEF) {
            li_length = 3;
            lc_low = lc_lead == 0xE0 ? 0xA0 : 0x80;
            // ED B2 80 would decode to U+DC80, the very unit that stands for a raw byte 0x80.
            // Refusing it here keeps the two apart, so encoding gives back the same bytes.
            lc_high = lc_lead == 0xED ? 0x9F : 0xBF;
        } else if (lc_lead >= 0xF0 && lc_lead <= 0xF4) {
            li_length = 4;
            lc_low = lc_lead == 0xF0 ? 0x90 : 0x80;
            lc_high = lc_lead == 0xF4 ? 0x8F : 0xBF;
        }
        // A byte that can't lead a sequence leaves the length 0, and a sequence cut short by the
        // end fails here, before the loop could read past the data.
        bool lb_ok = li_length > 0 && li_at + li_length <= li_size;
        for (int li_k = 1; lb_ok && li_k < li_length; ++li_k) {
            const unsigned char lc_next = la_byte[li_at + li_k];
            lb_ok = li_k == 1 ? lc_next >= lc_low && lc_next <= lc_high
                              : lc_next >= 0x80 && lc_next <= 0xBF;
        }
        if (!lb_ok) {
            // Only the lead byte is given up and decoding resumes at the next one: E9 followed by
            // 'A' gives U+DCE9, then 'A'. ASCII never gets here, so the unit is at least 0xDC80,
            // as uf_israwbyte expects.
            ls_text += QChar(static_cast<char16_t>(0xDC00 + lc_lead));
            ++li_at;
            continue;
        }
        ls_text += QString::fromUtf8(as_bytes.constData() + li_at, li_length);
        li_at += li_length;
    }
    return ls_text;
}

QByteArray uf_encodearg(const QString& as_text) {
    QByteArray ls_bytes;
    ls_bytes.reserve(as_text.size());
    qsizetype li_from = 0;
    // Converts the pending text from li_from as one run, which keeps surrogate pairs whole for
    // toUtf8. Between two adjacent raw bytes the run is empty and adds nothing.
    const auto lf_flush = [&](qsizetype ai_to) {
        ls_bytes += as_text.mid(li_from, ai_to - li_from).toUtf8();
    };
    for (qsizetype li_at = 0; li_at < as_text.size(); ++li_at) {
        if (uf_israwbyte(as_text, li_at)) {
            lf_flush(li_at);
            ls_bytes += static_cast<char>(as_text[li_at].unicode() - 0xDC00);
            li_from = li_at + 1;
        }
    }
    lf_flush(as_text.size());
    return ls_bytes;
}

std::string uf_pathbytes(const QString& as_path) {
    return uf_encodearg(as_path).toStdString();
}

QString uf_pathtext(const std::string& as_bytes) {
    return uf_decodearg(QByteArray::fromStdString(as_bytes));
}

QString uf_shownpath(const QString& as_path) {
    QString ls_shown = as_path;
    for (qsizetype li_at = 0; li_at < ls_shown.size(); ++li_at) {
        // One unit replaces one unit, so an index means the same place in both strings.
        if (uf_israwbyte(as_path, li_at)) {
            ls_shown[li_at] = QChar::ReplacementCharacter;
        }
    }
    return QDir::toNativeSeparators(ls_shown);
}

QString uf_absolutepath(const QString& as_path) {
    if (as_path.isEmpty() || as_path.startsWith(QLatin1Char('/'))) {
        return as_path;
    }
    // getcwd gives the folder's own bytes; QDir::currentPath would give
    // U+FFFD for those that are no UTF-8.
    std::vector<char> lo_folder(4096);
    while (::getcwd(lo_folder.data(), lo_folder.size()) == nullptr) {
        // ERANGE means the buffer is too small, so it doubles, up to a last try with 2 MiB. Any
        // other error, such as a deleted working folder, falls back to Qt's answer at once.
        if (errno != ERANGE || lo_folder.size() > (1U << 20)) {
            return QDir::current().absoluteFilePath(as_path);
        }
        lo_folder.resize(lo_folder.size() * 2);
    }
    QString ls_folder = uf_decodearg(QByteArray(lo_folder.data()));
    // The root folder already ends in a slash.
    if (!ls_folder.endsWith(QLatin1Char('/'))) {
        ls_folder += QLatin1Char('/');
    }
    return ls_folder + as_path;
}

ge_pathkind uf_pathkind(const QString& as_path) {
    struct stat lo_stat {};
    // stat follows symbolic links: a link to a file counts as a file, a dangling one as none.
    if (as_path.isEmpty() || ::stat(uf_pathbytes(as_path).c_str(), &lo_stat) != 0) {
        return ge_pathkind::none;
    }
    if (S_ISREG(lo_stat.st_mode)) {
        return ge_pathkind::file;
    }
    return S_ISDIR(lo_stat.st_mode) ? ge_pathkind::folder : ge_pathkind::other;
}

bool uf_pathreadable(const QString& as_path) {
    return !as_path.isEmpty() && ::access(uf_pathbytes(as_path).c_str(), R_OK) == 0;
}

QString uf_fromshown(const QString& as_path) {
    // A path that exists as written is kept, even if its name really contains U+FFFD.
    if (!as_path.contains(QChar::ReplacementCharacter) ||
        uf_pathkind(as_path) != ge_pathkind::none) {
        return as_path;
    }
    // Only the last component is searched for. The folder keeps its slash, so "/x" searches "/",
    // while "." serves the search alone and is not put before the result.
    const qsizetype li_slash = as_path.lastIndexOf(QLatin1Char('/'));
    const QString ls_folder = li_slash < 0 ? QStringLiteral(".") : as_path.left(li_slash + 1);
    const QString ls_name = as_path.mid(li_slash + 1);
    DIR* lo_dir = ::opendir(uf_pathbytes(ls_folder).c_str());
    if (!lo_dir) {
        return as_path;
    }
    QString ls_found;
    int li_matches = 0;
    while (const dirent* lo_entry = ::readdir(lo_dir)) {
        const QString ls_entry = uf_decodearg(QByteArray(lo_entry->d_name));
        if (ls_entry != ls_name && uf_shownpath(ls_entry) == ls_name) {
            ls_found = ls_entry;
            ++li_matches;
        }
    }
    ::closedir(lo_dir);
    // Names differing only in a raw byte, E8 against E9, look alike when shown. With two matches
    // the input comes back unchanged rather than a guess.
    return li_matches == 1 ? (li_slash < 0 ? ls_found : ls_folder + ls_found) : as_path;
}

QString uf_urlpath(const QUrl& ao_url) {
    if (!ao_url.isLocalFile()) {
        return {};
    }
    if (!ao_url.host().isEmpty()) {
        // A share's name ("//host/path"), which is UTF-8 by construction.
        return ao_url.toLocalFile();
    }
    return uf_decodearg(
        QByteArray::fromPercentEncoding(ao_url.path(QUrl::FullyEncoded).toLatin1()));
}

QString uf_storedpath(const QString& as_path) {
    if (!uf_hasrawbyte(as_path)) {
        return as_path;
    }
    // '/' stays as it is, so the stored name can still be read.
    return gs_fileurl + QString::fromLatin1(uf_encodearg(as_path).toPercentEncoding("/"));
}

QString uf_unstoredpath(const QString& as_stored) {
    if (!as_stored.startsWith(gs_fileurl)) {
        return as_stored;
    }
    return uf_decodearg(
        QByteArray::fromPercentEncoding(as_stored.mid(gs_fileurl.size()).toLatin1()));
}

} // namespace flumo
